/*
 * Turns mouse movement into yaw and pitch, works out the wanted camera pose from them and moves
 * the owner object towards it. Desired computes that pose without changing the rig; Snap applies
 * it whole, while AfterUpdate eases towards it each frame. The `placed` flag makes the first pose
 * take effect at once instead of easing in from wherever the object stood.
 */
#include "engine/camera/ThirdPersonCameraRig.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"

namespace
{
// Share of the remaining gap covered in `dt` by an exponential ease of this sharpness.
float Ease(float sharpness, float dt)
{
    // Independent of frame rate: two half steps close the same gap as one whole step. With
    // sharpness 12 and dt 1/60 the share is 1 - exp(-0.2), about 0.18.
    return sharpness > 0.0f ? 1.0f - std::exp(-sharpness * dt) : 1.0f;
}
}  // namespace

GameObject* ThirdPersonCameraRig::Followed() const
{
    if (GameObject* t = target.Get())
        return t;
    return Owner().Parent();
}

void ThirdPersonCameraRig::SetLookAt(GameObject* lookAt)
{
    lookAtTarget = lookAt;
}

void ThirdPersonCameraRig::Desired(Vector3& position, Quaternion& rotation, bool* blocked, Vector3* pivotOut) const
{
    const GameObject* followed = Followed();
    const Quaternion orbit = Quaternion::Euler(pitch, yaw, 0.0f);
    // The offset turns with the yaw only, so looking up or down does not swing the orbit centre.
    const Vector3 pivot = (followed ? followed->Position() : Vector3{}) + Quaternion::Euler(0.0f, yaw, 0.0f) * offset;
    const Vector3 back = orbit * Vector3::Back();
    if (pivotOut)
        *pivotOut = pivot;
    float reach = distance;
    if (blocked)
        *blocked = false;
    // Only when the scene has physics; the ray starts inside the player, which it does not hit.
    RaycastHit hit;
    // The ray reaches past the camera by the margin, so a wall just behind it counts too. With
    // distance 3.5 and margin 0.2, a hit at 3.6 gives a reach of 3.4.
    if (avoidWalls && distance > 0.0f && Physics::Find() &&
        Physics::Raycast(pivot, back, distance + wallMargin, hit, obstacleLayers, QueryTriggers::Ignore)) {
        reach = std::max(0.0f, hit.distance - wallMargin);
        if (blocked)
            *blocked = true;
    }
    position = pivot + back * reach;
    rotation = orbit;
    if (const GameObject* look = lookAtTarget.Get()) {
        const Vector3 aim = look->Position() + orbit * lookAtOffset - position;
        // A look-at point on top of the camera gives no direction, so the orbit rotation stays.
        if (aim.SqrMagnitude() > 1e-8f)
            rotation = Quaternion::LookRotation(aim);
    }
}

void ThirdPersonCameraRig::Snap()
{
    Vector3 p;
    Quaternion r;
    Desired(p, r);
    Owner().SetPositionAndRotation(p, r);
    placed = true;
}

void ThirdPersonCameraRig::OnFirstFrame()
{
    const GameObject* followed = Followed();
    if (!followed) {
        Log::Warning("ThirdPersonCameraRig on '%s': no target to follow", Owner().Name().c_str());
        return;
    }
    if (startBehindTarget) {
        const Vector3 f = followed->Forward();
        // A target facing straight up or down has no heading and leaves the yaw as set. Facing +x
        // gives 90 degrees, +z gives 0.
        if (f.x * f.x + f.z * f.z > 1e-8f)
            yaw = std::atan2(f.x, f.z) * Mathf::RAD2DEG;
    }
    Snap();
}

void ThirdPersonCameraRig::AfterUpdate(float dt)
{
    if (!Followed()) {
        Log::WarningOnce(this, "ThirdPersonCameraRig on '%s': no target to follow", Owner().Name().c_str());
        return;
    }
    yaw = Mathf::Repeat(yaw + Input::GetAxis("Mouse X") * sensitivityX, 360.0f);
    const float up = Input::GetAxis("Mouse Y") * sensitivityY;
    // Limits entered the wrong way round still form a valid range.
    const float lo = std::min(minPitch, maxPitch), hi = std::max(minPitch, maxPitch);
    // Pushing up looks up, which is a smaller pitch.
    pitch = Mathf::Clamp(pitch + (invertY ? up : -up), lo, hi);

    Vector3 wantPos;
    Quaternion wantRot;
    bool blocked = false;
    Vector3 pivotNow;
    Desired(wantPos, wantRot, &blocked, &pivotNow);
    // Reached when no target existed on the first frame and one has turned up since.
    if (!placed) {
        Owner().SetPositionAndRotation(wantPos, wantRot);
        placed = true;
        return;
    }
    Vector3 pos = Vector3::Lerp(Owner().Position(), wantPos, Ease(followSharpness, dt));
    // Easing must not leave the camera inside a wall: a closer wall takes it in at once.
    if (blocked && Vector3::Distance(pos, pivotNow) > Vector3::Distance(wantPos, pivotNow))
        pos = wantPos;
    const Quaternion rot = Quaternion::Slerp(Owner().Rotation(), wantRot, Ease(rotationSharpness, dt));
    Owner().SetPositionAndRotation(pos, rot);
}
