#pragma once
// Lets the guns lag a little against the look motion (less while aiming) and pulls them
// back when a wall is close ahead, so the gun model does not cut into it. Lives on the
// object that carries the guns, at its parent's origin between the camera and the guns;
// each gun calls Init on its first frame and Tick after every frame's updates.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/physics/Physics.h"

class WeaponHandler;

class WeaponSway : public Component
{
public:
    static constexpr float WALL_DISTANCE = 2.2f;   // metres ahead of the parent
    static constexpr float WALL_PULLBACK = -0.5f;  // local z while a wall is near

    float maxAmount = 0.06f;    // bound of the vertical offset, metres
    float smoothAmount = 6.0f;  // 1/s, easing of the position
    Vector3 initialPosition;    // rest local position
    Quaternion initaiRatation;  // rest local rotation
    float amount = 0.0f;        // sway factor of the frame, from the held gun
    float mouseY = 0.0f;        // current offsets; the crosshair reads them too
    float mouseX = 0.0f;
    Handle<WeaponHandler> weaponHandler;
    int wallLayers = Physics::DEFAULT_RAYCAST_LAYERS;  // what counts as a wall

    void Init();
    // Once per frame, however many guns are live and call it.
    void Tick();

private:
    uint64_t tickedFrame = UINT64_MAX;
};
