/*
 * Jolts the camera with random offsets for a short time and lets it glide back to rest. StartShake
 * only stores a length and a strength; Update counts the length down, picks a new target around
 * basePosition each frame and moves the camera towards it with a spring. With no shake running the
 * target is basePosition itself, so the same spring brings the camera home.
 */
#include "effects/Shaker.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace
{
Handle<Shaker> current;

// The float spring on each axis: every axis shares the smoothing time, so this is the
// vector spring, and no axis passes its target.
Vector3 SmoothDamp(Vector3 from, Vector3 to, Vector3& velocity, float smoothTime, float dt)
{
    return {Mathf::SmoothDamp(from.x, to.x, velocity.x, smoothTime, dt),
            Mathf::SmoothDamp(from.y, to.y, velocity.y, smoothTime, dt),
            Mathf::SmoothDamp(from.z, to.z, velocity.z, smoothTime, dt)};
}
}  // namespace

Shaker* Shaker::Instance()
{
    // The scene is searched only when the stored handle gives nothing, as on the first call or
    // after the shaker is gone.
    if (Shaker* s = current.Get())
        return s;
    World* world = World::CurrentOrNull();
    Shaker* found = world ? world->FindFirst<Shaker>() : nullptr;
    current = found;
    return found;
}

void Shaker::StartShake()
{
    StartShake(shakeDuration, shakeAmount);
}

void Shaker::StartShake(float duration, float am)
{
    if (!Mathf::IsFinite(duration) || !Mathf::IsFinite(am)) {
        Log::WarningOnce(this, "Shaker on '%s': a shake needs a length and a strength that are numbers",
                         Owner().Name().c_str());
        return;
    }
    // A new shake replaces a running one: with 0.05 s left, a call for 0.2 s leaves 0.2, not 0.25.
    time = duration;
    targetShakeAmount = am;
    startShake = true;
}

void Shaker::OnFirstFrame()
{
    // The camera is the first child; a scene that names another one in data keeps it.
    const auto& children = Owner().Children();
    if (!camTransform)
        camTransform = children.empty() ? nullptr : children.front();
    if (GameObject* cam = camTransform.Get())
        basePosition = cam->LocalPosition();
    else
        Log::Warning("Shaker on '%s': no child to shake (the camera goes below it)", Owner().Name().c_str());
    shakeVelocity = Vector3::Zero();
}

void Shaker::Update(float dt)
{
    if (Input::GetButtonDown("Jump"))
        StartShake();
    GameObject* cam = camTransform.Get();
    if (!cam)
        return;
    Vector3 target = basePosition;
    if (startShake) {
        time -= dt;
        // The frame that ends the shake still gets an offset below. With 0.2 s and frames of 0.06
        // s the time runs 0.14, 0.08, 0.02, 0, which makes four offsets.
        if (time <= 0.0f) {
            startShake = false;
            time = 0.0f;
        }
        target = basePosition + Random::InsideUnitSphere() * targetShakeAmount;
    }
    // A velocity that is not a number would carry over into every later frame, so it is reset
    // along with the position.
    if (!target.IsFinite() || !shakeVelocity.IsFinite() || !Mathf::IsFinite(shakeSpeed)) {
        Log::WarningOnce(this, "Shaker on '%s': the shake left the numbers; back to rest", Owner().Name().c_str());
        shakeVelocity = Vector3::Zero();
        cam->SetLocalPosition(basePosition.IsFinite() ? basePosition : Vector3::Zero());
        return;
    }
    // The smoothing time is shakeSpeed frames long: 5 at 0.02 s gives 0.1 s. A larger shakeSpeed
    // therefore makes the camera follow more slowly.
    cam->SetLocalPosition(SmoothDamp(cam->LocalPosition(), target, shakeVelocity, shakeSpeed * dt, dt));
}
