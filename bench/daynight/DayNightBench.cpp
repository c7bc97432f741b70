// Steady frames of the day and night cycle in its demo scene: the cost of a frame and its
// heap allocations (the aim is none, with the clock text changing every frame).

#include <benchmark/benchmark.h>

#include "SceneBench.h"
#include "SteadyFrames.h"
#include "app/GameTypes.h"
#include "effects/DayNightCycle.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"

namespace
{
constexpr int FRAMES = 600;

// The demo after a whole day: the lamps have been on once, so the render lists have room for them.
bool LoadDayPlayed(benchmark::State& state, HeadlessWorld& world)
{
    if (!LoadBenchScene(state, world, "DayNightDemo"))
        return false;
    world.Step(3600);
    return true;
}

// A day a minute: 24 clock minutes a frame, so the text changes every frame and the probe
// and the street lamps are refreshed every 42 frames; 600 frames pass dusk and midnight.
void BM_DayNightFrames(benchmark::State& state)
{
    HeadlessWorld world;
    if (!LoadDayPlayed(state, world))
        return;
    MeasureSteadyFrames(state, FRAMES, [&] { world.Step(1); });
}
BENCHMARK(BM_DayNightFrames)->Unit(benchmark::kMillisecond);

// The cycle alone, its clock step called directly: what it adds to a frame.
void BM_ChangeTime(benchmark::State& state)
{
    HeadlessWorld world;
    if (!LoadDayPlayed(state, world))
        return;
    DayNightCycle* cycle = world.FindFirst<DayNightCycle>();
    MeasureSteadyFrames(state, FRAMES, [&] { cycle->ChangeTime(); });
}
BENCHMARK(BM_ChangeTime);
}  // namespace

BENCHMARK_MAIN();
