// Steady frames of shooting: guns firing into the demo scene's wall, and bullets in flight
// sweeping open space. The cost of a frame and its heap allocations (the aim is none once
// the pool and the impact copies exist).

#include <benchmark/benchmark.h>

#include "SteadyFrames.h"
#include "app/GameTypes.h"
#include "engine/audio/AudioBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/physics/Physics.h"
#include "weapons/Projectile.h"
#include "weapons/ProjectileBulletPool.h"
#include "weapons/Weapon.h"

namespace
{
constexpr int FRAMES = 600;
constexpr int SHOOTABLE = -2049;  // every layer but the player's

bool Prepare(HeadlessWorld& world, benchmark::State& state)
{
    RegisterGameTypes();
    Audio::ForceSilent(true);
    Assets::SetRoot(STREETPAINT_BENCH_ASSETS);
    Log::SetMinLevel(LogLevel::Error);
    PrepareWorld(world);
    if (!world.LoadScene("WeaponDemo").loaded) {
        state.SkipWithError("WeaponDemo did not load");
        return false;
    }
    world.Step(2);
    return true;
}

Weapon* FindGun(World& world, const char* id)
{
    std::vector<Weapon*> guns;
    world.FindAll<Weapon>(guns);
    for (Weapon* w : guns)
        if (w->gunID == id)
            return w;
    return nullptr;
}

// The player's rifle firing at its rate through the screen centre, and an AI's rifle
// shooting every frame: bullets launch, fly, hit the wall, play the impact and return.
void BM_FiringAtTheWall(benchmark::State& state)
{
    HeadlessWorld world;
    if (!Prepare(world, state))
        return;
    Weapon* rifle = FindGun(world, "M4");
    Weapon* ai = FindGun(world, "G36");
    if (!rifle || !ai) {
        state.SkipWithError("the demo lacks its rifles");
        return;
    }
    // Sized for the busiest moment, as a level would be, so that growth stays out of the figure.
    ProjectileBulletPool::Instance()->AddShots(60, {}, {0, 0, 1});
    rifle->maxBullets = 1 << 30;
    rifle->bulletsLeft = 1 << 30;  // it reloads whenever its magazine runs dry, as a player's does
    auto frame = [&] {
        if (rifle->canFire) {
            rifle->PlayEffectsLocal(Color::Magenta);
            rifle->ShootProjectileBullet(Color::Magenta, SHOOTABLE);
        }
        ai->ShootProjectileBullet(Vector3{0.0f, 0.4f, 16.0f}, Color::Cyan);
        ai->HandleFiring();
        world.Step(1);
    };
    // Shots that miss the wall fly until their maximum range, 15 s at 40 m/s: by then the pool
    // and the impact copies have reached their size.
    for (int i = 0; i < 1200; ++i)
        frame();
    const int madeBefore = ProjectileBulletPool::Instance()->MadeCount();
    MeasureSteadyFrames(state, FRAMES, frame);
    state.counters["bullets_made"] = double(ProjectileBulletPool::Instance()->MadeCount());
    state.counters["made_while_measured"] = double(ProjectileBulletPool::Instance()->MadeCount() - madeBefore);
}
BENCHMARK(BM_FiringAtTheWall)->Unit(benchmark::kMillisecond);

// `range(0)` bullets always in flight across open space (fired away from the wall); each
// sweeps four chords a frame and is given back at its maximum range, then fired again.
void BM_BulletsInFlight(benchmark::State& state)
{
    HeadlessWorld world;
    if (!Prepare(world, state))
        return;
    Weapon* gun = FindGun(world, "G36");
    ProjectileBulletPool* pool = ProjectileBulletPool::Instance();
    if (!gun || !pool) {
        state.SkipWithError("the demo lacks its rifle or its pool");
        return;
    }
    gun->acuraccyAddition = 0.0f;
    const int wanted = int(state.range(0));
    int fired = 0;
    auto topUp = [&] {
        // Spread round a half circle facing away from the wall, each a little higher.
        while (pool->MadeCount() - pool->projectilePool.Count() < wanted) {
            const float angle = float(fired++ % 180) * Mathf::DEG2RAD;
            gun->ShootProjectileBullet(Vector3{std::cos(angle), 0.3f, -std::sin(angle)}, Color::Cyan);
        }
    };
    for (int i = 0; i < 200; ++i) {
        topUp();
        world.Step(1);
    }
    MeasureSteadyFrames(state, FRAMES, [&] {
        topUp();
        world.Step(1);
    });
    state.counters["bullets_made"] = double(pool->MadeCount());
}
BENCHMARK(BM_BulletsInFlight)->Arg(20)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
