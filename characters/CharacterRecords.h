#pragma once
// The plain records a character's motor holds: its flags, its tuning and the input of
// the current frame. Scenes set their starting values; the input bridge and the AI
// brain write the input.

#include "engine/core/Math.h"

struct CharacterStates
{
    bool isActive = false;  // may act: reads input, may be moved by its brain
    bool onGround = false;  // result of the last ground probe
};

struct CharacterStats
{
    float moveSpeed = 0.0f;  // units per second along the move direction
    float tracking = 0.0f;   // per second: a step turns tracking x step time of the remaining turn
    float damageMultiplier = 1.0f;
};

struct InputVariables
{
    Vector3 moveDirection;    // world space, unit or zero (zero: velocity left to physics)
    Vector3 lookDirection;    // world space; zero keeps the facing
    float horizontal = 0.0f;  // raw sideways axis, -1..1
    float vertical = 0.0f;    // raw forward axis, -1..1
    bool fire = false;        // punch input, copied while there is a target
};
