// The input recorder on a played frame: keys, a pointer button, pointer motion and a named
// axis change every frame, so each Capture writes lines. Steady frames allocate nothing
// ("allocs/frame" should read 0).

#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "engine/input/Input.h"
#include "engine/input/InputRecorder.h"

namespace
{
void BM_RecorderCapture(benchmark::State& state)
{
    Input::Feed::Reset();
    InputBindings::LoadDefaults();
    const std::string path = std::string(P_tmpdir) + "/streetpaint-recorder-bench.json";
    InputRecorder recorder;
    if (!recorder.Open(path)) {
        state.SkipWithError("cannot write the recording");
        return;
    }
    uint64_t frame = 0;
    auto play = [&] {
        ++frame;
        const bool odd = frame % 2;
        Input::Feed::SetKey(KeyCode::W, odd);
        Input::Feed::SetMouseButton(0, !odd);
        Input::Feed::SetMousePosition({float(frame % 1280), 360.0f});
        Input::Feed::AddMouseDelta({1.5f, -0.5f});
        Input::Feed::SetAxis("Horizontal", odd ? 0.25f : -0.75f);
        recorder.Capture(frame, 1.0f / 60.0f);
        Input::Feed::EndFrame(1.0f / 60.0f);
    };
    for (int i = 0; i < 60; ++i)
        play();  // warm: the file's buffer
    const uint64_t before = AllocationCounter::Count();
    for (auto _ : state)
        play();
    state.counters["allocs/frame"] =
        benchmark::Counter(double(AllocationCounter::Count() - before) / double(state.iterations()));
    recorder.Close();
    std::remove(path.c_str());
    Input::Feed::Reset();
}
BENCHMARK(BM_RecorderCapture);
}  // namespace
