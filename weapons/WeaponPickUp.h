#pragma once
// A gun lying in the level, placed there or thrown by the player: touching it gives the
// gun (equipped at once when not carried yet) and its rounds, and uses it up. A fresh one
// cannot be taken during its first second, so a thrown gun is not caught by its thrower.

#include <string>

#include "interaction/ItemPickup.h"

class Weapon;

class WeaponPickUp : public ItemPickup
{
public:
    std::string gunId;
    int ammos = 30;
    bool canPick = false;  // true one second after the first frame

    void PickUpObject() override;
    void PickUpObject(WeaponHandler* wh) override;
    void EnableCollider();

protected:
    void OnFirstFrame() override;
    void OnTriggerEnter(Collider& other) override;

private:
    // The player's gun this pickup is for, or none with a warning.
    Weapon* CarriedGun(WeaponHandler& wh) const;
};

// Pickups the inventory would collect by itself.
class PickUp : public Component
{
public:
    virtual void PickUpObject() = 0;
    virtual void PickUpObject(WeaponHandler* wh) = 0;
};

// Never reacts.
class AmmoPickup : public PickUp
{
public:
    std::string gunId;
    int ammos = 0;

    void PickUpObject() override {}
    void PickUpObject(WeaponHandler* wh) override { (void)wh; }
};
