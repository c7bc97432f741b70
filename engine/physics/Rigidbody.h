#pragma once
// A body that physics moves: dynamic (gravity, forces, collisions; it writes its
// placement back to its object after each step) or kinematic (follows its object and
// pushes dynamic bodies). The solid colliders on its object and below it are its shape.

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class btRigidBody;
class btCompoundShape;
class Collider;
class Physics;

enum class ForceMode
{
    Force,           // newtons, spread over the next step
    Acceleration,    // metres per second², whatever the mass
    Impulse,         // newton-seconds, at once
    VelocityChange,  // metres per second, at once, whatever the mass
};

class Rigidbody : public Component
{
public:
    Rigidbody();
    ~Rigidbody() override;

    float mass = 1.0f;          // kilograms
    float drag = 0.0f;          // linear damping per second
    float angularDrag = 0.05f;  // angular damping per second
    bool useGravity = true;
    bool isKinematic = false;
    bool freezeRotation = false;  // upright characters: collisions never turn it

    // A write replaces all three components and is what the next step starts from.
    Vector3 Velocity() const;
    void SetVelocity(Vector3 v);
    Vector3 AngularVelocity() const;  // radians per second
    void SetAngularVelocity(Vector3 w);
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    void SetKinematic(bool value);
    void SetUseGravity(bool value);
    void SetFreezeRotation(bool value);
    void SetMass(float value);
    bool IsSleeping() const;
    void WakeUp();

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class Physics;
    friend struct PhysicsAccess;
    friend class Collider;
    friend class Joint;
    friend class CharacterJoint;
    friend class HingeJoint;
    friend class FixedJoint;

    void ApplySettings();
    void RebuildShape();
    void Attach(Collider& c);
    void Detach(Collider& c);
    void PullFromObject();  // kinematic follow, or a teleport of a dynamic body
    void PushToObject();    // dynamic write-back after a step
    void UpdateColliderPlacements();

    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> rb;
    std::vector<Collider*> colliders;  // solid colliders riding on this body
    Vector3 lastPosition;              // placement written back after the last step
    Quaternion lastRotation;
    Vector3 pendingVelocity, pendingAngular;  // set while not in a world
    bool inWorld = false;
    int depth = 0;  // in the hierarchy: parents write back first
    Physics* physics = nullptr;
};
