/*
 * Settles the turn per physics step once, on the first frame, then applies it: a rotation of 90
 * with a first frame of 0.02 s becomes 1.8 degrees a step.
 */
#include "ai/HeavyGangsterAutoRotate.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

void HeavyGangsterAutoRotate::OnFirstFrame()
{
    rotation = rotation * GetWorld().Time().deltaTime;
}

void HeavyGangsterAutoRotate::FixedUpdate(float)
{
    GameObject& o = Owner();
    o.SetLocalRotation(o.LocalRotation() * Quaternion::Euler(rotation));
}
