/*
 * Describes the physics components and the material record to the type registry, tying each data
 * key to a C++ member. Shared collider and joint fields are registered once on Collider and Joint,
 * and the concrete types take them in through Base. Only authored settings are listed; state built
 * at run time, such as a collider's shape or a body's velocity, is left out.
 */
#include "engine/physics/PhysicsTypes.h"

#include "engine/core/Serialization.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsMaterial.h"
#include "engine/physics/Rigidbody.h"

void RegisterPhysicsTypes()
{
    // The name is not a field here: PhysicsMaterial::Find sets it from the key it was asked for.
    RegisterRecord<PhysicsMaterial>("PhysicsMaterial")
        .Field("dynamicFriction", &PhysicsMaterial::dynamicFriction)
        .Field("staticFriction", &PhysicsMaterial::staticFriction)
        .Field("bounciness", &PhysicsMaterial::bounciness);

    // The strings are the keys used in scene data, so renaming one breaks existing scenes, while
    // renaming a member only needs its pointer changed here.
    RegisterComponent<Collider>("Collider")
        .Field("center", &Collider::center)
        .Field("isTrigger", &Collider::isTrigger)
        .Field("material", &Collider::material);
    RegisterComponent<BoxCollider>("BoxCollider").Base<Collider>().Field("size", &BoxCollider::size);
    RegisterComponent<SphereCollider>("SphereCollider").Base<Collider>().Field("radius", &SphereCollider::radius);
    RegisterComponent<CapsuleCollider>("CapsuleCollider")
        .Base<Collider>()
        .Field("radius", &CapsuleCollider::radius)
        .Field("height", &CapsuleCollider::height)
        .Field("direction", &CapsuleCollider::direction);
    RegisterComponent<MeshCollider>("MeshCollider")
        .Base<Collider>()
        .Field("vertices", &MeshCollider::vertices)
        .Field("triangles", &MeshCollider::triangles);

    // These are plain member writes that bypass setters such as SetMass, so the values take effect
    // when RebuildShape or ApplySettings next reads them.
    RegisterComponent<Rigidbody>("Rigidbody")
        .Field("mass", &Rigidbody::mass)
        .Field("drag", &Rigidbody::drag)
        .Field("angularDrag", &Rigidbody::angularDrag)
        .Field("useGravity", &Rigidbody::useGravity)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("freezeRotation", &Rigidbody::freezeRotation);

    RegisterComponent<Joint>("Joint")
        .Field("connectedBody", &Joint::connectedBody)
        .Field("anchor", &Joint::anchor)
        .Field("axis", &Joint::axis)
        .Field("enableCollision", &Joint::enableCollision);
    RegisterComponent<CharacterJoint>("CharacterJoint")
        .Base<Joint>()
        .Field("swingAxis", &CharacterJoint::swingAxis)
        .Field("lowTwistLimit", &CharacterJoint::lowTwistLimit)
        .Field("highTwistLimit", &CharacterJoint::highTwistLimit)
        .Field("swing1Limit", &CharacterJoint::swing1Limit)
        .Field("swing2Limit", &CharacterJoint::swing2Limit);
    RegisterComponent<HingeJoint>("HingeJoint")
        .Base<Joint>()
        .Field("useLimits", &HingeJoint::useLimits)
        .Field("minAngle", &HingeJoint::minAngle)
        .Field("maxAngle", &HingeJoint::maxAngle);
    // Adds no keys of its own; connectedBody, anchor, axis and enableCollision come from Joint.
    RegisterComponent<FixedJoint>("FixedJoint").Base<Joint>();
}
