#pragma once
// The measured loop of a benchmark made of whole frames: each iteration runs the frame
// `framesPerIteration` times, every allocation among them is counted, and the counters
// allocs_per_frame and us_per_frame are set.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "AllocationCounter.h"

template <class Frame>
void MeasureSteadyFrames(benchmark::State& state, int framesPerIteration, Frame&& frame)
{
    uint64_t allocations = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const uint64_t before = AllocationCounter::Count();
        for (int i = 0; i < framesPerIteration; ++i)
            frame();
        allocations += AllocationCounter::Count() - before;
        frames += framesPerIteration;
    }
    state.counters["allocs_per_frame"] = double(allocations) / double(frames);
    state.counters["us_per_frame"] =
        benchmark::Counter(double(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
