// Our query layer against the same calls made straight to Bullet and Detour, and the
// per-step and per-frame costs of a level as the counts in it grow. The level: a mesh
// ground (3,200 triangles), walls and boxes as static colliders, walking character
// capsules and loose dynamic props. The default is 300 statics, 40 characters, 20 props
// and 200 bullets a frame over 200 x 200 m; the statics are spread over a larger square
// as their count grows, so a bigger level keeps the same density.
//
// The step and the busy frame are registered for 1x, 10x and 100x of each count (the
// others at their defaults), named e.g. PhysicsStep/statics:3000/characters:40/bodies:20
// /bullets:200; PhysicsStepIdle steps the statics alone. Pick some with --benchmark_filter. The query pairs (ours / raw) and the
// path plans run on the default level. Heap allocations (operator new and malloc alike)
// are reported per step and per frame.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <DetourNavMeshQuery.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "AllocationCounter.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/Rigidbody.h"

namespace
{
// Must be a power of two: the benchmarks pick an input with `i & (INPUTS - 1)`, which wraps only
// then, so index 1,024 becomes 0 again and 1,025 becomes 1.
constexpr int INPUTS = 1024;
constexpr int GROUND_CELLS = 40;  // per side: 2 x 40 x 40 = 3,200 triangles
constexpr float STEP = 0.02f;

// CountsOf fills these by position from the benchmark arguments. As the four are plain ints,
// reordering them here would swap the counts without an error.
struct Counts
{
    int statics = 300;
    int characters = 40;
    int bodies = 20;
    int bullets = 200;

    // Bullets are left out: they are only queries fired by BusyFrame and put nothing in the world,
    // so Level can reuse a built level for another bullet count.
    bool SameLevel(const Counts& o) const
    {
        return statics == o.statics && characters == o.characters && bodies == o.bodies;
    }
};
const Counts DEFAULTS;

struct Ray
{
    Vector3 origin, direction;
};

struct Walker
{
    Rigidbody* body = nullptr;
    float heading = 0.0f;  // radians
    float turn = 0.0f;     // radians per second
};

NavBakeReport bakeCold, bakeWarm;  // of the default level

// The constructor builds the ground, statics, characters and props, runs 100 steps, bakes the nav
// mesh and fills the tables of rays and points, in that order. The query benchmarks read those
// tables instead of drawing random numbers inside the timed loop.
struct BenchLevel
{
    Counts counts;
    float half = 100.0f;  // half the side of the level square, metres
    HeadlessWorld world{1.0f / 50.0f};
    std::vector<Walker> walkers;
    std::vector<Rigidbody*> props;
    std::vector<Ray> rays;        // from chest height, level-ish directions
    std::vector<Vector3> points;  // on the ground, for paths and overlaps
    bool nav = false;
    int steps = 0;

    explicit BenchLevel(const Counts& c) : counts(c)
    {
        RegisterPhysicsTypes();
        RegisterNavTypes();
        // A fixed seed gives the same layout for the same counts. The draws share one sequence, so
        // an added or removed Random::Range call shifts what comes after it, and timings no longer
        // compare with earlier ones.
        Random::Seed(7);
        // The area grows with the statics, so the side grows with the square root: 3,000 statics
        // give a half of about 316 m, and 30,000 give 1,000 m.
        half = 100.0f * std::sqrt(static_cast<float>(c.statics) / static_cast<float>(DEFAULTS.statics));
        auto place = [&](const char* name, Vector3 p) -> GameObject& {
            GameObject& o = world.CreateObject(name);
            o.SetPosition(p);
            o.SetActive(false);
            return o;
        };
        GameObject& ground = place("Ground", {0, 0, 0});
        {
            std::vector<Vector3> verts;
            std::vector<int> tris;
            const float cell = 2.0f * half / GROUND_CELLS;
            for (int z = 0; z <= GROUND_CELLS; ++z)
                for (int x = 0; x <= GROUND_CELLS; ++x) {
                    const float px = -half + cell * static_cast<float>(x), pz = -half + cell * static_cast<float>(z);
                    verts.push_back({px, 0.15f * std::sin(px * 0.3f) * std::cos(pz * 0.2f), pz});
                }
            for (int z = 0; z < GROUND_CELLS; ++z)
                for (int x = 0; x < GROUND_CELLS; ++x) {
                    // Corner indices of one cell in a vertex list with 41 per row. The first cell
                    // has a = 0, b = 1, d = 41, e = 42, so its triangles are 0-41-1 and 1-41-42,
                    // both facing up by the right-hand rule.
                    const int a = z * (GROUND_CELLS + 1) + x, b = a + 1, d = a + GROUND_CELLS + 1, e = d + 1;
                    tris.insert(tris.end(), {a, d, b, b, d, e});
                }
            ground.AddComponent<MeshCollider>().SetTriangles(std::move(verts), std::move(tris));
        }
        ground.SetActive(true);
        const float edge = half - 5.0f;
        for (int i = 0; i < c.statics; ++i) {
            const bool wall = i % 3 == 0;
            GameObject& o = place(wall ? "Wall" : "Box", {Random::Range(-edge, edge), 0, Random::Range(-edge, edge)});
            auto& box = o.AddComponent<BoxCollider>();
            box.size = wall ? Vector3{Random::Range(8.0f, 20.0f), 3.0f, 0.4f}
                            : Vector3{Random::Range(1.0f, 6.0f), Random::Range(1.0f, 5.0f), Random::Range(1.0f, 6.0f)};
            // Lifts the box by half its height so that it stands on y = 0: a wall 3 m high gets
            // its centre at 1.5 m. This has to wait until the size is drawn.
            o.SetPosition(o.Position() + Vector3{0, box.size.y * 0.5f, 0});
            o.SetRotation(Quaternion::Euler(0, Random::Range(0.0f, 180.0f), 0));
            o.SetActive(true);
        }
        // Characters and props stay in the same middle square however large the level gets, so
        // more statics do not thin them out. Raising their own counts does pack them closer.
        const float spread = std::min(edge, 90.0f);
        for (int i = 0; i < c.characters; ++i) {
            GameObject& o = place("Character", {Random::Range(-spread, spread), 0.3f, Random::Range(-spread, spread)});
            o.SetLayer(8);
            auto& body = o.AddComponent<Rigidbody>();
            body.freezeRotation = true;
            body.mass = 70.0f;
            auto& capsule = o.AddComponent<CapsuleCollider>();
            capsule.center = {0, 1, 0};
            capsule.radius = 0.4f;
            o.SetActive(true);
            walkers.push_back({&body, Random::Range(0.0f, 6.28f), Random::Range(-0.5f, 0.5f)});
        }
        for (int i = 0; i < c.bodies; ++i) {
            GameObject& o = place("Prop", {Random::Range(-spread, spread), 1.0f, Random::Range(-spread, spread)});
            auto& body = o.AddComponent<Rigidbody>();
            body.mass = 15.0f;
            o.AddComponent<BoxCollider>().size = {0.6f, 0.6f, 0.6f};
            o.SetActive(true);
            props.push_back(&body);
        }
        Step(100);  // let everything settle and the broadphase sort itself
        Physics::Of(world).SceneLoaded(world.ActiveScene());
        // The path benchmarks run on the default square only: a bake of a level 10 times
        // the side is not what they measure.
        nav = half <= 100.0f;
        // Holds for 300 statics or fewer, whatever the other counts. Emptying the cache folder
        // makes the first bake do the full work and leaves the second to use the cache. The local
        // `nav` hides the member flag inside this block.
        if (nav) {
            NavMesh& nav = NavMesh::Get();
            std::filesystem::remove_all(NavMesh::CacheFolder());
            bakeCold = nav.Bake();
            bakeWarm = nav.Bake();
        }
        for (int i = 0; i < INPUTS; ++i) {
            const Vector3 o{Random::Range(-edge, edge), Random::Range(0.3f, 2.5f), Random::Range(-edge, edge)};
            const float yaw = Random::Range(0.0f, 360.0f);
            // A pitch within 5 degrees keeps rays near the horizontal: over 60 m one climbs or
            // sinks by about 5.2 m at most.
            rays.push_back({o, Quaternion::Euler(Random::Range(-5.0f, 5.0f), yaw, 0) * Vector3::Forward()});
            NavMeshHit hit;
            // A guess near the ground, moved onto the nav mesh when SamplePosition finds a place.
            // Otherwise the guess itself is kept, so the table still gets its INPUTS entries.
            Vector3 p{Random::Range(-spread, spread), 0.2f, Random::Range(-spread, spread)};
            if (nav && NavMesh::SamplePosition(p, hit, 10.0f, NavMesh::ALL_AREAS))
                p = hit.position;
            points.push_back(p);
        }
    }

    // What the character motors and the props' knocks do before each fixed step.
    void Drive()
    {
        // Only the horizontal velocity is replaced; keeping v.y lets a fall go on. At a turn of
        // 0.5 rad/s the heading moves 0.01 rad per step, a circle of 6 m radius at 3 m/s.
        for (Walker& w : walkers) {
            w.heading += w.turn * STEP;
            const Vector3 v = w.body->Velocity();
            w.body->SetVelocity({3.0f * std::cos(w.heading), v.y, 3.0f * std::sin(w.heading)});
        }
        // The check also keeps the modulo below from dividing by zero. Props take turns: among 20,
        // each is knocked every 20 steps, or 0.4 s, but among 2,000 only every 40 s.
        if (!props.empty()) {
            Rigidbody& p = *props[static_cast<size_t>(steps) % props.size()];
            p.AddForce({Random::Range(-3.0f, 3.0f), 2.0f, Random::Range(-3.0f, 3.0f)}, ForceMode::VelocityChange);
        }
        ++steps;
    }

    void Step(int count)
    {
        Physics& physics = Physics::Of(world);
        for (int i = 0; i < count; ++i) {
            Drive();
            physics.FixedStep(STEP);
        }
    }
};

// One level at a time: queries go to the last world made.
std::unique_ptr<BenchLevel> level;

// A reference from an earlier call dangles once a call with other counts has replaced the level,
// so each benchmark asks again at its start. That is ahead of the timed loop, which keeps the
// building out of the results.
BenchLevel& Level(const Counts& c = DEFAULTS)
{
    if (!level || !level->counts.SameLevel(c)) {
        // Destroys the old world first. The assignment alone would build the new one while the old
        // one was still alive, and tear the old one down after it.
        level.reset();
        level = std::make_unique<BenchLevel>(c);
    }
    level->counts.bullets = c.bullets;
    return *level;
}

// Reads statics, characters, bodies and bullets by position, so a benchmark that uses it must be
// registered with four arguments in that order.
Counts CountsOf(const benchmark::State& state)
{
    return {static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)),
            static_cast<int>(state.range(3))};
}

btCollisionWorld& Raw()
{
    return Physics::Get().BulletWorld();
}
btVector3 Bt(Vector3 v)
{
    return {v.x, v.y, v.z};
}

void OursRay(benchmark::State& state, float length)
{
    BenchLevel& s = Level();
    size_t i = 0;
    int hits = 0;
    for (auto _ : state) {
        const Ray& r = s.rays[i++ & (INPUTS - 1)];
        RaycastHit hit;
        hits += Physics::Raycast(r.origin, r.direction, length, hit, Physics::ALL_LAYERS, QueryTriggers::Ignore);
        benchmark::DoNotOptimize(hit);
    }
    // Lets the two sides of a pair be compared by their answers as well: 250 hits in 1,000 rays
    // show as 25.
    state.counters["hit%"] = 100.0 * hits / static_cast<double>(state.iterations());
}

void RawRay(benchmark::State& state, float length)
{
    BenchLevel& s = Level();
    size_t i = 0;
    int hits = 0;
    for (auto _ : state) {
        const Ray& r = s.rays[i++ & (INPUTS - 1)];
        const btVector3 from = Bt(r.origin), to = Bt(r.origin + r.direction * length);
        // Made anew for each ray because it remembers the closest hit fraction; if it were reused,
        // a hit at 0.1 would hide farther hits of the rays after it.
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        Raw().rayTest(from, to, cb);
        hits += cb.hasHit();
        benchmark::DoNotOptimize(cb.m_hitPointWorld);
    }
    state.counters["hit%"] = 100.0 * hits / static_cast<double>(state.iterations());
}

void OursRayAll(benchmark::State& state)
{
    BenchLevel& s = Level();
    std::vector<RaycastHit> hits;
    hits.reserve(64);
    size_t i = 0;
    for (auto _ : state) {
        const Ray& r = s.rays[i++ & (INPUTS - 1)];
        benchmark::DoNotOptimize(
            Physics::RaycastAll(r.origin, r.direction, 200.0f, hits, Physics::ALL_LAYERS, QueryTriggers::Ignore));
    }
}

void RawRayAll(benchmark::State& state)
{
    BenchLevel& s = Level();
    size_t i = 0;
    for (auto _ : state) {
        const Ray& r = s.rays[i++ & (INPUTS - 1)];
        const btVector3 from = Bt(r.origin), to = Bt(r.origin + r.direction * 200.0f);
        // Starts empty for each ray and grows its own arrays, so those allocations count towards
        // the raw time, unlike the list reserved once in OursRayAll.
        btCollisionWorld::AllHitsRayResultCallback cb(from, to);
        Raw().rayTest(from, to, cb);
        benchmark::DoNotOptimize(cb.m_collisionObjects.size());
    }
}

void OursOverlap(benchmark::State& state, float radius)
{
    BenchLevel& s = Level();
    std::vector<Collider*> found;
    found.reserve(4096);
    size_t i = 0, total = 0;
    for (auto _ : state)
        total += static_cast<size_t>(Physics::OverlapSphere(s.points[i++ & (INPUTS - 1)], radius, found));
    state.counters["found"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}

// Bullet's cheap form: broadphase box query, then Bullet's exact pair test on each candidate.
struct RawCandidates : btBroadphaseAabbCallback
{
    btAlignedObjectArray<btCollisionObject*> list;
    bool process(const btBroadphaseProxy* proxy) override
    {
        list.push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};
// Bullet calls this back for contact points, and one is enough to set the flag. Nothing clears the
// flag, so each pair needs a fresh object.
struct RawTouch : btCollisionWorld::ContactResultCallback
{
    bool touching = false;
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override
    {
        touching = true;
        return 0;
    }
};

void RawOverlap(benchmark::State& state, float radius)
{
    BenchLevel& s = Level();
    // The probe keeps a pointer to this shape, so the shape must live as long. The probe is never
    // added to the world, so the broadphase cannot return it as a candidate.
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    RawCandidates candidates;
    candidates.list.reserve(4096);
    btAlignedObjectArray<btCollisionObject*> found;
    found.reserve(4096);
    size_t i = 0, total = 0;
    for (auto _ : state) {
        const Vector3 c = s.points[i++ & (INPUTS - 1)];
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(c)));
        candidates.list.resize(0);
        found.resize(0);
        // Half the side of the box around the sphere. The box's corners are 1.73 radii from the
        // centre, so an object there can be a candidate without touching; the pair test below
        // leaves it out.
        const btVector3 r(radius, radius, radius);
        Raw().getBroadphase()->aabbTest(Bt(c) - r, Bt(c) + r, candidates);
        for (int k = 0; k < candidates.list.size(); ++k) {
            RawTouch touch;
            Raw().contactPairTest(&probe, candidates.list[k], touch);
            if (touch.touching)
                found.push_back(candidates.list[k]);
        }
        total += static_cast<size_t>(found.size());
    }
    state.counters["found"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}

void OursPath(benchmark::State& state)
{
    BenchLevel& s = Level();
    NavMeshPath path;
    path.corners.reserve(256);
    size_t i = 0, corners = 0;
    for (auto _ : state) {
        // Start and end never share an index: they differ by 6i + 3, which is odd and so no
        // multiple of 1,024. For i = 200 the end is 1,403 & 1,023 = 379. RawPath uses the same
        // formula and so plans the same trips.
        NavMesh::CalculatePath(s.points[i & (INPUTS - 1)], s.points[(i * 7 + 3) & (INPUTS - 1)], NavMesh::ALL_AREAS,
                               path);
        corners += path.corners.size();
        ++i;
    }
    state.counters["corners"] = static_cast<double>(corners) / static_cast<double>(state.iterations());
}

void RawPath(benchmark::State& state)
{
    BenchLevel& s = Level();
    dtNavMeshQuery& q = *NavMesh::Get().Query();
    dtQueryFilter filter;
    filter.setIncludeFlags(0xffff);
    const float extents[3] = {2.0f, 3.0f, 2.0f};
    dtPolyRef polys[512];
    float straight[256 * 3];
    size_t i = 0, corners = 0;
    for (auto _ : state) {
        const Vector3 a = s.points[i & (INPUTS - 1)], b = s.points[(i * 7 + 3) & (INPUTS - 1)];
        ++i;
        // Zero is Detour's invalid reference and stays when no polygon lies in the search box.
        // findPath then fails with n = 0, the check on n skips the corner search, and the trip
        // adds no corners.
        dtPolyRef startRef = 0, endRef = 0;
        float start[3], end[3];
        q.findNearestPoly(&a.x, extents, &filter, &startRef, start);
        q.findNearestPoly(&b.x, extents, &filter, &endRef, end);
        int n = 0, count = 0;
        q.findPath(startRef, endRef, start, end, &filter, polys, &n, 512);
        if (n > 0)
            q.findStraightPath(start, end, polys, n, straight, nullptr, nullptr, &count, 256);
        corners += count;
    }
    state.counters["corners"] = static_cast<double>(corners) / static_cast<double>(state.iterations());
}

// The physics of one frame of a fire fight: each bullet sweeps 4 short chords, and each
// character casts a 60 m line of sight and searches a 30 m sphere for targets.
struct BusyFrame
{
    std::vector<Collider*> found;
    size_t i = 0;
    BusyFrame() { found.reserve(4096); }
    void Run(BenchLevel& s)
    {
        RaycastHit hit;
        for (int b = 0; b < s.counts.bullets; ++b) {
            const Ray& r = s.rays[(i + static_cast<size_t>(b)) & (INPUTS - 1)];
            // The chords start 0, 0.5, 1 and 1.5 m along the ray and so cover 2 m end to end. A
            // hit does not stop the rest, so 200 bullets cost 800 casts a frame.
            for (int k = 0; k < 4; ++k)
                Physics::Raycast(r.origin + r.direction * (0.5f * static_cast<float>(k)), r.direction, 0.5f, hit,
                                 Physics::ALL_LAYERS, QueryTriggers::Ignore);
        }
        // Inputs come from the tables, not from where the characters stand; only their number
        // counts here. The offset of 300 keeps their rays apart from those of the default 200
        // bullets.
        for (size_t k = 0; k < s.walkers.size(); ++k) {
            const Ray& r = s.rays[(i + 300 + k) & (INPUTS - 1)];
            Physics::Raycast(r.origin, r.direction, 60.0f, hit);
            Physics::OverlapSphere(s.points[(i + k) & (INPUTS - 1)], 30.0f, found);
        }
        // 37 shares no factor with 1,024, so the starting index goes through the whole table
        // before it repeats.
        i += 37;
    }
};

void BusyFrameUs(benchmark::State& state)
{
    BenchLevel& s = Level(CountsOf(state));
    BusyFrame frame;
    frame.Run(s);  // warm the buffers
    const uint64_t before = AllocationCounter::Count();
    for (auto _ : state)
        frame.Run(s);
    state.counters["allocs/frame"] =
        static_cast<double>(AllocationCounter::Count() - before) / static_cast<double>(state.iterations());
}

// One fixed step with the characters walking and a prop knocked each step: statics
// checked for movement, bodies stepped and written back.
void PhysicsStep(benchmark::State& state)
{
    BenchLevel& s = Level(CountsOf(state));
    Physics& physics = Physics::Of(s.world);
    s.Step(5);
    const uint64_t before = AllocationCounter::Count();
    for (auto _ : state) {
        s.Drive();
        physics.FixedStep(STEP);
    }
    state.counters["allocs/step"] =
        static_cast<double>(AllocationCounter::Count() - before) / static_cast<double>(state.iterations());
    // A snapshot after the last step, not an average. Each body awake adds 1, so the default level
    // shows at most 60.
    int awake = 0;
    for (const Walker& w : s.walkers)
        awake += !w.body->IsSleeping();
    for (const Rigidbody* p : s.props)
        awake += !p->IsSleeping();
    state.counters["awake"] = awake;
}

// The floor under PhysicsStep: the level's statics with nothing that moves.
void PhysicsStepIdle(benchmark::State& state)
{
    BenchLevel& s = Level(CountsOf(state));
    Physics& physics = Physics::Of(s.world);
    for (auto _ : state)
        physics.FixedStep(STEP);
    state.counters["synced"] = physics.SyncedLastStep();
}

// 1x, 10x and 100x of one count, the others at their defaults.
void Scaled(benchmark::internal::Benchmark* b, bool bullets)
{
    b->ArgNames({"statics", "characters", "bodies", "bullets"});
    const Counts d = DEFAULTS;
    for (int k : {1, 10, 100})
        b->Args({d.statics * k, d.characters, d.bodies, d.bullets});
    // Starts at 10, since 1x would repeat the default row from the loop above. Together the loops
    // register seven runs: three of statics, two of characters and two of the last count.
    for (int k : {10, 100})
        b->Args({d.statics, d.characters * k, d.bodies, d.bullets});
    // PhysicsStep fires no bullets, so it scales the bodies in this place, while BusyFrame scales
    // the bullets.
    for (int k : {10, 100})
        b->Args({d.statics, d.characters, bullets ? d.bodies : d.bodies * k, bullets ? d.bullets * k : d.bullets});
}

// Collects the timings so the pairs can be printed as ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // Times arrive in each benchmark's own unit. The query pairs set none and so stay in
        // nanoseconds; BusyFrame and the steps are stored in microseconds, and the ratio table
        // does not read them.
        for (const Run& r : runs)
            ns[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
};
}  // namespace

int main(int argc, char** argv)
{
    Log::SetMinLevel(LogLevel::Warning);
    // The process id gives two runs at the same time separate folders, which matters because each
    // deletes its own at the end.
    const auto data =
        std::filesystem::temp_directory_path() / ("streetpaint-bench-physics-" + std::to_string(getpid()));
    Paths::SetPersistentDataPath(data.string());
    benchmark::Initialize(&argc, argv);
    struct Pair
    {
        const char* label;
        std::string ours, raw;
    };
    std::vector<Pair> pairs;
    auto pair = [&](const char* label, auto ours, auto raw) {
        const std::string o = std::string("Ours/") + label, r = std::string("Raw/") + label;
        benchmark::RegisterBenchmark(o.c_str(), ours);
        benchmark::RegisterBenchmark(r.c_str(), raw);
        pairs.push_back({label, o, r});
    };
    pair(
        "Ray0.5m", [](benchmark::State& s) { OursRay(s, 0.5f); }, [](benchmark::State& s) { RawRay(s, 0.5f); });
    pair(
        "Ray60m", [](benchmark::State& s) { OursRay(s, 60.0f); }, [](benchmark::State& s) { RawRay(s, 60.0f); });
    pair(
        "Ray500m", [](benchmark::State& s) { OursRay(s, 500.0f); }, [](benchmark::State& s) { RawRay(s, 500.0f); });
    pair("RayAll200m", OursRayAll, RawRayAll);
    pair(
        "Overlap1m", [](benchmark::State& s) { OursOverlap(s, 1.0f); },
        [](benchmark::State& s) { RawOverlap(s, 1.0f); });
    pair(
        "Overlap300m", [](benchmark::State& s) { OursOverlap(s, 300.0f); },
        [](benchmark::State& s) { RawOverlap(s, 300.0f); });
    pair("PathPlan", OursPath, RawPath);
    Scaled(benchmark::RegisterBenchmark("BusyFrame", BusyFrameUs)->Unit(benchmark::kMicrosecond), true);
    Scaled(benchmark::RegisterBenchmark("PhysicsStep", PhysicsStep)->Unit(benchmark::kMicrosecond), false);
    benchmark::internal::Benchmark* idle =
        benchmark::RegisterBenchmark("PhysicsStepIdle", PhysicsStepIdle)->Unit(benchmark::kMicrosecond);
    idle->ArgNames({"statics", "characters", "bodies", "bullets"});
    for (int k : {1, 10, 100})
        idle->Args({DEFAULTS.statics * k, 0, 0, 0});
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-14s %12s %12s %8s\n", "query", "ours ns", "raw ns", "ratio");
    // With --benchmark_repetitions the medians are used.
    auto time = [&](const std::string& name) {
        const auto median = reporter.ns.find(name + "_median");
        if (median != reporter.ns.end())
            return median->second;
        // Gives -1 for a benchmark that a filter left out, and the loop below then prints no row
        // for its pair.
        const auto single = reporter.ns.find(name);
        return single != reporter.ns.end() ? single->second : -1.0;
    };
    // A ratio above 1 means our layer is the slower one: 300 ns against 200 ns prints 1.50.
    for (const Pair& p : pairs)
        if (time(p.ours) > 0.0 && time(p.raw) > 0.0)
            std::printf("%-14s %12.1f %12.1f %8.2f\n", p.label, time(p.ours), time(p.raw), time(p.ours) / time(p.raw));
    if (bakeCold.baked)
        std::printf("nav bake: cold %.1f ms (%d triangles, %d polygons), from cache %.1f ms\n", bakeCold.milliseconds,
                    bakeCold.triangles, bakeCold.polygons, bakeWarm.milliseconds);
    // The level is a global and would otherwise outlive main; this tears its world down while the
    // data folder still exists.
    level.reset();
    std::filesystem::remove_all(data);
    return 0;
}
