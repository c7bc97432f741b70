/*
 * Turns the distance moved since the last update into a velocity in the object's own frame, with
 * fullSpeed read as 1, and passes its sideways and forward parts to the Animator.
 */
#include "engine/anim/LocomotionFeed.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace
{
const int H_HORIZONTAL = Animator::StringToHash("Horizontal");
const int H_VERTICAL = Animator::StringToHash("Vertical");
}  // namespace

void LocomotionFeed::OnAlive()
{
    animator = Owner().GetComponent<Animator>();
    if (!animator)
        Log::Warning("LocomotionFeed on '%s': no Animator beside it", Owner().Name().c_str());
}

void LocomotionFeed::OnEnabled()
{
    lastPosition = Owner().Position();
}

void LocomotionFeed::Update(float dt)
{
    const Vector3 now = Owner().Position();
    Animator* target = animator.Get();
    // lastPosition moves on even when nothing is fed, or the next fed frame would see the skipped
    // distance as one burst.
    if (!target || !(dt > 0.0f) || !(fullSpeed > 0.0f)) {
        lastPosition = now;
        return;
    }
    Vector3 local = Owner().InverseTransformDirection((now - lastPosition) / dt) / fullSpeed;
    lastPosition = now;
    local = Vector3::ClampMagnitude({local.x, 0.0f, local.z}, 1.0f);
    target->SetFloat(H_HORIZONTAL, local.x, dampTime, dt);
    target->SetFloat(H_VERTICAL, local.z, dampTime, dt);
}
