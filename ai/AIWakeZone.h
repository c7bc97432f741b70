#pragma once
// The trigger volume of an AI character, on a child of its object in the "Ignore Raycast"
// layer so that aiming and sight rays pass through it: whatever enters it is handed to the
// CharacterAI above, which decides whether it wakes.

#include "engine/core/Component.h"
#include "engine/core/Object.h"

class CharacterAI;
class Collider;

class AIWakeZone : public Component
{
public:
    Handle<CharacterAI> brain;  // found above when the scene leaves it empty

protected:
    void OnAlive() override;
    void OnTriggerEnter(Collider& other) override;
};
