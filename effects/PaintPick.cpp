/*
 * Runs a paint station as a cycle of rest and use. The first frame finds the parts that show its
 * state, colours them and starts a timer; when the timer ends, Enable opens the station. A player
 * who enters gets the paint, ammunition and health, after which Disable closes the station and the
 * same timer starts again. The flag pickable is what gates a use, while the mesh and particles
 * only display it.
 */
#include "effects/PaintPick.h"

#include "characters/CharacterHealth.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "hud/PlayerCanvas.h"
#include "weapons/PlayerFire.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponHandler.h"

namespace
{
// The same text as the method name registered for PaintPick in RegisterEffectsTypes; keep the two
// alike.
const MessageId OP_ENABLE{"Enable"};
constexpr const char* EXTRUSION = "_ExtrusionAmount";
}  // namespace

PaintPick::PaintPick()
{
    itemData.type = ItemType::Other;
    destroyOnPick = false;
}

void PaintPick::OnFirstFrame()
{
    pars = Owner().FindInChildren<ParticleSystem>();
    if (MeshRenderer* body = Owner().FindInChildren<MeshRenderer>())
        mat = body->GetMaterial();  // its own copy: each station shows its own state
    else
        Log::WarningOnce(this, "PaintPick on '%s': no mesh renderer below it, so its state does not show",
                         Owner().Name().c_str());
    // Has to follow the lookups above, because it colours whatever mat and pars hold.
    ShowPaint();
    CallLater(OP_ENABLE, RESPAWN_TIME);
}

void PaintPick::ShowPaint()
{
    // The palette belongs to the player, so it is reached from the scene's first weapon handler up
    // to a PlayerFire. If either is missing, or paintIndex lies outside the palette, the station
    // keeps its own colours.
    const WeaponHandler* handler = World::Current().FindFirst<WeaponHandler>();
    const PlayerFire* fire = handler ? handler->Owner().FindInParents<PlayerFire>() : nullptr;
    if (!fire || paintIndex < 0 || paintIndex >= static_cast<int>(fire->paintData.colors.size()))
        return;
    const Color paint = fire->paintData.colors[static_cast<size_t>(paintIndex)];
    if (mat)
        mat->SetColor(paint);
    if (ParticleSystem* p = pars.Get())
        p->startColor = paint;
}

void PaintPick::Enable()
{
    if (mat)
        mat->SetFloat(EXTRUSION, EXTRUSION_AVAILABLE);
    if (ParticleSystem* p = pars.Get())
        p->Play();
    pickable = true;
}

void PaintPick::Disable()
{
    if (mat)
        mat->SetFloat(EXTRUSION, EXTRUSION_USED);
    if (ParticleSystem* p = pars.Get())
        p->Stop();
    pickable = false;
}

void PaintPick::OnTriggerEnter(Collider& other)
{
    if (!pickable || !other.Owner().CompareTag("Player"))
        return;
    // The player's root carries the collider tagged "Player"; a tagged part below it finds it too.
    GameObject& entering = other.Owner();
    PlayerFire* fire = entering.FindInParents<PlayerFire>();
    if (!fire) {
        Log::WarningOnce(this, "PaintPick on '%s': '%s' is tagged Player but carries no PlayerFire; nothing is done",
                         Owner().Name().c_str(), entering.Name().c_str());
        return;
    }
    GameObject& player = fire->Owner();
    // Set before the range check and the HUD call below, which both work on paintData. An index
    // outside the palette is still stored, and the refill and healing go ahead.
    fire->paintData.currentColor = paintIndex;
    if (!fire->paintData.InRange())
        Log::WarningOnce(this,
                         "PaintPick on '%s': paint index %d is outside the player's palette of %d; shots are white",
                         Owner().Name().c_str(), paintIndex, static_cast<int>(fire->paintData.colors.size()));
    // The count is set to the maximum, not added to: 7 left of 90 becomes 90. A player without a
    // handler or a held gun just skips this.
    if (WeaponHandler* handler = player.GetComponent<WeaponHandler>())
        if (Weapon* gun = handler->currentWeapon.Get())
            gun->bulletsLeft = gun->maxBullets;
    if (CharacterHealth* health = player.GetComponent<CharacterHealth>())
        health->Heal(HEAL_AMOUNT);
    if (PlayerCanvas* hud = PlayerCanvas::Canvas())
        hud->SetPaint(fire->paintData);
    if (clip)
        AudioSource::PlayClipAtPoint(clip, Owner().Position());
    Interact();
    // Clears pickable at once, so entering again does nothing until the timer calls Enable.
    Disable();
    CallLater(OP_ENABLE, RESPAWN_TIME);
}
