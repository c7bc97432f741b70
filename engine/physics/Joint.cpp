/*
 * Turns joint components into Bullet constraints between two bodies, or between a body and the
 * world. An enabled joint is handed to Physics, but its constraint is made in Connect, once the
 * bodies it needs are in the world; until then Connect returns without effect and can be called
 * again. The subclasses differ only in how they build the constraint from an anchor frame seen
 * from both bodies. Disconnect undoes the link and leaves the joint ready to connect anew.
 */
#include "engine/physics/Joint.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Rigidbody.h"

namespace
{
// A frame at the anchor whose x axis is `axis` (Bullet's twist and hinge axis).
btTransform AnchorFrame(Vector3 anchor, Vector3 axis, Vector3 secondary)
{
    Vector3 x = axis.Normalized();
    if (x == Vector3::Zero())
        x = Vector3::Right();
    // A secondary axis parallel to x gives a zero cross product. World up then takes its place, or
    // world right when x itself is nearly vertical, so the frame always has three distinct axes.
    Vector3 z = Vector3::Cross(x, secondary).Normalized();
    if (z == Vector3::Zero())
        z = Vector3::Cross(x, std::fabs(x.y) < 0.9f ? Vector3::Up() : Vector3::Right()).Normalized();
    const Vector3 y = Vector3::Cross(z, x);
    // The constructor takes its values row by row, so x, y and z end up as the columns.
    btMatrix3x3 basis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
    return btTransform(basis, ToBt(anchor));
}

// The same world frame seen from the other body.
btTransform OtherFrame(const btRigidBody& own, const btRigidBody* other, const btTransform& ownFrame)
{
    // Both frames meet at the bodies' current poses, so connecting does not pull them together.
    // Unrotated, with own at x = 3, anchor 1 and the other at x = 5, the shared point is 4 and the
    // other's local x is -1.
    const btTransform world = own.getWorldTransform() * ownFrame;
    return other ? other->getWorldTransform().inverse() * world : world;
}
}  // namespace

Joint::Joint() = default;

Joint::~Joint()
{
    if (physics)
        physics->RemoveJoint(*this);
}

void Joint::OnEnabled()
{
    Physics::Of(GetWorld()).AddJoint(*this);
}

void Joint::OnDisabled()
{
    if (physics)
        physics->RemoveJoint(*this);
}

void Joint::Connect()
{
    if (constraint || !physics)
        return;
    Rigidbody* own = Owner().GetComponent<Rigidbody>();
    if (!own || !own->inWorld || !own->rb)
        return;  // waits for its body
    Rigidbody* other = connectedBody.Get();
    // A destroyed connected body must not turn the joint into one held by the world.
    if (connectedBody.Expired())
        return;
    // The connected body exists but is not simulated yet, so the joint waits and is not tied to
    // the world meanwhile.
    if (other && (!other->inWorld || !other->rb))
        return;
    if (other == own) {
        Log::WarningOnce(this, "%s on '%s' is connected to its own body; ignored", TypeName(), Owner().Name().c_str());
        return;
    }
    constraint = Build(*own, other);
    if (!constraint)
        return;
    // Disconnect wakes this recorded pair, even if `connectedBody` has been changed since.
    builtOwn = own;
    builtOther = other;
    // Bullet's flag means "disable collisions between the linked bodies", hence the negation.
    physics->BulletWorld().addConstraint(constraint.get(), !enableCollision);
}

void Joint::Disconnect()
{
    if (!constraint)
        return;
    if (physics)
        physics->BulletWorld().removeConstraint(constraint.get());
    // A body held still by the joint may be asleep: let it feel the change.
    for (Rigidbody* b : {builtOwn.Get(), builtOther.Get()})
        if (b && b->rb)
            b->rb->activate(true);
    // Bullet's world holds only a raw pointer, so the constraint may be freed only after its
    // removal above.
    constraint.reset();
    builtOwn.Reset();
    builtOther.Reset();
}

std::unique_ptr<btTypedConstraint> CharacterJoint::Build(Rigidbody& own, Rigidbody* other)
{
    // Bullet's body transforms carry no scale, so it goes into the anchor: (0, 1, 0) on an object
    // scaled by 2 becomes (0, 2, 0).
    const btTransform frameA = AnchorFrame(Vector3::Scale(anchor, Owner().LossyScale()), axis, swingAxis);
    const btTransform frameB = OtherFrame(*own.rb, other ? other->rb.get() : nullptr, frameA);
    std::unique_ptr<btConeTwistConstraint> c;
    if (other)
        c = std::make_unique<btConeTwistConstraint>(*own.rb, *other->rb, frameA, frameB);
    else
        c = std::make_unique<btConeTwistConstraint>(*own.rb, frameA);
    // Bullet takes a single twist span, applied both ways: limits of -20 and 70 give 45 degrees
    // each way. Reversed limits give 0.
    const float twistSpan = std::max(highTwistLimit - lowTwistLimit, 0.0f) * 0.5f * Mathf::DEG2RAD;
    // The swing limits go in crosswise: Bullet's second span turns about the frame's y axis, which
    // AnchorFrame derives from `swingAxis`.
    c->setLimit(swing2Limit * Mathf::DEG2RAD, swing1Limit * Mathf::DEG2RAD, twistSpan);
    return c;
}

std::unique_ptr<btTypedConstraint> HingeJoint::Build(Rigidbody& own, Rigidbody* other)
{
    const btTransform frameA = AnchorFrame(Vector3::Scale(anchor, Owner().LossyScale()), axis, Vector3::Up());
    const btTransform frameB = OtherFrame(*own.rb, other ? other->rb.get() : nullptr, frameA);
    std::unique_ptr<btHingeConstraint> c;
    if (other)
        c = std::make_unique<btHingeConstraint>(*own.rb, *other->rb, frameA, frameB);
    else
        c = std::make_unique<btHingeConstraint>(*own.rb, frameA);
    // A new Bullet hinge turns freely until limits are set.
    if (useLimits)
        c->setLimit(minAngle * Mathf::DEG2RAD, maxAngle * Mathf::DEG2RAD);
    return c;
}

std::unique_ptr<btTypedConstraint> FixedJoint::Build(Rigidbody& own, Rigidbody* other)
{
    const btTransform frameA = AnchorFrame(Vector3::Scale(anchor, Owner().LossyScale()), axis, Vector3::Up());
    const btTransform frameB = OtherFrame(*own.rb, other ? other->rb.get() : nullptr, frameA);
    if (other)
        return std::make_unique<btFixedConstraint>(*own.rb, *other->rb, frameA, frameB);
    // This constraint type always needs two bodies, so Bullet's shared fixed body stands for the
    // world. It sits at the origin, so the world frame serves as its local frame.
    return std::make_unique<btFixedConstraint>(*own.rb, btTypedConstraint::getFixedBody(), frameA, frameB);
}
