#pragma once
// Feeds an Animator's "Horizontal" and "Vertical" parameters from how fast its object
// moves, in the object's own frame, for figures that no character motor drives (the
// viewer's walker, background people). Lives next to the Animator.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

class Animator;

class LocomotionFeed : public Component
{
public:
    float fullSpeed = 1.4f;  // metres per second that read as 1
    float dampTime = 0.1f;   // seconds of smoothing

protected:
    void OnAlive() override;
    void OnEnabled() override;
    void Update(float dt) override;

private:
    Handle<Animator> animator;  // found in OnAlive; the Animator may be removed first
    Vector3 lastPosition;
};
