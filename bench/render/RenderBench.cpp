// Headless render-side costs per frame: particle simulation and the viewer scene with
// its benchmark crowd (nothing is drawn; the state is kept the same as in a window).

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "Crowd.h"
#include "app/GameTypes.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderTypes.h"

namespace
{
double AllocationsPerFrame(HeadlessWorld& world)
{
    world.Step(10);
    const uint64_t before = AllocationCounter::Count();
    world.Step(100);
    return static_cast<double>(AllocationCounter::Count() - before) / 100.0;
}

// 200 particles alive in the steady state: 4 systems of 50 each.
void BM_Particles200(benchmark::State& state)
{
    Random::Seed(1);
    HeadlessWorld world(1.0f / 60.0f);
    for (int i = 0; i < 4; ++i) {
        GameObject& o = world.CreateObject("Effect");
        o.SetActive(false);
        ParticleSystem& ps = o.AddComponent<ParticleSystem>();
        ps.maxParticles = 50;
        ps.emissionRate = 100.0f;
        ps.startLifetime = 1.0f;
        ps.gravityModifier = 0.5f;
        o.SetActive(true);
    }
    world.Step(120);
    for (auto _ : state)
        world.Step(1);
    int alive = 0;
    std::vector<ParticleSystem*> systems;
    world.FindAll(systems);
    for (ParticleSystem* ps : systems)
        alive += ps->ParticleCount();
    state.counters["particles"] = alive;
    state.counters["allocs_per_frame"] = AllocationsPerFrame(world);
}
BENCHMARK(BM_Particles200);

// The viewer scene with 300 boxes and 10 walking figures, headless.
void BM_ViewerSceneHeadless(benchmark::State& state)
{
    RegisterGameTypes();  // the viewer scene holds UI, animation and audio parts too
    Log::SetMinLevel(LogLevel::Warning);
    HeadlessWorld world(1.0f / 60.0f);
    if (!world.LoadScene("Viewer").loaded) {
        state.SkipWithError("viewer scene missing");
        return;
    }
    AddCrowd(world, 300, 10);
    world.Step(30);
    for (auto _ : state)
        world.Step(1);
    state.counters["allocs_per_frame"] = AllocationsPerFrame(world);
}
BENCHMARK(BM_ViewerSceneHeadless);
}  // namespace

BENCHMARK_MAIN();
