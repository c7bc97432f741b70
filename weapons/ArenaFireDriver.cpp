/*
 * Turns player input into actions on the held Weapon. Each Update settles the pointer first and
 * goes no further while the cursor is free; otherwise it handles switching, reloading and the
 * trigger, then poses the body. The selection is kept as currentWeapon and resolved through Held()
 * at each use, so an empty handle reads as no gun. CapturePointer and FreePointer work as a pair
 * around the saved camera sensitivities and the rigPaused flag.
 */
#include "weapons/ArenaFireDriver.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/camera/ThirdPersonCameraRig.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "weapons/Weapon.h"

namespace
{
constexpr int ANIM_FIRE = Animator::StringToHash("fire");
constexpr int ANIM_RELOAD = Animator::StringToHash("reload");
constexpr int ANIM_AIMING = Animator::StringToHash("aiming");
constexpr int MAX_NUMBER_KEYS = 9;

KeyCode NumberKey(int n)
{
    // Relies on the digit key codes running on from Alpha0, so n must stay within 0 to 9; 3 gives
    // the code three past Alpha0.
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + n);
}
}  // namespace

void ArenaFireDriver::OnAlive()
{
    if (!body)
        body = Owner().FindInChildren<Animator>(true);
    if (weapons.empty() && !emptyHand)
        Log::Warning("ArenaFireDriver on '%s': no weapons and no empty hand; nothing to hold or fire",
                     Owner().Name().c_str());
    if (colors.empty())
        Log::Warning("ArenaFireDriver on '%s': no paint colours; shots are white", Owner().Name().c_str());
}

void ArenaFireDriver::OnFirstFrame()
{
    const int start = currentWeapon;
    // With three guns, -1 and 0 to 2 pass; 3 or -2 falls back to the first gun, or to the empty
    // hand when the list is empty.
    if (start != EMPTY_HAND && (start < 0 || start >= int(weapons.size()))) {
        Log::Warning("ArenaFireDriver on '%s': currentWeapon %d is not in the list of %d; the first is held",
                     Owner().Name().c_str(), start, int(weapons.size()));
        Select(weapons.empty() ? EMPTY_HAND : 0);
    } else {
        Select(start);
    }
    if (capturePointer)
        CapturePointer();
}

void ArenaFireDriver::OnDisabled()
{
    // The pointer must not stay captured by a scene that is gone.
    if (Application::CursorLocked())
        FreePointer();
}

void ArenaFireDriver::Update(float)
{
    if (Input::BackPressed()) {
        FreePointer();
        // Nothing else reads input in this frame, so a trigger held together with the back key
        // does not fire.
        return;
    }
    if (!Application::CursorLocked()) {
        // The click that takes the pointer back belongs to the window, not to the gun.
        if (capturePointer && (Input::GetMouseButtonDown(0) || Input::GetButtonDown("Fire1")))
            CapturePointer();
        // Also reached right after a recapture, which keeps that same press from the trigger code
        // below.
        return;
    }
    // Switching comes before reload and trigger, so both act on the gun chosen in this frame.
    ReadSwitchKeys();
    if (Input::GetKeyDown(KeyCode::R))
        Reload();
    if (Weapon* w = Held()) {
        const bool pull = w->autoFire ? Input::GetButton("Fire1") : Input::GetButtonDown("Fire1");
        if (pull && w->canFire)
            Shoot();
    }
    PoseBody();
}

void ArenaFireDriver::ReadSwitchKeys()
{
    if (Input::GetKeyDown(NumberKey(0))) {
        Select(EMPTY_HAND);
        return;
    }
    // Guns past the ninth get no key; with three guns only keys 1 to 3 are polled.
    const int keys = std::min(int(weapons.size()), MAX_NUMBER_KEYS);
    for (int i = 0; i < keys; ++i)
        if (Input::GetKeyDown(NumberKey(i + 1))) {
            Select(i);
            return;
        }
}

Weapon* ArenaFireDriver::Held() const
{
    // Tested before the range check, which would otherwise turn -1 into no weapon at all.
    if (currentWeapon == EMPTY_HAND)
        return emptyHand.Get();
    // currentWeapon is a public field, so it can be changed without passing through Select and is
    // checked again here.
    if (currentWeapon < 0 || currentWeapon >= int(weapons.size()))
        return nullptr;
    return weapons[size_t(currentWeapon)].Get();
}

void ArenaFireDriver::Select(int index)
{
    // Refused before any state changes, so the held gun stays active and selected.
    if (index != EMPTY_HAND && (index < 0 || index >= int(weapons.size()))) {
        Log::Warning("ArenaFireDriver on '%s': no weapon %d to hold (the list has %d); the held one stays",
                     Owner().Name().c_str(), index, int(weapons.size()));
        return;
    }
    // Must be set before Held(), which looks the gun up through it.
    currentWeapon = index;
    Weapon* chosen = Held();
    // Every other gun goes first, so the one drawn is the only one live when it comes on.
    for (const Handle<Weapon>& h : weapons)
        if (Weapon* w = h.Get(); w && w != chosen)
            w->Owner().SetActive(false);
    // The empty hand is kept outside the list, so the loop above does not cover it.
    if (Weapon* hand = emptyHand.Get(); hand && hand != chosen)
        hand->Owner().SetActive(false);
    if (chosen)
        chosen->Owner().SetActive(true);
    else
        Log::Warning("ArenaFireDriver on '%s': weapon %d is gone; nothing is held", Owner().Name().c_str(), index);
    // Takes over the new gun's reload state before posing, so drawing a gun that is already
    // reloading does not count as a reload starting now.
    wasReloading = chosen && chosen->interacting;
    PoseBody();
}

int ArenaFireDriver::PaintIndex() const
{
    // A stray index from data wraps into the palette instead of reading past it.
    const int n = int(colors.size());
    // The remainder of a negative number is negative in C++, hence the second step: with 4
    // colours, -1 gives -1, then 3, and stays 3; 5 gives 1, then 5, then 1.
    return n > 0 ? ((currentColor % n) + n) % n : 0;
}

Color ArenaFireDriver::PaintColor() const
{
    return colors.empty() ? Color::White : colors[size_t(PaintIndex())];
}

void ArenaFireDriver::Shoot()
{
    Weapon* w = Held();
    // Shoot is public and can be called without the check in Update, so it tests canFire itself.
    if (!w || !w->canFire)
        return;
    // An empty magazine turns the pull into a reload; neither the shot count nor the colour moves
    // on.
    if (w->currentBullets <= 0) {
        w->ReloadWeapon();
        return;
    }
    // Read once, before the palette steps on, so the effects and the bullet share one colour.
    const Color paint = PaintColor();
    w->PlayEffectsLocal(paint);
    w->ShootProjectileBullet(paint, shootLayers);
    ++shots;
    // Steps from the wrapped index, so a stray value is also brought back into range: with 4
    // colours, 3 goes to 0 and 5 goes to 2.
    if (cycleColors && !colors.empty())
        currentColor = (PaintIndex() + 1) % int(colors.size());
    if (Animator* a = body.Get())
        a->SetTrigger(ANIM_FIRE);
}

void ArenaFireDriver::Reload()
{
    Weapon* w = Held();
    if (!w || w->interacting || w->currentBullets >= w->bulletsPerMagezine)
        return;
    w->ReloadWeapon();
}

void ArenaFireDriver::PoseBody()
{
    const Weapon* w = Held();
    const bool reloading = w && w->interacting;
    Animator* a = body.Get();
    if (!a)
        return;
    a->SetBool(ANIM_AIMING, w && w->shootable);
    // A trigger is set only on the change from not reloading to reloading; setting it each frame
    // would ask for the motion again throughout the reload.
    if (reloading && !wasReloading)
        a->SetTrigger(ANIM_RELOAD);
    wasReloading = reloading;
}

void ArenaFireDriver::CapturePointer()
{
    Application::SetCursorLocked(true);
    Application::SetCursorVisible(false);
    // Restores only after a pause has saved values; without the rigPaused test the first capture
    // would overwrite the rig's settings with the initial zeros.
    if (ThirdPersonCameraRig* rig = cameraRig.Get(); rig && rigPaused) {
        rig->sensitivityX = rigSensitivityX;
        rig->sensitivityY = rigSensitivityY;
        rigPaused = false;
    }
}

void ArenaFireDriver::FreePointer()
{
    Application::SetCursorLocked(false);
    Application::SetCursorVisible(true);
    // A second call while already paused must not save again, or the zeros written below would
    // replace the real sensitivities.
    if (ThirdPersonCameraRig* rig = cameraRig.Get(); rig && !rigPaused) {
        rigSensitivityX = rig->sensitivityX;
        rigSensitivityY = rig->sensitivityY;
        rig->sensitivityX = 0.0f;
        rig->sensitivityY = 0.0f;
        rigPaused = true;
    }
}
