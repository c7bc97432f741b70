#include "RawWorld.h"

#include <algorithm>
#include <chrono>

#include <btBulletCollisionCommon.h>

namespace
{
btVector3 Bt(Vector3 v)
{
    return {v.x, v.y, v.z};
}

struct Candidates : btBroadphaseAabbCallback
{
    btAlignedObjectArray<btCollisionObject*> list;
    bool process(const btBroadphaseProxy* proxy) override
    {
        list.push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

struct Touch : btCollisionWorld::ContactResultCallback
{
    bool touching = false;
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override
    {
        touching = true;
        return 0;
    }
};
}  // namespace

struct RawWorld::Parts
{
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<std::unique_ptr<btTriangleIndexVertexArray>> meshes;
    std::vector<std::vector<Vector3>> vertices;
    std::vector<std::vector<int>> triangles;

    void Add(std::unique_ptr<btCollisionShape> shape, const btTransform& t, int layer)
    {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shape.get());
        o->setWorldTransform(t);
        world.addCollisionObject(o.get(), int(1u << layer), -1);
        shapes.push_back(std::move(shape));
        objects.push_back(std::move(o));
    }
};

RawWorld::RawWorld() : parts(std::make_unique<Parts>()) {}

RawWorld::~RawWorld()
{
    for (auto& o : parts->objects)
        parts->world.removeCollisionObject(o.get());
}

void RawWorld::AddBox(Vector3 position, Quaternion rotation, Vector3 size, int layer)
{
    const btTransform t(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w), Bt(position));
    parts->Add(std::make_unique<btBoxShape>(Bt(size * 0.5f)), t, layer);
}

void RawWorld::AddCapsule(Vector3 foot, float centre, float radius, float height, int layer)
{
    const btTransform t(btQuaternion::getIdentity(), Bt(foot + Vector3{0, centre, 0}));
    parts->Add(std::make_unique<btCapsuleShape>(radius, std::max(height - 2.0f * radius, 0.0f)), t, layer);
}

void RawWorld::AddMesh(std::vector<Vector3> vertices, std::vector<int> triangles, int layer)
{
    parts->vertices.push_back(std::move(vertices));
    parts->triangles.push_back(std::move(triangles));
    std::vector<Vector3>& v = parts->vertices.back();
    std::vector<int>& i = parts->triangles.back();
    auto mesh = std::make_unique<btTriangleIndexVertexArray>(int(i.size() / 3), i.data(), int(3 * sizeof(int)),
                                                             int(v.size()), &v[0].x, int(sizeof(Vector3)));
    auto shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
    parts->meshes.push_back(std::move(mesh));
    parts->Add(std::move(shape), btTransform::getIdentity(), layer);
}

void RawWorld::Finish()
{
    parts->world.updateAabbs();
    parts->world.computeOverlappingPairs();
}

double RawWorld::Replay(QueryLog::Kind kind, const QueryLog::Kept& kept, uint64_t count, uint64_t& found)
{
    found = 0;
    const size_t n = kept.Size();
    if (n == 0 || count == 0)
        return 0.0;
    btCollisionWorld& world = parts->world;
    const auto start = std::chrono::steady_clock::now();
    if (kind == QueryLog::TARGET_SEARCH) {
        btSphereShape sphere(1.0f);
        btCollisionObject probe;
        probe.setCollisionShape(&sphere);
        Candidates candidates;
        candidates.list.reserve(4096);
        for (uint64_t k = 0; k < count; ++k) {
            const QueryLog::Query& q = kept.ring[size_t(k % n)];
            sphere.setUnscaledRadius(q.distance);
            probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(q.origin)));
            candidates.list.resize(0);
            const btVector3 r(q.distance, q.distance, q.distance);
            world.getBroadphase()->aabbTest(Bt(q.origin) - r, Bt(q.origin) + r, candidates);
            for (int c = 0; c < candidates.list.size(); ++c) {
                btCollisionObject* other = candidates.list[c];
                if (!(other->getBroadphaseHandle()->m_collisionFilterGroup & q.layerMask))
                    continue;
                Touch touch;
                world.contactPairTest(&probe, other, touch);
                found += touch.touching;
            }
        }
    } else {
        for (uint64_t k = 0; k < count; ++k) {
            const QueryLog::Query& q = kept.ring[size_t(k % n)];
            const btVector3 from = Bt(q.origin);
            const btVector3 to = Bt(q.origin + q.direction.Normalized() * q.distance);
            btCollisionWorld::ClosestRayResultCallback cb(from, to);
            cb.m_collisionFilterGroup = -1;
            cb.m_collisionFilterMask = q.layerMask;
            world.rayTest(from, to, cb);
            found += cb.hasHit();
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
