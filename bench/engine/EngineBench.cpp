// Per-frame costs of the engine core: hook dispatch, messages, delayed calls, routines,
// and the heap allocations of steady frames (the aim is none).

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"

namespace
{
inline const MessageId MSG_ON_HIT{"OnHit"};
inline const MessageId MSG_TICK{"Tick"};
inline const MessageId MSG_UNHEARD{"OnMiss"};  // no component receives it

struct Hit
{
    float damage = 1.0f;
};

class Ticker : public Component
{
public:
    float total = 0.0f;
    int ticks = 0;
    void Tick() { ++ticks; }
    void OnHit(const Hit& h) { total += h.damage; }

protected:
    void Update(float dt) override { total += dt; }
};

class Quiet : public Component
{
public:
    int hits = 0;
    void OnHit() { ++hits; }
};

class Waiter : public Component
{
public:
    int loops = 0;
    Routine Loop()
    {
        for (;;) {
            co_await Wait::Seconds(0.05f);
            ++loops;
        }
    }
};

void Register()
{
    RegisterComponent<Ticker>("Ticker").Receiver(MSG_TICK, &Ticker::Tick).Receiver(MSG_ON_HIT, &Ticker::OnHit);
    RegisterComponent<Quiet>("Quiet").Receiver(MSG_ON_HIT, &Quiet::OnHit);
    RegisterComponent<Waiter>("Waiter");
}

// Runs `frames` steady frames and reports heap allocations per frame.
void CountSteadyAllocations(benchmark::State& state, HeadlessWorld& world)
{
    world.Step(10);
    const uint64_t before = AllocationCounter::Count();
    world.Step(100);
    state.counters["allocs_per_frame"] = double(AllocationCounter::Count() - before) / 100.0;
}

void BM_UpdateDispatch(benchmark::State& state)
{
    Register();
    Log::SetMinLevel(LogLevel::Warning);
    const int count = int(state.range(0));
    HeadlessWorld world(1.0f / 60.0f);
    for (int i = 0; i < count; ++i)
        world.Spawn<Ticker>("ticker");
    world.Time().fixedDeltaTime = 1000.0f;  // keep fixed steps out of the figure
    for (auto _ : state)
        world.Frame(1.0f / 60.0f);
    state.counters["ns_per_call"] = benchmark::Counter(double(state.iterations()) * count,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    CountSteadyAllocations(state, world);
}
BENCHMARK(BM_UpdateDispatch)->Arg(10000)->Unit(benchmark::kMicrosecond);

// An object of eight components, four of which receive MSG_ON_HIT: sends `message` to it.
void SendToEightComponents(benchmark::State& state, const MessageId& message)
{
    Register();
    HeadlessWorld world;
    GameObject& target = world.CreateObject("target");
    for (int i = 0; i < 4; ++i) {
        target.AddComponent<Ticker>();
        target.AddComponent<Quiet>();
    }
    const Hit hit;
    for (auto _ : state)
        target.SendMessage(message, hit);
    const uint64_t before = AllocationCounter::Count();
    for (int i = 0; i < 1000; ++i)
        target.SendMessage(message, hit);
    state.counters["allocs_per_send"] = double(AllocationCounter::Count() - before) / 1000.0;
}

void BM_SendMessageToEightComponents(benchmark::State& state)
{
    SendToEightComponents(state, MSG_ON_HIT);
}
BENCHMARK(BM_SendMessageToEightComponents);

// A message none of the components receives: after the first send has been reported,
// each one only checks that it was.
void BM_SendMessageNobodyReceives(benchmark::State& state)
{
    SendToEightComponents(state, MSG_UNHEARD);
}
BENCHMARK(BM_SendMessageNobodyReceives);

// A frame with 1,000 delayed calls pending; `fire` of them come due each frame.
void BM_PendingDelayedCalls(benchmark::State& state)
{
    Register();
    HeadlessWorld world(1.0f / 60.0f);
    world.Time().fixedDeltaTime = 1000.0f;
    std::vector<Ticker*> tickers;
    for (int i = 0; i < 1000; ++i) {
        GameObject& o = world.CreateObject("caller");
        Ticker& t = o.AddComponent<Ticker>();
        o.SetActive(false);  // keeps Update out of the figure; calls run while inactive
        tickers.push_back(&t);
    }
    const bool repeating = state.range(0) != 0;
    for (int i = 0; i < 1000; ++i) {
        if (repeating)
            tickers[i]->CallRepeating(MSG_TICK, 0.001f * float(i), 1.0f);  // about 16 due per frame
        else
            tickers[i]->CallLater(MSG_TICK, 3600.0f);
    }
    for (auto _ : state)
        world.Frame(1.0f / 60.0f);
    state.SetLabel(repeating ? "1000 repeating every second" : "1000 waiting an hour");
    CountSteadyAllocations(state, world);
}
BENCHMARK(BM_PendingDelayedCalls)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_WaitingRoutines(benchmark::State& state)
{
    Register();
    HeadlessWorld world(1.0f / 60.0f);
    world.Time().fixedDeltaTime = 1000.0f;
    for (int i = 0; i < 1000; ++i) {
        Waiter& w = world.Spawn<Waiter>();
        w.StartRoutine(w.Loop());
    }
    for (auto _ : state)
        world.Frame(1.0f / 60.0f);
    CountSteadyAllocations(state, world);
}
BENCHMARK(BM_WaitingRoutines)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
