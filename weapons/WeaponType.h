#pragma once
// Classification of a gun in scene data; no weapon code branches on it.

#include <cstdint>

enum class WeaponType : int32_t
{
    EmptyHand = 0,
    HandGun = 1,
    Rifle = 2,
};
