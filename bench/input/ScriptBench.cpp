// Input scripts with many events due together (taps, holds, clicks and key taps, all on one
// frame, each leaving a release for the next): the cost should grow with the event count,
// not its square. Compare the 100k and 200k rows.

#include <string>

#include <benchmark/benchmark.h>

#include "engine/input/ScriptedInput.h"

namespace
{
std::string ManyTaps(int count)
{
    static const char* const NAMES[] = {"Jump", "Fire1", "Fire2", "Fire3"};
    std::string text = "{\"events\":[";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += ',';
        switch (i % 4) {
        case 0: text += std::string("{\"frame\":1,\"tap\":\"") + NAMES[i % 3] + "\"}"; break;
        case 1: text += std::string("{\"frame\":1,\"hold\":\"") + NAMES[(i + 1) % 4] + "\",\"frames\":1}"; break;
        case 2: text += "{\"frame\":1,\"click\":[640,360]}"; break;
        default: text += "{\"frame\":1,\"key\":\"R\"}"; break;
        }
    }
    return text + "]}";
}

// The frames alone: the events run on frame 1, their releases fall due on frame 2.
void BM_ScriptApply(benchmark::State& state)
{
    const std::string text = ManyTaps(static_cast<int>(state.range(0)));
    ScriptedInput script;
    for (auto _ : state) {
        state.PauseTiming();
        script.LoadText(text, "taps");
        state.ResumeTiming();
        for (uint64_t frame = 1; frame <= 3; ++frame)
            script.Apply(frame, 0.0);
        benchmark::DoNotOptimize(script.Finished());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScriptApply)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

// What the program pays for the script: reading and checking it, then the frames.
void BM_ScriptLoadAndRun(benchmark::State& state)
{
    const std::string text = ManyTaps(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ScriptedInput script;
        script.LoadText(text, "taps");
        for (uint64_t frame = 1; frame <= 3; ++frame)
            script.Apply(frame, 0.0);
        benchmark::DoNotOptimize(script.Finished());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScriptLoadAndRun)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
