#include "weapons/WeaponSway.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponHandler.h"

void WeaponSway::Init()
{
    // A non-number from data would carry into the guns' placement for good.
    if (!std::isfinite(maxAmount)) {
        Log::Warning("WeaponSway on '%s': maxAmount is not a number; 0.06 is used", Owner().Name().c_str());
        maxAmount = 0.06f;
    }
    if (!std::isfinite(smoothAmount)) {
        Log::Warning("WeaponSway on '%s': smoothAmount is not a number; 6 is used", Owner().Name().c_str());
        smoothAmount = 6.0f;
    }
    initialPosition = Vector3();
    initaiRatation = Owner().LocalRotation();
    weaponHandler = Owner().FindInParents<WeaponHandler>();
    if (!weaponHandler)
        Log::WarningOnce(this, "WeaponSway on '%s': no WeaponHandler on it or above it; the guns do not sway",
                         Owner().Name().c_str());
}

void WeaponSway::Tick()
{
    const TimeState& time = GetWorld().Time();
    // With the empty hand left on beside a drawn gun, two guns call in the same frame.
    if (tickedFrame == time.frameCount)
        return;
    tickedFrame = time.frameCount;

    // The factor of the previous tick moves the guns; the new one is taken after.
    mouseX = Input::GetAxis("Mouse X") * amount;
    mouseY = Input::GetAxis("Mouse Y") * amount;
    const WeaponHandler* wh = weaponHandler.Get();
    if (const Weapon* w = wh ? wh->currentWeapon.Get() : nullptr)
        amount = w->aiming ? w->swayAmount * 0.5f : w->swayAmount;
    const float bound = std::fabs(maxAmount);
    mouseY = Mathf::Clamp(mouseY, -bound, bound);

    initialPosition.z = 0.0f;
    const GameObject* parent = Owner().Parent();
    const Vector3 from = parent ? parent->Position() : Owner().Position();
    if (Physics::Raycast(from, Owner().Forward(), WALL_DISTANCE, wallLayers))
        initialPosition.z = WALL_PULLBACK;

    const float dt = time.deltaTime;
    const Vector3 target = initialPosition + Vector3(mouseX, mouseY, 0.0f);
    Owner().SetLocalPosition(Vector3::Lerp(Owner().LocalPosition(), target, Mathf::Clamp01(smoothAmount * dt)));
    Owner().SetLocalRotation(Quaternion::Slerp(Owner().LocalRotation(), initaiRatation, Mathf::Clamp01(dt)));
}
