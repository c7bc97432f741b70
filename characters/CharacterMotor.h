#pragma once
// The body of every fighting character, the player's and the AI's alike. It decides
// nothing: the input bridge fills `inp` and calls Tick each frame and FixedTick each
// physics step; the motor turns, animates, probes the ground, adds fall gravity and
// sets the body's velocity. Once a second it looks for the nearest living character of
// another team. After a knock-out it plays "Death" and hides the body once off screen.

#include <vector>

#include "characters/CharacterRecords.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

class Actor;
class Animator;
class CharacterEffects;
class CharacterHealth;
class Collider;
class Rigidbody;
struct Hit;

class CharacterMotor : public Component
{
public:
    CharacterStates states;
    CharacterStats stats;
    InputVariables inp;
    int groundLayer = 0;  // layer mask of what counts as ground
    Handle<CharacterEffects> charEffect;
    Handle<GameObject> targetActor;  // the character targeted now; none without a target
    Handle<Animator> anim;
    Handle<Actor> actor;
    Handle<CharacterHealth> health;
    float groundOffset = 2.0f;         // units above the origin where the ground ray starts
    float groundCheckDistance = 0.0f;  // units
    float fallMultiplier = 2.0f;       // gravity factor while falling
    Handle<Rigidbody> rigid;
    float delta = 0.0f;  // seconds: frame time in Tick, fixed step in FixedTick

    // Once, from the input bridge, before any Tick.
    void Init();
    void Tick(float deltaTime);
    void FixedTick(float deltaTime);
    void HandleRotation();
    void HandleAnimation();
    void HandleGround();
    void HandleMovement();

    void SetupRagdoll();
    void EnableRagdoll();
    // Repeated after a knock-out: hides the character once no camera sees its body.
    void DisableRagdoll();

    void OnKnockOut(const Hit& hit);
    void LookForTarget();
    // The nearest of `actors` (the first of equals); nullptr for an empty list.
    Actor* GetClosestActor(const std::vector<Actor*>& actors) const;

    bool Initialised() const { return initialised; }

private:
    std::vector<Handle<Collider>> ragdollParts;  // found by SetupRagdoll, switched as one set
    std::vector<Collider*> overlaps;             // the target search's reused buffers
    std::vector<Actor*> candidates;
    bool initialised = false;
};
