/*
 * Rebuilds a level in plain Bullet and times two kinds of work on it: replaying logged queries and
 * stepping walking capsules. Each level piece goes through Parts::Add into three worlds that share
 * its shape: one for queries only, and two that simulate, differing in how a walker's capsule is
 * attached to its body. For queries, add the pieces, call Finish, then Replay. For movement, add
 * pieces and walkers, call Walk, then read the result with WalkerFoot.
 */
#include "RawWorld.h"

#include <algorithm>
#include <chrono>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

namespace
{
btVector3 Bt(Vector3 v)
{
    return {v.x, v.y, v.z};
}

// Gathers the objects whose bounding boxes overlap the tested box. This is only the coarse pass;
// Replay still tests each one exactly.
struct Candidates : btBroadphaseAabbCallback
{
    btAlignedObjectArray<btCollisionObject*> list;
    bool process(const btBroadphaseProxy* proxy) override
    {
        list.push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

// A pair can report several contact points; a flag instead of a counter makes each touching object
// count once.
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

// The level again, in a world of its own that simulates: Bullet's stock parts and settings,
// but for the bounds of static objects, which a level that never moves need not refresh.
struct StepWorld
{
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    // Holds pointers to the four members above, so it must be declared after them: it is then
    // built last and destroyed first.
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionObject>> statics;
    std::vector<std::unique_ptr<btRigidBody>> walkers;
    std::vector<Vector3> footOffsets;  // from a walker's body to its feet

    StepWorld()
    {
        world.setGravity({0.0f, -9.81f, 0.0f});
        world.setForceUpdateAllAabbs(false);
    }

    // The bodies and objects are declared after the world and so die before it. They are taken out
    // here, while both sides still exist.
    ~StepWorld()
    {
        for (auto& b : walkers)
            world.removeRigidBody(b.get());
        for (auto& o : statics)
            world.removeCollisionObject(o.get());
    }

    // Layer 3 gives group 8 and a mask of every bit except 8. Bullet wants both sides to accept a
    // pair, so a walker meets this piece only if it is on another layer and its own mask contains
    // 8.
    void AddStatic(btCollisionShape* shape, const btTransform& t, int layer, float friction, float bounciness)
    {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shape);
        // Must be set before the object is added: Bullet computes the bounding box at that point,
        // and with forced updates off a later move would go unnoticed.
        o->setWorldTransform(t);
        o->setFriction(friction);
        o->setRestitution(bounciness);
        o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
        // Level pieces collide with what moves only, so pieces resting on each other make no pairs.
        world.addCollisionObject(o.get(), int(1u << layer), ~int(1u << layer));
        statics.push_back(std::move(o));
    }

    void AddWalker(btCollisionShape* shape, const btTransform& start, Vector3 footOffset, float mass, int layer,
                   int mask)
    {
        btVector3 inertia(0, 0, 0);
        shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform = start;
        auto body = std::make_unique<btRigidBody>(info);
        // No contact can turn the body, so it stays upright, and Foot can add the offset without
        // rotating it.
        body->setAngularFactor(0.0f);
        world.addRigidBody(body.get(), int(1u << layer), mask);
        walkers.push_back(std::move(body));
        footOffsets.push_back(footOffset);
    }

    // velocities holds one block of n entries per step: with 3 walkers, walker 1 in step 2 reads
    // entry 2 * 3 + 1 = 7. A list that is too short returns 0 and moves nothing. Positions are not
    // reset, so a second call carries on from where the first ended.
    double Walk(const std::vector<Vector3>& velocities, int steps, float dt)
    {
        const size_t n = walkers.size();
        if (n == 0 || steps <= 0 || velocities.size() < n * size_t(steps))
            return 0.0;
        const auto start = std::chrono::steady_clock::now();
        for (int s = 0; s < steps; ++s) {
            const Vector3* v = &velocities[size_t(s) * n];
            for (size_t i = 0; i < n; ++i) {
                // Replaces the whole velocity, including any fall speed gravity built up in the
                // step before.
                walkers[i]->setLinearVelocity(Bt(v[i]));
                // Setting a velocity does not wake a sleeping body, and a sleeping one would not
                // be moved.
                walkers[i]->activate(true);
            }
            // With 0 as the substep limit Bullet makes one step of exactly dt, instead of dividing
            // time into fixed steps and interpolating.
            world.stepSimulation(dt, 0);
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    Vector3 Foot(int index) const
    {
        const btVector3& p = walkers[size_t(index)]->getWorldTransform().getOrigin();
        return Vector3{p.x(), p.y(), p.z()} + footOffsets[size_t(index)];
    }
};

// Owns everything the worlds refer to by raw pointer. Shapes are stored once and used by all three
// worlds, so they must last as long as the worlds do.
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
    StepWorld plain;     // each capsule a body of its own, centred on it
    StepWorld compound;  // each capsule inside a one-child compound placed at the feet

    void Add(std::unique_ptr<btCollisionShape> shape, const btTransform& t, int layer, float friction = 0.5f,
             float bounciness = 0.0f)
    {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shape.get());
        o->setWorldTransform(t);
        // The layer becomes the group bit that Replay checks against a query's layer mask.
        world.addCollisionObject(o.get(), int(1u << layer), -1);
        plain.AddStatic(shape.get(), t, layer, friction, bounciness);
        compound.AddStatic(shape.get(), t, layer, friction, bounciness);
        shapes.push_back(std::move(shape));
        objects.push_back(std::move(o));
    }
};

RawWorld::RawWorld() : parts(std::make_unique<Parts>()) {}

RawWorld::~RawWorld()
{
    // objects is destroyed before world, which would otherwise be left with pointers to freed
    // objects.
    for (auto& o : parts->objects)
        parts->world.removeCollisionObject(o.get());
}

void RawWorld::AddBox(Vector3 position, Quaternion rotation, Vector3 size, int layer, float friction, float bounciness)
{
    const btTransform t(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w), Bt(position));
    // Bullet takes half extents: a size of 2, 4, 6 becomes 1, 2, 3.
    parts->Add(std::make_unique<btBoxShape>(Bt(size * 0.5f)), t, layer, friction, bounciness);
}

void RawWorld::AddCapsule(Vector3 foot, float centre, float radius, float height, int layer)
{
    const btTransform t(btQuaternion::getIdentity(), Bt(foot + Vector3{0, centre, 0}));
    // Bullet's capsule height runs between the centres of the two caps: height 1.8 with radius 0.3
    // gives 1.2. A height below the diameter gives 0, which is a sphere.
    parts->Add(std::make_unique<btCapsuleShape>(radius, std::max(height - 2.0f * radius, 0.0f)), t, layer);
}

void RawWorld::AddMesh(std::vector<Vector3> vertices, std::vector<int> triangles, int layer, float friction,
                       float bounciness)
{
    // Bullet reads these arrays in place, so they are stored before their addresses are taken.
    // Later growth of the outer vectors moves the inner ones but leaves their buffers where they
    // are.
    parts->vertices.push_back(std::move(vertices));
    parts->triangles.push_back(std::move(triangles));
    std::vector<Vector3>& v = parts->vertices.back();
    std::vector<int>& i = parts->triangles.back();
    // Three indices make a triangle, so 12 indices give 4. vertices must not be empty, because the
    // address of its first element is taken.
    auto mesh = std::make_unique<btTriangleIndexVertexArray>(int(i.size() / 3), i.data(), int(3 * sizeof(int)),
                                                             int(v.size()), &v[0].x, int(sizeof(Vector3)));
    auto shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
    parts->meshes.push_back(std::move(mesh));
    parts->Add(std::move(shape), btTransform::getIdentity(), layer, friction, bounciness);
}

// Adds the walker to both simulating worlds, so one index serves for either; the query world does
// not get it. With foot height 0 and centre 0.9, the plain body sits at 0.9 with a foot offset of
// -0.9, while the compound body sits at 0 and its child is raised by 0.9.
int RawWorld::AddWalker(Vector3 foot, float centre, float radius, float height, float mass, int layer, int mask)
{
    auto capsule = std::make_unique<btCapsuleShape>(radius, std::max(height - 2.0f * radius, 0.0f));
    const btTransform atCentre(btQuaternion::getIdentity(), Bt(foot + Vector3{0, centre, 0}));
    parts->plain.AddWalker(capsule.get(), atCentre, {0, -centre, 0}, mass, layer, mask);
    auto held = std::make_unique<btCompoundShape>(false, 1);
    held->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, centre, 0)), capsule.get());
    parts->compound.AddWalker(held.get(), btTransform(btQuaternion::getIdentity(), Bt(foot)), {}, mass, layer, mask);
    parts->shapes.push_back(std::move(capsule));
    parts->shapes.push_back(std::move(held));
    return int(parts->plain.walkers.size()) - 1;
}

double RawWorld::Walk(const std::vector<Vector3>& velocities, int steps, float dt, bool asCompound)
{
    return (asCompound ? parts->compound : parts->plain).Walk(velocities, steps, dt);
}

Vector3 RawWorld::WalkerFoot(int index, bool asCompound) const
{
    return (asCompound ? parts->compound : parts->plain).Foot(index);
}

// Brings the query world's bounding boxes and broadphase up to date, which Replay does not do
// itself. The simulating worlds see to their own while stepping.
void RawWorld::Finish()
{
    parts->world.updateAabbs();
    parts->world.computeOverlappingPairs();
}

// Runs count queries, going round the kept ones: with 4 kept and a count of 10, entries 0 and 1
// run three times, the others twice. found gets one per ray that hits and one per object a sphere
// touches. With nothing kept or a count of 0, both results are 0.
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
            // One sphere and one probe serve all queries; the radius of 1 they start with is
            // replaced before each test.
            sphere.setUnscaledRadius(q.distance);
            probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(q.origin)));
            // Empties the list but keeps its memory, so later queries seldom allocate.
            candidates.list.resize(0);
            const btVector3 r(q.distance, q.distance, q.distance);
            world.getBroadphase()->aabbTest(Bt(q.origin) - r, Bt(q.origin) + r, candidates);
            for (int c = 0; c < candidates.list.size(); ++c) {
                btCollisionObject* other = candidates.list[c];
                // The pair test below does not look at layers, so they are filtered here, before
                // the costlier exact test.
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
            // The ray belongs to all groups, which leaves the layer mask as the only filter: a
            // mask of 8 hits pieces on layer 3 alone.
            cb.m_collisionFilterGroup = -1;
            cb.m_collisionFilterMask = q.layerMask;
            world.rayTest(from, to, cb);
            found += cb.hasHit();
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
