#pragma once
// The switchable collider of a melee hit volume, turned on and off by animation events
// of the attack animations.

#include "engine/core/Component.h"
#include "engine/core/Object.h"

class CharacterMotor;
class Collider;

class HitBox : public Component
{
public:
    Handle<CharacterMotor> states;  // the attacker's motor, on this object or above it
    Handle<Collider> coll;

    void ActiveCollider();
    void DisableCollider();

protected:
    void OnAlive() override;
    void OnTriggerEnter(Collider& other) override;
};
