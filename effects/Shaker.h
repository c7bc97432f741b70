#pragma once
// Shakes the camera that is the first child of its object; each player shot starts a shake.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

class GameObject;

class Shaker : public Component
{
public:
    Handle<GameObject> camTransform;  // the first child, unless the scene names the camera
    float shakeDuration = 0.2f;
    float shakeSpeed = 5.0f;
    float shakeAmount = 0.05f;
    float time = 0.0f;
    bool startShake = false;
    float targetShakeAmount = 0.0f;
    Vector3 shakeVelocity;
    Vector3 basePosition;

    // The stored shaker, else the scene's first one (stored); nullptr when there is none.
    static Shaker* Instance();

    void StartShake();
    void StartShake(float duration, float am);

protected:
    void OnFirstFrame() override;
    void Update(float dt) override;
};
