// Cost of starting sounds in steady play: voices, the record of started sounds and its
// debug line, with the heap allocations per frame (the aim is none).

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"

namespace
{
constexpr float DT = 1.0f / 60.0f;
constexpr int SOURCES = 16;

// Takes the debug lines without writing them anywhere: what formatting costs, not the terminal.
class DropSink : public LogSink
{
public:
    void Write(LogLevel, const char*) override { ++lines; }
    uint64_t lines = 0;
};

// A firefight: each frame every source fires a one-shot and one impact sounds at a point.
struct Firefight
{
    explicit Firefight(HeadlessWorld& world)
    {
        RegisterAudioTypes();
        world.Spawn<AudioListener>("Camera");
        shot = AudioClip::Create("bench_shot", 1, 22050, std::vector<int16_t>(2205));
        impact = AudioClip::Create("bench_impact", 1, 22050, std::vector<int16_t>(1102));
        for (int i = 0; i < SOURCES; ++i) {
            AudioSource& s = world.Spawn<AudioSource>("Gunner");
            s.playOnAwake = false;
            s.spatialBlend = 1.0f;
            s.Owner().SetPosition({float(i), 0.0f, 5.0f});
            sources.push_back(&s);
        }
    }

    void Frame(HeadlessWorld& world)
    {
        for (AudioSource* s : sources)
            s->PlayOneShot(shot);
        AudioSource::PlayClipAtPoint(impact, {0.0f, 0.0f, 3.0f}, 0.7f);
        world.Frame(DT);
    }

    AudioClip* shot = nullptr;
    AudioClip* impact = nullptr;
    std::vector<AudioSource*> sources;
};

// Arg 0: debug lines dropped before formatting; 1: formatted into a sink that keeps nothing.
void BM_StartSoundsEachFrame(benchmark::State& state)
{
    Audio::ForceSilent(true);
    const bool logged = state.range(0) != 0;
    Log::SetMinLevel(logged ? LogLevel::Debug : LogLevel::Warning);
    DropSink sink;
    if (logged)
        Log::SetSink(&sink);
    HeadlessWorld world(DT);
    Firefight fight(world);
    for (int i = 0; i < 10; ++i)
        fight.Frame(world);
    for (auto _ : state)
        fight.Frame(world);
    state.counters["ns_per_sound"] = benchmark::Counter(double(state.iterations()) * (SOURCES + 1),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    const uint64_t before = AllocationCounter::Count();
    for (int i = 0; i < 100; ++i)
        fight.Frame(world);
    state.counters["allocs_per_frame"] = double(AllocationCounter::Count() - before) / 100.0;
    state.counters["recorded"] = double(world.System<AudioSystem>().PlayedCount());
    Log::SetSink(nullptr);
}
BENCHMARK(BM_StartSoundsEachFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
