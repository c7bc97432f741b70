// Hunting AI characters, headless: two teams of gangsters (motor, input bridge, health,
// brain, shooting and a rifle each) on a floor with crates, the navigation mesh baked from
// it, walking their paths and shooting at each other through a bullet pool sized for the
// fight. It measures the cost of a steady frame and its heap allocations, and the worst
// frame: the one where every character's once-a-second target search and every brain's
// replanning land together.
//
//   bench_ai [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "AllocationCounter.h"
#include "SteadyFrames.h"
#include "ai/AIShooting.h"
#include "ai/CharacterAI.h"
#include "app/GameTypes.h"
#include "characters/Actor.h"
#include "characters/CharacterHealth.h"
#include "characters/CharacterMotor.h"
#include "characters/InputHandler.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "weapons/ProjectileBulletPool.h"
#include "weapons/Weapon.h"

namespace
{
constexpr float DT = 1.0f / 60.0f;
constexpr int CHARACTERS = 40;
constexpr int BULLETS = 200;

struct Scene
{
    HeadlessWorld world{DT};
    std::vector<CharacterAI*> brains;
    std::string data;

    Scene()
    {
        Audio::ForceSilent(true);
        RegisterGameTypes();
        Assets::SetRoot(STREETPAINT_BENCH_ASSETS);
        data = (std::filesystem::temp_directory_path() / ("streetpaint-bench-ai-" + std::to_string(getpid()))).string();
        Paths::SetPersistentDataPath(data);
        PrepareWorld(world);
        Box("Floor", {0, -0.5f, 0}, {80, 1, 80});
        for (int i = 0; i < 12; ++i)
            Box("Crate", {float(i % 4) * 12.0f - 18.0f, 1.0f, float(i / 4) * 12.0f - 12.0f}, {2, 2, 2});
        ProjectileBulletPool& pool = world.Spawn<ProjectileBulletPool>("Bullet Pool");
        world.Step(1);
        pool.AddShots(BULLETS, {}, {0, 0, 1});
        for (int i = 0; i < CHARACTERS; ++i) {
            const int team = i % 2;
            const float x = float(i / 2) * 3.0f - 30.0f;
            brains.push_back(&Fighter({x, 0, team ? 20.0f : -20.0f}, team));
        }
        NavMesh::Get().Bake();
        world.Step(600);  // past the first searches, plans and the pool's growth
    }
    ~Scene() { std::filesystem::remove_all(data); }

    void Box(const char* name, Vector3 at, Vector3 size)
    {
        GameObject& o = world.CreateObject(name);
        o.SetActive(false);
        o.SetLayer(9);
        o.SetPosition(at);
        o.AddComponent<BoxCollider>().size = size;
        o.SetActive(true);
    }

    CharacterAI& Fighter(Vector3 at, int team)
    {
        GameObject& o = world.CreateObject("Gangster");
        o.SetActive(false);
        o.SetLayer(8);
        o.SetPosition(at);
        o.AddComponent<Rigidbody>().freezeRotation = true;
        CapsuleCollider& capsule = o.AddComponent<CapsuleCollider>();
        capsule.center = {0, 0.9f, 0};
        capsule.height = 1.8f;
        capsule.radius = 0.35f;
        o.AddComponent<Actor>().actorID = team;
        o.AddComponent<CharacterHealth>().startingHealth = 1e9f;
        CharacterMotor& motor = o.AddComponent<CharacterMotor>();
        motor.stats = {2.0f, 8.0f, 1.0f};
        motor.states.isActive = true;
        motor.groundLayer = 1 << 9;
        motor.groundOffset = 0.5f;
        motor.groundCheckDistance = 0.7f;
        CharacterAI& brain = o.AddComponent<CharacterAI>();
        AIShooting& shooting = o.AddComponent<AIShooting>();
        shooting.weaponDamage = 1.0f;
        shooting.sightHeight = 1.4f;
        shooting.paintData.colors = {Color(0.6f, 0.3f, 1.0f, 1.0f), Color(0.5f, 0.2f, 0.9f, 1.0f)};
        GameObject& gun = world.CreateObject("Rifle", &o);
        gun.SetLocalPosition({0.28f, 1.25f, 0.35f});
        GameObject& muzzle = world.CreateObject("Muzzle", &gun);
        muzzle.SetLocalPosition({0, 0, 0.5f});
        ParticleSystem& flash = muzzle.AddComponent<ParticleSystem>();
        flash.playOnAwake = false;
        Weapon& rifle = gun.AddComponent<Weapon>();
        rifle.muzzleFlash = &flash;
        rifle.fireRate = 0.8f;
        rifle.acuraccyAddition = 1.0f;
        o.AddComponent<InputHandler>();
        o.SetActive(true);
        return brain;
    }
};

void BM_HuntingAIs(benchmark::State& state)
{
    Scene scene;
    MeasureSteadyFrames(state, 60, [&] { scene.world.Step(1); });
}
BENCHMARK(BM_HuntingAIs)->Unit(benchmark::kMillisecond);

// The worst frame: every motor searches for its nearest opponent afresh (its target
// dropped first, so the whole overlap search runs) and every brain's travel timer is at its
// limit, so all of them plan in the same frame. Timed as one frame, searches included.
void BM_WorstFrameAllPlanAndSearch(benchmark::State& state)
{
    Scene scene;
    double worst = 0.0, sum = 0.0;
    uint64_t allocations = 0;
    int rounds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.world.Step(30);
        state.ResumeTiming();
        const uint64_t before = AllocationCounter::Count();
        const auto t0 = std::chrono::steady_clock::now();
        for (CharacterAI* brain : scene.brains) {
            CharacterMotor* motor = brain->states.Get();
            motor->targetActor.Reset();
            motor->LookForTarget();
            brain->moveTimer = CharacterAI::MAX_TRAVEL_TIME;
        }
        scene.world.Step(1);
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        allocations += AllocationCounter::Count() - before;
        worst = std::max(worst, us);
        sum += us;
        ++rounds;
    }
    state.counters["worst_us"] = worst;
    state.counters["mean_us"] = sum / std::max(1, rounds);
    state.counters["allocs_per_frame"] = double(allocations) / std::max(1, rounds);
}
BENCHMARK(BM_WorstFrameAllPlanAndSearch)->Unit(benchmark::kMillisecond)->Iterations(20);
}  // namespace

BENCHMARK_MAIN();
