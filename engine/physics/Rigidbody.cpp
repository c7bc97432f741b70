/*
 * Keeps one Bullet body in step with a game object. Attached colliders become children of one
 * compound shape, and RebuildShape makes a fresh body whenever the colliders, the mass or the
 * kinematic state change. PullFromObject carries object placement to Bullet and PushToObject
 * carries simulated placement back; both record lastPosition and lastRotation, which is how a move
 * made by game code is told from one made by the simulation. Velocities set before a body exists
 * wait in pendingVelocity and pendingAngular.
 */
#include "engine/physics/Rigidbody.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsMaterial.h"

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody()
{
    // Torn down without hooks (the world is closing): leave Bullet cleanly.
    if (inWorld && physics)
        physics->Forget(*this);
}

void Rigidbody::OnEnabled()
{
    Physics::Of(GetWorld()).AddBody(*this);
}

void Rigidbody::OnDisabled()
{
    if (physics)
        physics->RemoveBody(*this);
}

// The collider's shape and world placement must be set before this call, because RebuildShape
// reads both. `physics` must be set as well.
void Rigidbody::Attach(Collider& c)
{
    c.body = this;
    colliders.push_back(&c);
    RebuildShape();
}

// Erasing shifts the later colliders down, so the rebuild also renumbers their childIndex:
// removing the first of three turns children 1 and 2 into 0 and 1. It also drops the compound's
// raw pointer to this collider's shape.
void Rigidbody::Detach(Collider& c)
{
    std::erase(colliders, &c);
    c.body = nullptr;
    c.childIndex = -1;
    if (inWorld)
        RebuildShape();
}

// Replaces the Bullet body and enters the new one into the world, so it serves for first creation
// as well as for changes. Anything holding the old btRigidBody pointer is left dangling.
void Rigidbody::RebuildShape()
{
    btDiscreteDynamicsWorld& world = physics->BulletWorld();
    // A live body's velocities carry over to its replacement; the pending ones count only when
    // there is no body yet.
    Vector3 velocity = pendingVelocity, angular = pendingAngular;
    if (rb) {
        velocity = FromBt(rb->getLinearVelocity());
        angular = FromBt(rb->getAngularVelocity());
        world.removeRigidBody(rb.get());
    }
    Vector3 position = Owner().Position();
    Quaternion rotation = Owner().Rotation();
    if (!position.IsFinite() || !std::isfinite(rotation.x + rotation.y + rotation.z + rotation.w)) {
        Log::WarningOnce(this, "Rigidbody on '%s': object placed at a non-finite position; body put at the origin",
                         Owner().Name().c_str());
        position = Vector3::Zero();
        rotation = Quaternion::Identity();
    }
    // Collider placements are stored relative to the body. With the body at (0, 1, 0) unrotated
    // and a collider at (0, 3, 0), the local position is (0, 2, 0).
    const Quaternion inverse = rotation.Inverse();
    auto shape = std::make_unique<btCompoundShape>(false, static_cast<int>(colliders.size()));
    for (size_t i = 0; i < colliders.size(); ++i) {
        Collider& c = *colliders[i];
        c.bodyLocalPosition = inverse * (c.worldPosition - position);
        c.bodyLocalRotation = inverse * c.worldRotation;
        c.childIndex = static_cast<int>(i);
        shape->addChildShape(ToBt(c.bodyLocalPosition, c.bodyLocalRotation), c.shape.get());
    }
    // Bullet treats mass 0 as immovable, which is what a kinematic body needs; a dynamic body must
    // therefore never get 0.
    const float m = isKinematic ? 0.0f : (std::isfinite(mass) && mass > 0.0f ? mass : 1.0f);
    if (!isKinematic && !(std::isfinite(mass) && mass > 0.0f))
        Log::WarningOnce(this, "Rigidbody on '%s': mass must be positive; using 1 kg", Owner().Name().c_str());
    btVector3 inertia(0, 0, 0);
    if (m > 0.0f && !colliders.empty())
        shape->calculateLocalInertia(m, inertia);
    else if (m > 0.0f)
        inertia.setValue(m * 0.1f, m * 0.1f, m * 0.1f);  // no shape yet: a small ball's inertia
    btRigidBody::btRigidBodyConstructionInfo info(m, nullptr, shape.get(), inertia);
    info.m_startWorldTransform = ToBt(position, rotation);
    // A Bullet body has a single friction and restitution, so the first collider's material
    // decides for the whole compound.
    if (!colliders.empty() && colliders.front()->material) {
        info.m_friction = colliders.front()->material->dynamicFriction;
        info.m_restitution = colliders.front()->material->bounciness;
    }
    // The old body is destroyed here, before the next line frees the old compound it still points
    // to.
    rb = std::make_unique<btRigidBody>(info);
    compound = std::move(shape);
    rb->setUserIndex(OBJECT_BODY);
    rb->setUserPointer(this);
    const int layer = Owner().Layer();
    world.addRigidBody(rb.get(), 1 << layer, physics->MaskOf(layer));
    // Must follow addRigidBody, which gives a dynamic body the world's gravity and would undo
    // useGravity = false.
    ApplySettings();
    if (!isKinematic) {
        rb->setLinearVelocity(ToBt(velocity));
        rb->setAngularVelocity(ToBt(angular));
    }
    lastPosition = position;
    lastRotation = rotation;
}

// Brings the Bullet body in line with the public fields without rebuilding it. Mass is not
// covered; that takes RebuildShape.
void Rigidbody::ApplySettings()
{
    if (!rb)
        return;
    int flags = rb->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (isKinematic) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        rb->setActivationState(DISABLE_DEACTIVATION);
    } else if (rb->getActivationState() == DISABLE_DEACTIVATION) {
        // Plain setActivationState refuses to leave DISABLE_DEACTIVATION, hence the forced call.
        rb->forceActivationState(ACTIVE_TAG);
    }
    rb->setCollisionFlags(flags);
    if (useGravity && !isKinematic) {
        rb->setFlags(rb->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        rb->setGravity(physics->BulletWorld().getGravity());
    } else {
        // The flag keeps a later change of world gravity from reaching this body; the zero clears
        // what it already has.
        rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rb->setGravity(btVector3(0, 0, 0));
    }
    rb->setAngularFactor(freezeRotation ? 0.0f : 1.0f);
    // Negative or non-finite drag counts as none. Drag 2 gives a damping of 1 - e^-2, about 0.865;
    // Bullet scales velocity by (1 - damping)^dt, so one second leaves about 0.135 of it whatever
    // the step length.
    const float linear = std::isfinite(drag) && drag > 0.0f ? drag : 0.0f;
    const float angular = std::isfinite(angularDrag) && angularDrag > 0.0f ? angularDrag : 0.0f;
    // Bullet damps by a fraction per second; our drag is a rate per second.
    rb->setDamping(1.0f - std::exp(-linear), 1.0f - std::exp(-angular));
}

void Rigidbody::PullFromObject()
{
    if (!rb)
        return;
    const Vector3 position = Owner().Position();
    const Quaternion rotation = Owner().Rotation();
    // An unmoved dynamic body is left alone, so it is not woken and can fall asleep. The
    // comparison is exact, which relies on PushToObject storing the values the object returns.
    if (!isKinematic && position == lastPosition && rotation == lastRotation)
        return;
    if (!position.IsFinite() || !std::isfinite(rotation.x + rotation.y + rotation.z + rotation.w)) {
        Log::WarningOnce(this, "Rigidbody on '%s': object placed at a non-finite position; body left where it was",
                         Owner().Name().c_str());
        return;
    }
    const btTransform t = ToBt(position, rotation);
    rb->setWorldTransform(t);
    rb->setInterpolationWorldTransform(t);
    // Refreshes the broadphase box at once, so queries and pairs do not use the old place.
    physics->BulletWorld().updateSingleAabb(rb.get());
    if (!isKinematic)
        rb->activate(true);
    lastPosition = position;
    lastRotation = rotation;
    UpdateColliderPlacements();
}

void Rigidbody::PushToObject()
{
    // Sleeping bodies have not moved, so their objects are not written. Kinematic bodies follow
    // the object, never the reverse.
    if (!rb || isKinematic || !rb->isActive())
        return;
    const btTransform& t = rb->getWorldTransform();
    const Vector3 position = FromBt(t.getOrigin());
    if (!position.IsFinite()) {
        Log::WarningOnce(this, "Rigidbody on '%s': simulation diverged; body reset to its object",
                         Owner().Name().c_str());
        rb->setLinearVelocity(btVector3(0, 0, 0));
        rb->setAngularVelocity(btVector3(0, 0, 0));
        // Goes back to the last placement agreed with the object, at rest, so the bad values never
        // reach the hierarchy.
        rb->setWorldTransform(ToBt(lastPosition, lastRotation));
        return;
    }
    const Quaternion rotation = FromBt(t.getRotation());
    Owner().SetPositionAndRotation(position, rotation);
    // Read back what the object holds, so rounding in the hierarchy is not taken for a teleport.
    lastPosition = Owner().Position();
    lastRotation = Owner().Rotation();
    UpdateColliderPlacements();
}

// Derives collider placements from the body's transform, reversing the local split made in
// RebuildShape. Needs a live `rb`.
void Rigidbody::UpdateColliderPlacements()
{
    const btTransform& t = rb->getWorldTransform();
    const Vector3 position = FromBt(t.getOrigin());
    const Quaternion rotation = FromBt(t.getRotation());
    for (Collider* c : colliders) {
        c->worldPosition = position + rotation * c->bodyLocalPosition;
        c->worldRotation = rotation * c->bodyLocalRotation;
    }
}

Vector3 Rigidbody::Velocity() const
{
    return rb ? FromBt(rb->getLinearVelocity()) : pendingVelocity;
}

void Rigidbody::SetVelocity(Vector3 v)
{
    if (!v.IsFinite()) {
        Log::WarningOnce(this, "Rigidbody on '%s': velocity that is not finite ignored", Owner().Name().c_str());
        return;
    }
    pendingVelocity = v;
    if (rb && !isKinematic) {
        rb->setLinearVelocity(ToBt(v));
        rb->activate(true);
    }
}

Vector3 Rigidbody::AngularVelocity() const
{
    return rb ? FromBt(rb->getAngularVelocity()) : pendingAngular;
}

void Rigidbody::SetAngularVelocity(Vector3 w)
{
    if (!w.IsFinite()) {
        Log::WarningOnce(this, "Rigidbody on '%s': angular velocity that is not finite ignored",
                         Owner().Name().c_str());
        return;
    }
    pendingAngular = w;
    if (rb && !isKinematic) {
        // Bullet's angular factor limits torques and impulses but not a directly set velocity, so
        // frozen rotation has to be enforced here.
        rb->setAngularVelocity(ToBt(freezeRotation ? Vector3::Zero() : w));
        rb->activate(true);
    }
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode)
{
    if (!force.IsFinite()) {
        Log::WarningOnce(this, "Rigidbody on '%s': force that is not finite ignored", Owner().Name().c_str());
        return;
    }
    if (!rb || isKinematic) {
        // Without a Bullet body only a velocity change can be kept for later; the other modes are
        // dropped.
        if (mode == ForceMode::VelocityChange && !isKinematic)
            pendingVelocity += force;
        return;
    }
    // Recovers the mass Bullet actually uses, including the 1 kg fallback. For 70 kg, an
    // acceleration of 2 becomes a force of 140, and an impulse of 140 changes the speed by 2.
    const float m = 1.0f / std::max(rb->getInvMass(), 1e-12f);
    switch (mode) {
    case ForceMode::Force: rb->applyCentralForce(ToBt(force)); break;
    case ForceMode::Acceleration: rb->applyCentralForce(ToBt(force * m)); break;
    case ForceMode::Impulse: rb->applyCentralImpulse(ToBt(force)); break;
    case ForceMode::VelocityChange: rb->setLinearVelocity(rb->getLinearVelocity() + ToBt(force)); break;
    }
    rb->activate(true);
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode)
{
    if (!torque.IsFinite() || !rb || isKinematic || freezeRotation)
        return;
    switch (mode) {
    case ForceMode::Force:
    case ForceMode::Acceleration: rb->applyTorque(ToBt(torque)); break;
    case ForceMode::Impulse: rb->applyTorqueImpulse(ToBt(torque)); break;
    case ForceMode::VelocityChange: rb->setAngularVelocity(rb->getAngularVelocity() + ToBt(torque)); break;
    }
    rb->activate(true);
}

void Rigidbody::SetKinematic(bool value)
{
    if (isKinematic == value)
        return;
    isKinematic = value;
    if (rb)
        RebuildShape();  // mass and inertia change with it
}

void Rigidbody::SetUseGravity(bool value)
{
    useGravity = value;
    ApplySettings();
}

void Rigidbody::SetFreezeRotation(bool value)
{
    freezeRotation = value;
    ApplySettings();
}

// A kinematic body runs with mass 0, so the new value is only stored and takes effect when
// SetKinematic(false) rebuilds it.
void Rigidbody::SetMass(float value)
{
    mass = value;
    if (rb && !isKinematic)
        RebuildShape();
}

// False for kinematic bodies and for those without a Bullet body.
bool Rigidbody::IsSleeping() const
{
    return rb && !isKinematic && !rb->isActive();
}

void Rigidbody::WakeUp()
{
    if (rb)
        rb->activate(true);
}
