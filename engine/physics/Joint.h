#pragma once
// Joints between the Rigidbody on this object and `connectedBody` (or the world when
// none), as ragdoll bones use them. A joint comes into being at the first physics step
// at which both bodies take part, and goes away when either stops.

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

class btTypedConstraint;
class Physics;
class Rigidbody;

class Joint : public Component
{
public:
    Joint();
    ~Joint() override;

    Handle<Rigidbody> connectedBody;  // the world when unset; once its body is destroyed the joint lets go
    Vector3 anchor;                   // in this object's local space
    Vector3 axis{1, 0, 0};            // main (twist or hinge) axis, local
    bool enableCollision = false;     // the two bodies collide with each other

    bool IsConnected() const { return constraint != nullptr; }

protected:
    void OnEnabled() override;
    void OnDisabled() override;
    // Makes the constraint for two live bodies; frames are given at the anchor.
    virtual std::unique_ptr<btTypedConstraint> Build(Rigidbody& own, Rigidbody* other) = 0;

private:
    friend class Physics;
    void Connect();
    void Disconnect();

    std::unique_ptr<btTypedConstraint> constraint;
    Handle<Rigidbody> builtOwn;
    Handle<Rigidbody> builtOther;
    Physics* physics = nullptr;
};

// Ball-and-socket with a twist range about `axis` and a swing cone (ragdoll limbs).
class CharacterJoint : public Joint
{
public:
    Vector3 swingAxis{0, 1, 0};
    float lowTwistLimit = -20.0f;  // degrees
    float highTwistLimit = 70.0f;  // degrees
    float swing1Limit = 40.0f;     // degrees about swingAxis
    float swing2Limit = 40.0f;     // degrees about the third axis

protected:
    std::unique_ptr<btTypedConstraint> Build(Rigidbody& own, Rigidbody* other) override;
};

// Hinge about `axis`, with optional limits.
class HingeJoint : public Joint
{
public:
    bool useLimits = false;
    float minAngle = -90.0f;  // degrees
    float maxAngle = 90.0f;   // degrees

protected:
    std::unique_ptr<btTypedConstraint> Build(Rigidbody& own, Rigidbody* other) override;
};

// Holds the two bodies in their relative placement.
class FixedJoint : public Joint
{
protected:
    std::unique_ptr<btTypedConstraint> Build(Rigidbody& own, Rigidbody* other) override;
};
