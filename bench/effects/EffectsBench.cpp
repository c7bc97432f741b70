// Steady frames of the shooting effects and the notifications: the cost of a frame and
// its heap allocations (the aim is none once each surface's copy and each message exist).

#include <benchmark/benchmark.h>

#include "SteadyFrames.h"
#include "app/GameTypes.h"
#include "effects/EffectsManager.h"
#include "effects/Shaker.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/physics/PhysicsMaterial.h"
#include "hud/MainNotification.h"
#include "hud/NotificationManager.h"
#include "hud/SmallNotification.h"

namespace
{
constexpr int FRAMES = 600;

// The demo scene loaded and past its first frames; false (the benchmark skipped) if it
// did not load.
bool LoadDemo(benchmark::State& state, HeadlessWorld& world)
{
    RegisterGameTypes();
    Log::SetMinLevel(LogLevel::Error);
    if (!world.LoadScene("EffectsDemo").loaded) {
        state.SkipWithError("EffectsDemo did not load");
        return false;
    }
    world.Step(2);
    return true;
}

// Three impacts a frame on changing surfaces, with the camera shaking all the while.
void BM_ImpactsAndShake(benchmark::State& state)
{
    HeadlessWorld world;
    if (!LoadDemo(state, world))
        return;
    EffectsManager* effects = EffectsManager::Instance();
    Shaker* shaker = Shaker::Instance();
    const PhysicsMaterial* surfaces[] = {PhysicsMaterial::Find("Concrete"), PhysicsMaterial::Find("Metal"),
                                         PhysicsMaterial::Find("Wood"), PhysicsMaterial::Find("Dirt")};
    int shot = 0;
    auto frame = [&] {
        for (int i = 0; i < 3; ++i, ++shot)
            effects->PlayImpact(surfaces[shot % 4], {float(shot % 7), 0.0f, 2.0f}, {0, 1, 0}, Color::Magenta);
        shaker->StartShake();
        world.Step(1);
    };
    for (int i = 0; i < 10; ++i)
        frame();  // every surface's copy is made here
    MeasureSteadyFrames(state, FRAMES, frame);
}
BENCHMARK(BM_ImpactsAndShake)->Unit(benchmark::kMillisecond);

// Eight main and eight small messages gliding and ticking, and the drift line refreshed
// every frame with the same text; none of them ends while measured.
void BM_NotificationFrames(benchmark::State& state)
{
    HeadlessWorld world;
    if (!LoadDemo(state, world))
        return;
    NotificationManager* manager = NotificationManager::Instance();
    for (int i = 0; i < 8; ++i) {
        manager->ShowMainNotification("Enemy Down");
        manager->SmallNotifNormal("Ammo +30");
    }
    manager->SmallNotifNormalScaleable("Drift x2", true);
    // Nothing should end while measured: the lists' steady state.
    for (auto& h : manager->mainNotiffs)
        h->lifeTime = 1e9f;
    for (auto& h : manager->smaalNotif)
        h->lifeTime = 1e9f;
    world.Step(10);
    MeasureSteadyFrames(state, FRAMES, [&] {
        manager->SmallNotifNormalScaleable("Drift x2", true);
        world.Step(1);
    });
    state.counters["live_messages"] = double(manager->mainNotiffs.size() + manager->smaalNotif.size());
}
BENCHMARK(BM_NotificationFrames)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
