#pragma once
// Shared by the physics sources only: Bullet conversions, the Bullet world, the
// project settings of physics.json and the exact shape tests behind the queries.

#include <array>
#include <string>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "engine/core/Math.h"
#include "engine/core/Serialization.h"

class Collider;
class MeshCollider;
class Rigidbody;

inline btVector3 ToBt(Vector3 v)
{
    return {v.x, v.y, v.z};
}
inline Vector3 FromBt(const btVector3& v)
{
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(Quaternion q)
{
    return {q.x, q.y, q.z, q.w};
}
inline Quaternion FromBt(const btQuaternion& q)
{
    return {q.x(), q.y(), q.z(), q.w()};
}
inline btTransform ToBt(Vector3 p, Quaternion q)
{
    return btTransform(ToBt(q), ToBt(p));
}

// What a Bullet collision object stands for (its user index); the user pointer is the
// Collider or the Rigidbody.
enum ObjectKind : int
{
    OBJECT_COLLIDER = 1,
    OBJECT_BODY = 2
};

// Bullet pairs up every two overlapping broadphase entries whose layers collide. Pairs
// where neither side can move are never tested, so they are not made at all: a level's
// walls resting on its ground would otherwise fill the pair cache.
struct MovingPairsOnly : btOverlapFilterCallback
{
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override
    {
        if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) ||
            !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
            return false;
        const auto* oa = static_cast<const btCollisionObject*>(a->m_clientObject);
        const auto* ob = static_cast<const btCollisionObject*>(b->m_clientObject);
        return !(oa->isStaticOrKinematicObject() && ob->isStaticOrKinematicObject());
    }
};

struct PhysicsBackend
{
    MovingPairsOnly pairFilter;  // first: the pair cache points at it until the end
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
};

// Project-wide physics settings, read once from assets/physics.json.
struct PhysicsSettings
{
    // Where each new world's layers start; a world's own changes stay in its Physics.
    std::array<std::string, 32> layerNames;
    std::array<int, 32> collisionMask;  // bit b of entry a: layers a and b collide
    Vector3 gravity{0.0f, -9.81f, 0.0f};
    bool queriesHitTriggers = true;
    Json materials = Json::object();  // name -> fields, for PhysicsMaterial::Find

    static PhysicsSettings& Get();
    // Reads the file again (tests point the assets folder elsewhere).
    static void Reload();
};

// For the query helpers that are not members of Physics.
struct PhysicsAccess
{
    static const std::vector<Collider*>& Colliders(const Rigidbody& b);
    static int Layer(const Collider& c);
};

// Exact tests against one collider in world space. Rays take a unit direction and
// return the distance; a ray that starts inside the shape misses it.
struct ShapeQueries
{
    static bool Ray(const Collider& c, Vector3 origin, Vector3 dir, float maxDistance, float& distance,
                    Vector3& normal);
    static bool SphereOverlaps(const Collider& c, Vector3 center, float radius);
    // `center` in the mesh's own frame.
    static bool SphereTouchesTree(const MeshCollider& mesh, btQuantizedBvh& tree, Vector3 center, float radius);
};
