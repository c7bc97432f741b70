#pragma once
// The bare hand the player holds when no gun is drawn: never allowed to fire and never
// aims; it keeps the base weapon's first-frame and after-update steps (the sway).

#include "weapons/Weapon.h"

class EmptyHand : public Weapon
{};
