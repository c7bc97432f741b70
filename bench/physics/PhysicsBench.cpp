// Our query layer against the same calls made straight to Bullet and Detour, in one
// run and one scene: 300 static boxes and 40 character capsules over 200 x 200 m on a
// ground slab. Prints each pair's ratio (ours / raw), the busy frame of a fire fight in
// microseconds, the navigation bake cold and from the cache, and the heap allocations
// made by a warm busy frame.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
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
constexpr int INPUTS = 1024;

struct Ray
{
    Vector3 origin, direction;
};

struct BenchScene
{
    HeadlessWorld world{1.0f / 50.0f};
    std::vector<Ray> rays;        // from chest height, level-ish directions
    std::vector<Vector3> points;  // on the ground, for paths and overlaps
    NavBakeReport cold, warm;

    BenchScene()
    {
        RegisterPhysicsTypes();
        RegisterNavTypes();
        const auto data =
            std::filesystem::temp_directory_path() / ("streetpaint-bench-physics-" + std::to_string(getpid()));
        Paths::SetPersistentDataPath(data.string());
        Random::Seed(7);
        auto place = [&](const char* name, Vector3 p) -> GameObject& {
            GameObject& o = world.CreateObject(name);
            o.SetPosition(p);
            o.SetActive(false);
            return o;
        };
        GameObject& ground = place("Ground", {0, -0.5f, 0});
        ground.AddComponent<BoxCollider>().size = {200, 1, 200};
        ground.SetActive(true);
        for (int i = 0; i < 300; ++i) {
            GameObject& o = place("Box", {Random::Range(-95.0f, 95.0f), 0, Random::Range(-95.0f, 95.0f)});
            auto& box = o.AddComponent<BoxCollider>();
            box.size = {Random::Range(1.0f, 6.0f), Random::Range(1.0f, 5.0f), Random::Range(1.0f, 6.0f)};
            o.SetPosition(o.Position() + Vector3{0, box.size.y * 0.5f, 0});
            o.SetRotation(Quaternion::Euler(0, Random::Range(0.0f, 90.0f), 0));
            o.SetActive(true);
        }
        for (int i = 0; i < 40; ++i) {
            GameObject& o = place("Character", {Random::Range(-90.0f, 90.0f), 0.05f, Random::Range(-90.0f, 90.0f)});
            o.SetLayer(8);
            o.AddComponent<Rigidbody>().freezeRotation = true;
            auto& capsule = o.AddComponent<CapsuleCollider>();
            capsule.center = {0, 1, 0};
            capsule.radius = 0.4f;
            o.SetActive(true);
        }
        world.Step(100);  // let the characters settle and the broadphase sort itself
        Physics::Get().SceneLoaded(world.ActiveScene());
        NavMesh& nav = NavMesh::Get();
        std::filesystem::remove_all(NavMesh::CacheFolder());
        cold = nav.Bake();
        warm = nav.Bake();
        for (int i = 0; i < INPUTS; ++i) {
            const Vector3 o{Random::Range(-95.0f, 95.0f), Random::Range(0.3f, 2.5f), Random::Range(-95.0f, 95.0f)};
            const float yaw = Random::Range(0.0f, 360.0f);
            rays.push_back({o, Quaternion::Euler(Random::Range(-5.0f, 5.0f), yaw, 0) * Vector3::Forward()});
            NavMeshHit hit;
            Vector3 p{Random::Range(-90.0f, 90.0f), 0, Random::Range(-90.0f, 90.0f)};
            if (NavMesh::SamplePosition(p, hit, 10.0f, NavMesh::ALL_AREAS))
                p = hit.position;
            points.push_back(p);
        }
    }
};

BenchScene& TheScene()
{
    static BenchScene scene;
    return scene;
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
    BenchScene& s = TheScene();
    size_t i = 0;
    int hits = 0;
    for (auto _ : state) {
        const Ray& r = s.rays[i++ & (INPUTS - 1)];
        RaycastHit hit;
        hits += Physics::Raycast(r.origin, r.direction, length, hit, Physics::ALL_LAYERS, QueryTriggers::Ignore);
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit%"] = 100.0 * hits / static_cast<double>(state.iterations());
}

void RawRay(benchmark::State& state, float length)
{
    BenchScene& s = TheScene();
    size_t i = 0;
    int hits = 0;
    for (auto _ : state) {
        const Ray& r = s.rays[i++ & (INPUTS - 1)];
        const btVector3 from = Bt(r.origin), to = Bt(r.origin + r.direction * length);
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        Raw().rayTest(from, to, cb);
        hits += cb.hasHit();
        benchmark::DoNotOptimize(cb.m_hitPointWorld);
    }
    state.counters["hit%"] = 100.0 * hits / static_cast<double>(state.iterations());
}

void OursRayAll(benchmark::State& state)
{
    BenchScene& s = TheScene();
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
    BenchScene& s = TheScene();
    size_t i = 0;
    for (auto _ : state) {
        const Ray& r = s.rays[i++ & (INPUTS - 1)];
        const btVector3 from = Bt(r.origin), to = Bt(r.origin + r.direction * 200.0f);
        btCollisionWorld::AllHitsRayResultCallback cb(from, to);
        Raw().rayTest(from, to, cb);
        benchmark::DoNotOptimize(cb.m_collisionObjects.size());
    }
}

void OursOverlap(benchmark::State& state)
{
    BenchScene& s = TheScene();
    std::vector<Collider*> found;
    found.reserve(512);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Physics::OverlapSphere(s.points[i++ & (INPUTS - 1)], 300.0f, found));
    }
    state.counters["found"] = static_cast<double>(found.size());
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

void RawOverlap(benchmark::State& state)
{
    BenchScene& s = TheScene();
    btSphereShape sphere(300.0f);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    RawCandidates candidates;
    candidates.list.reserve(512);
    btAlignedObjectArray<btCollisionObject*> found;
    found.reserve(512);
    size_t i = 0;
    for (auto _ : state) {
        const Vector3 c = s.points[i++ & (INPUTS - 1)];
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(c)));
        candidates.list.resize(0);
        found.resize(0);
        const btVector3 r(300.0f, 300.0f, 300.0f);
        Raw().getBroadphase()->aabbTest(Bt(c) - r, Bt(c) + r, candidates);
        for (int k = 0; k < candidates.list.size(); ++k) {
            RawTouch touch;
            Raw().contactPairTest(&probe, candidates.list[k], touch);
            if (touch.touching)
                found.push_back(candidates.list[k]);
        }
        benchmark::DoNotOptimize(found.size());
    }
    state.counters["found"] = static_cast<double>(found.size());
}

// The expensive form, for reference: a full contact test of a 300 m sphere against the world.
void RawContactTest(benchmark::State& state)
{
    BenchScene& s = TheScene();
    btSphereShape sphere(300.0f);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    size_t i = 0;
    for (auto _ : state) {
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(s.points[i++ & (INPUTS - 1)])));
        RawTouch touch;
        Raw().contactTest(&probe, touch);
        benchmark::DoNotOptimize(touch.touching);
    }
}

void OursPath(benchmark::State& state)
{
    BenchScene& s = TheScene();
    NavMeshPath path;
    path.corners.reserve(256);
    size_t i = 0, corners = 0;
    for (auto _ : state) {
        NavMesh::CalculatePath(s.points[i & (INPUTS - 1)], s.points[(i * 7 + 3) & (INPUTS - 1)], NavMesh::ALL_AREAS,
                               path);
        corners += path.corners.size();
        ++i;
    }
    state.counters["corners"] = static_cast<double>(corners) / static_cast<double>(state.iterations());
}

void RawPath(benchmark::State& state)
{
    BenchScene& s = TheScene();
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

// One frame of a fire fight: 200 bullets sweeping 4 short chords, 40 line-of-sight rays,
// 40 target searches and 20 path plans.
struct BusyFrame
{
    std::vector<Collider*> found;
    NavMeshPath path;
    size_t i = 0;
    BusyFrame()
    {
        found.reserve(512);
        path.corners.reserve(256);
    }
    void Run(BenchScene& s)
    {
        RaycastHit hit;
        for (int b = 0; b < 200; ++b) {
            const Ray& r = s.rays[(i + b) & (INPUTS - 1)];
            for (int k = 0; k < 4; ++k)
                Physics::Raycast(r.origin + r.direction * (0.5f * k), r.direction, 0.5f, hit, Physics::ALL_LAYERS,
                                 QueryTriggers::Ignore);
        }
        for (int k = 0; k < 40; ++k) {
            const Ray& r = s.rays[(i + 300 + k) & (INPUTS - 1)];
            Physics::Raycast(r.origin, r.direction, 60.0f, hit);
        }
        for (int k = 0; k < 40; ++k)
            Physics::OverlapSphere(s.points[(i + k) & (INPUTS - 1)], 300.0f, found);
        for (int k = 0; k < 20; ++k)
            NavMesh::CalculatePath(s.points[(i + k) & (INPUTS - 1)], s.points[(i + 500 + 13 * k) & (INPUTS - 1)],
                                   NavMesh::ALL_AREAS, path);
        i += 37;
    }
};

void BusyFrameUs(benchmark::State& state)
{
    BenchScene& s = TheScene();
    BusyFrame frame;
    frame.Run(s);  // warm the buffers
    const uint64_t before = AllocationCounter::Count();
    for (auto _ : state)
        frame.Run(s);
    state.counters["allocs/frame"] =
        static_cast<double>(AllocationCounter::Count() - before) / static_cast<double>(state.iterations());
}

// One fixed step of the scene: statics checked for movement, bodies stepped and written back.
void PhysicsStep(benchmark::State& state)
{
    TheScene();
    Physics& physics = Physics::Get();
    physics.FixedStep(0.02f);
    const uint64_t before = AllocationCounter::Count();
    for (auto _ : state)
        physics.FixedStep(0.02f);
    state.counters["allocs/step"] =
        static_cast<double>(AllocationCounter::Count() - before) / static_cast<double>(state.iterations());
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
        for (const Run& r : runs)
            ns[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
};
}  // namespace

int main(int argc, char** argv)
{
    Log::SetMinLevel(LogLevel::Warning);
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
    pair("Overlap300m", OursOverlap, RawOverlap);
    pair("PathPlan", OursPath, RawPath);
    benchmark::RegisterBenchmark("Raw/Overlap300mContactTest", RawContactTest);
    benchmark::RegisterBenchmark("BusyFrame", BusyFrameUs)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("PhysicsStep", PhysicsStep)->Unit(benchmark::kMicrosecond);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    BenchScene& s = TheScene();
    std::printf("\n%-14s %12s %12s %8s\n", "query", "ours ns", "raw ns", "ratio");
    // With --benchmark_repetitions the medians are used.
    auto time = [&](const std::string& name) {
        const auto median = reporter.ns.find(name + "_median");
        if (median != reporter.ns.end())
            return median->second;
        const auto single = reporter.ns.find(name);
        return single != reporter.ns.end() ? single->second : -1.0;
    };
    for (const Pair& p : pairs)
        if (time(p.ours) > 0.0 && time(p.raw) > 0.0)
            std::printf("%-14s %12.1f %12.1f %8.2f\n", p.label, time(p.ours), time(p.raw), time(p.ours) / time(p.raw));
    if (time("BusyFrame") > 0.0)
        std::printf("busy frame: %.1f us\n", time("BusyFrame"));
    if (time("PhysicsStep") > 0.0)
        std::printf("physics step: %.1f us\n", time("PhysicsStep"));
    std::printf("nav bake: cold %.1f ms (%d triangles, %d polygons), from cache %.1f ms\n", s.cold.milliseconds,
                s.cold.triangles, s.cold.polygons, s.warm.milliseconds);
    std::filesystem::remove_all(Paths::PersistentDataPath());
    return 0;
}
