/*
 * Gives a gun and its rounds to the player who touches it, then removes the pickup. The first
 * frame schedules EnableCollider, and touches do nothing until canPick is true. After that
 * OnTriggerEnter hands the toucher's WeaponHandler to PickUpObject, which equips a gun not carried
 * yet and adds the rounds.
 */
#include "weapons/WeaponPickUp.h"

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponHandler.h"

namespace
{
const MessageId ENABLE_COLLIDER{"EnableCollider"};
constexpr float LOCK_SECONDS = 1.0f;
constexpr const char* FULL = "Full";
}  // namespace

void WeaponPickUp::OnFirstFrame()
{
    // Replaces the item pickup's timed removal: a gun lies there until it is taken.
    CallLater(ENABLE_COLLIDER, LOCK_SECONDS);
}

void WeaponPickUp::EnableCollider()
{
    canPick = true;
}

void WeaponPickUp::OnTriggerEnter(Collider& other)
{
    WeaponHandler* wh = other.Owner().GetComponent<WeaponHandler>();
    if (!wh || !canPick)
        return;
    PickUpObject(wh);
    // Used up whatever the pick gave, a full gun included.
    if (Owner().IsAlive())
        Destroy(Owner());
}

Weapon* WeaponPickUp::CarriedGun(WeaponHandler& wh) const
{
    Weapon* w = wh.GetWeapon(gunId);
    if (!w)
        Log::Warning("WeaponPickUp on '%s': the player has no gun '%s'; the pickup gives nothing",
                     Owner().Name().c_str(), gunId.c_str());
    return w;
}

void WeaponPickUp::PickUpObject(WeaponHandler* wh)
{
    if (!wh)
        return;
    Weapon* w = CarriedGun(*wh);
    if (!w)
        return;
    // A gun not carried yet skips the reserve check. A carried one at its cap, say 50 of 50, gets
    // no rounds and Interact is not called.
    if (!w->hasWeapon) {
        w->hasWeapon = true;
        wh->EquipeWeapon(gunId);
    } else if (w->bulletsLeft >= w->maxBullets) {
        Log::Write(LogLevel::Debug, FULL);
        return;
    }
    w->AddAmmo(ammos);
    Interact();
}

// Finds the inventory through WeaponHandler::Instance, not through a collider, and calls neither
// Interact nor Destroy itself.
void WeaponPickUp::PickUpObject()
{
    WeaponHandler* wh = WeaponHandler::Instance();
    if (!wh)
        return;
    Weapon* w = CarriedGun(*wh);
    if (!w)
        return;
    if (w->bulletsLeft >= w->maxBullets) {
        Log::Write(LogLevel::Debug, FULL);
        return;
    }
    if (!w->hasWeapon) {
        w->hasWeapon = true;
        wh->EquipeWeapon(gunId);
    }
    w->AddAmmo(ammos);
}
