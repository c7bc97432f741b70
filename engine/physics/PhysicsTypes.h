#pragma once
// Registers the physics components and records under the names scene data uses:
// BoxCollider, SphereCollider, CapsuleCollider, MeshCollider, Rigidbody,
// CharacterJoint, HingeJoint, FixedJoint and the PhysicsMaterial record.
//
// In a scene, for example:
//   { "type": "Rigidbody", "mass": 70, "freezeRotation": true },
//   { "type": "CapsuleCollider", "center": [0, 1, 0], "radius": 0.4, "height": 2, "material": "Flesh" },
//   { "type": "SphereCollider", "isTrigger": true, "radius": 6 },
//   { "type": "MeshCollider", "vertices": [[0,0,0], [4,0,0], [0,0,4]], "triangles": [0, 1, 2] },
//   { "type": "CharacterJoint", "connectedBody": { "ref": "hips" }, "anchor": [0, 0.4, 0] }
// The object's "layer" is its physics layer. Materials are named: physics.json
// "materials" first, then a resource record of type PhysicsMaterial.

void RegisterPhysicsTypes();
