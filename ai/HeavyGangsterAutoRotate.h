#pragma once
// Spins its object about its own axes every physics step. The scene's `rotation` is a rate
// that is scaled once by the length of the first frame, so each step turns by that much.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class HeavyGangsterAutoRotate : public Component
{
public:
    Vector3 rotation;  // degrees of Euler angles

protected:
    void OnFirstFrame() override;
    void FixedUpdate(float dt) override;
};
