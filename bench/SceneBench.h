#pragma once
// A benchmark's world on one of the shipped scenes: every game type registered, only
// errors logged, the scene loaded. False, with the benchmark skipped, when it does not load.

#include <benchmark/benchmark.h>

#include <string>

#include "app/GameTypes.h"
#include "engine/core/Assets.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/core/Log.h"

inline bool LoadBenchScene(benchmark::State& state, HeadlessWorld& world, const char* scene)
{
    RegisterGameTypes();
#ifdef STREETPAINT_BENCH_ASSETS
    Assets::SetRoot(STREETPAINT_BENCH_ASSETS);
#endif
    Log::SetMinLevel(LogLevel::Error);
    PrepareWorld(world);
    if (world.LoadScene(scene).loaded)
        return true;
    // The benchmark library keeps the message's pointer, so its text must outlive the call.
    static std::string why;
    why = std::string(scene) + " did not load";
    state.SkipWithError(why.c_str());
    return false;
}
