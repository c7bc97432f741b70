#pragma once
// Registers the physics components and records under the names scene data uses:
// BoxCollider, SphereCollider, CapsuleCollider, MeshCollider, Rigidbody,
// CharacterJoint, HingeJoint, FixedJoint and the PhysicsMaterial record.

void RegisterPhysicsTypes();
