/*
 * Manages pointer capture and derives the body's animation from the state of the gun that the
 * WeaponHandler holds. Each Update follows the instruction panel first, then handles the back key
 * or a recapturing click, and poses the body last. PoseBody compares the gun with what it stored
 * on the previous pass, so it needs no call from the firing code. Capturing and freeing the
 * pointer also switch PlayerFire on and off and restore or zero the camera sensitivities.
 */
#include "weapons/ArenaPlayer.h"

#include "engine/anim/Animator.h"
#include "engine/camera/ThirdPersonCameraRig.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "hud/PlayerCanvas.h"
#include "weapons/PlayerFire.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponHandler.h"

namespace
{
constexpr int ANIM_FIRE = Animator::StringToHash("fire");
constexpr int ANIM_RELOAD = Animator::StringToHash("reload");
constexpr int ANIM_AIMING = Animator::StringToHash("aiming");
}  // namespace

void ArenaPlayer::OnAlive()
{
    if (!body)
        body = Owner().FindInChildren<Animator>(true);
    inventory = GetComponent<WeaponHandler>();
    firing = GetComponent<PlayerFire>();
    if (!inventory)
        Log::Warning("ArenaPlayer on '%s': no WeaponHandler beside it; the body is not posed for a gun",
                     Owner().Name().c_str());
}

void ArenaPlayer::OnFirstFrame()
{
    if (capturePointer)
        CapturePointer();
    // Without a HUD or a panel both handles stay empty, and FollowInstructionPanel then treats the
    // panel as down.
    if (const PlayerCanvas* hud = PlayerCanvas::canvas.Get())
        if (GameObject* panel = hud->InstructionPanel.Get()) {
            panelGroup = panel->GetComponent<CanvasGroup>();
            panelButton = panel->FindInChildren<Button>();
        }
}

void ArenaPlayer::OnDisabled()
{
    // The pointer must not stay captured by a scene that is gone.
    if (Application::CursorLocked())
        FreePointer();
}

void ArenaPlayer::Update(float)
{
    // Runs before the click test so that freedForPanel is current when that test reads it.
    FollowInstructionPanel();
    if (Input::BackPressed())
        FreePointer();
    else if (capturePointer && !freedForPanel && !Application::CursorLocked() &&
             (Input::GetMouseButtonDown(0) || Input::GetButtonDown("Fire1")))
        CapturePointer();
    PoseBody();
}

void ArenaPlayer::FollowInstructionPanel()
{
    const CanvasGroup* group = panelGroup.Get();
    const bool up = group && group->blocksRaycasts;
    if (up) {
        // Only a pointer that was locked is marked as freed for the panel; one the player had
        // already let go is not taken back just because the panel closes.
        if (Application::CursorLocked()) {
            FreePointer();
            freedForPanel = true;
        }
        if (Button* button = panelButton.Get();
            button && (Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::Space)))
            button->Press();
    } else if (freedForPanel) {
        freedForPanel = false;
        if (capturePointer)
            CapturePointer();
    }
}

void ArenaPlayer::PoseBody()
{
    const WeaponHandler* wh = inventory.Get();
    Weapon* w = wh ? wh->currentWeapon.Get() : nullptr;
    Animator* a = body.Get();
    if (!a)
        return;
    a->SetBool(ANIM_AIMING, w && w->shootable);
    const bool reloading = w && w->interacting;
    // Rounds are compared only for the same gun; otherwise switching from a gun with 30 rounds to
    // one with 7 would look like a shot.
    if (w && w == posedGun.Get()) {
        if (reloading && !wasReloading)
            a->SetTrigger(ANIM_RELOAD);
        else if (w->currentBullets < posedRounds)
            a->SetTrigger(ANIM_FIRE);
    }
    // Stored after the comparisons, as the baseline for the next pass; with no gun the count is 0.
    posedGun = w;
    posedRounds = w ? w->currentBullets : 0;
    wasReloading = reloading;
}

void ArenaPlayer::CapturePointer()
{
    Application::SetCursorLocked(true);
    Application::SetCursorVisible(false);
    if (PlayerFire* f = firing.Get())
        f->SetEnabled(true);
    // rigPaused guards the restore, since before the first pause the saved values are still zero.
    if (ThirdPersonCameraRig* rig = cameraRig.Get(); rig && rigPaused) {
        rig->sensitivityX = rigSensitivityX;
        rig->sensitivityY = rigSensitivityY;
        rigPaused = false;
    }
}

void ArenaPlayer::FreePointer()
{
    Application::SetCursorLocked(false);
    Application::SetCursorVisible(true);
    // The click that takes the pointer back belongs to the window, not to the gun: the
    // firing controller rests while the pointer is free.
    if (PlayerFire* f = firing.Get())
        f->SetEnabled(false);
    // Saves once per pause; a repeated call would store the zeros set below as the rig's own
    // values.
    if (ThirdPersonCameraRig* rig = cameraRig.Get(); rig && !rigPaused) {
        rigSensitivityX = rig->sensitivityX;
        rigSensitivityY = rig->sensitivityY;
        rig->sensitivityX = 0.0f;
        rig->sensitivityY = 0.0f;
        rigPaused = true;
    }
}
