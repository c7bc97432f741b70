// Steady frames of a mission under its level HUD: the cost of the countdown step and its
// heap allocations (the aim is none), with the text changing every second, the timer's
// pulse playing and the mix blended to the low-time snapshot every frame.

#include <benchmark/benchmark.h>

#include "SceneBench.h"
#include "SteadyFrames.h"
#include "app/GameTypes.h"
#include "core/GameManager.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "hud/LevelCanvas.h"

namespace
{
constexpr int FRAMES = 600;

void BM_MissionCountdownFrames(benchmark::State& state)
{
    HeadlessWorld world;
    if (!LoadBenchScene(state, world, "MissionDemo"))
        return;
    world.Step(120);  // past the intro: the countdown and its HUD are up
    GameManager* mission = GameManager::Instance();
    if (!mission || !LevelCanvas::Canvas() || !mission->onTimer) {
        state.SkipWithError("MissionDemo lacks its mission controller, level HUD or countdown");
        return;
    }
    // Long enough never to run out, and below the low-time mark so the pulse plays.
    mission->StartTimer(50.0f);
    int frameNumber = 0;
    auto frame = [&] {
        if (++frameNumber % 2400 == 0)
            mission->StartTimer(50.0f);
        world.Step(1);
    };
    for (int i = 0; i < 120; ++i)
        frame();
    MeasureSteadyFrames(state, FRAMES, frame);
}
BENCHMARK(BM_MissionCountdownFrames)->Unit(benchmark::kMillisecond);

// The intro's frames and those of a match without a countdown: "No TIme" every frame.
void BM_MissionUntimedFrames(benchmark::State& state)
{
    HeadlessWorld world;
    if (!LoadBenchScene(state, world, "MissionDemo"))
        return;
    world.Step(120);
    GameManager* mission = GameManager::Instance();
    if (!mission) {
        state.SkipWithError("MissionDemo lacks its mission controller");
        return;
    }
    mission->StopTimer();
    auto frame = [&] { world.Step(1); };
    for (int i = 0; i < 120; ++i)
        frame();
    MeasureSteadyFrames(state, FRAMES, frame);
}
BENCHMARK(BM_MissionUntimedFrames)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
