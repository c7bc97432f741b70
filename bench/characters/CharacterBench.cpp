// Per-frame cost and heap allocations of 24 characters on a ground (motor, input bridge,
// health, flash and animator each): in two teams that have found their targets, in one
// team whose every member searches once a second and finds no one, and with a hit and
// its damage number every frame.

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "app/GameTypes.h"
#include "characters/Actor.h"
#include "characters/CharacterEffects.h"
#include "characters/CharacterHealth.h"
#include "characters/CharacterMotor.h"
#include "characters/Hit.h"
#include "characters/InputHandler.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/HumanoidFigure.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "hud/PopupTextPool.h"

namespace
{
// Fills the spawn grid of 6 columns by 4 rows exactly, and splits evenly into 12 a side when there
// are two teams.
constexpr int CHARACTERS = 24;
constexpr float DT = 1.0f / 60.0f;

struct Scene
{
    // Built before the constructor's body runs, which fills it. One step is one 60 Hz frame.
    HeadlessWorld world{DT};
    CharacterHealth* victim = nullptr;

    // With twoTeams false every character gets actorID 0, so no one has an enemy to find and the
    // searches go on for the whole run.
    explicit Scene(bool twoTeams)
    {
        Audio::ForceSilent(true);
        RegisterGameTypes();
        Assets::SetRoot(STREETPAINT_BENCH_ASSETS);
        PrepareWorld(world);
        GameObject& cam = world.CreateObject("Main Camera");
        cam.SetTag("MainCamera");
        cam.SetPosition({6, 6, -12});
        cam.SetRotation(Quaternion::Euler(20, 0, 0));
        cam.AddComponent<Camera>();
        GameObject& ground = world.CreateObject("Ground");
        // Kept inactive while its layer, place and size are set, so it comes alive complete; the
        // popups and characters below follow the same order.
        ground.SetActive(false);
        ground.SetLayer(9);
        // The box is 1 high and centred at -0.5, so its top lies at y = 0, the height the
        // characters are placed at.
        ground.SetPosition({0, -0.5f, 0});
        ground.AddComponent<BoxCollider>().size = {80, 1, 80};
        ground.SetActive(true);
        GameObject& popups = world.CreateObject("Popups");
        popups.SetActive(false);
        popups.AddComponent<Canvas>();
        popups.AddComponent<PopupTextPool>();
        popups.SetActive(true);
        for (int i = 0; i < CHARACTERS; ++i) {
            GameObject& o = world.CreateObject("Character");
            o.SetActive(false);
            o.SetLayer(8);
            // Row by row, 2.5 apart: i = 8 is column 2, row 1, at (5, 0, 2.5). With a capsule
            // radius of 0.35, neighbours start 1.8 clear of each other.
            o.SetPosition({float(i % 6) * 2.5f, 0.0f, float(i / 6) * 2.5f});
            o.AddComponent<HumanoidFigure>();
            o.AddComponent<Animator>().controller = "Humanoid";
            Rigidbody& body = o.AddComponent<Rigidbody>();
            body.freezeRotation = true;
            CapsuleCollider& capsule = o.AddComponent<CapsuleCollider>();
            // Half of the 1.8 height, which puts the capsule's lower end at the object's origin,
            // on the ground.
            capsule.center = {0, 0.9f, 0};
            capsule.height = 1.8f;
            capsule.radius = 0.35f;
            o.AddComponent<Actor>().actorID = twoTeams ? i % 2 : 0;
            CharacterHealth& health = o.AddComponent<CharacterHealth>();
            // Far beyond what the hits add up to: 1,320 frames at 12.7 each come to about 16,800.
            health.startingHealth = 1e9f;
            o.AddComponent<CharacterEffects>();
            CharacterMotor& motor = o.AddComponent<CharacterMotor>();
            motor.stats = {2.0f, 8.0f, 1.0f};
            motor.states.isActive = true;
            // A bit mask, not a layer number: it must name the layer given to the ground above, 9.
            motor.groundLayer = 1 << 9;
            motor.groundOffset = 0.5f;
            motor.groundCheckDistance = 0.7f;
            o.AddComponent<InputHandler>();
            o.SetActive(true);
            if (CharacterEffects* fx = o.GetComponent<CharacterEffects>())
                if (SkinnedMeshRenderer* part = o.FindInChildren<SkinnedMeshRenderer>())
                    fx->bodyMesh.emplace_back(part);
            // The first character takes every hit, so the work of a hit stays on one target
            // throughout.
            if (!victim)
                victim = &health;
        }
        // 600 steps at 1/60 s are 10 s of play, about ten rounds of once-a-second searches.
        world.Step(600);  // past every first-time set-up and the first searches
    }

    void Frame(bool hit)
    {
        // The hit lands before the step, so its consequences are part of the same measured frame.
        if (hit) {
            bool killed = false;
            victim->TakeDamage(Hit(Vector3::Forward(), {0, 1, 0}, 0, 12.7f, 0, 0, Color::Red), killed);
        }
        world.Step(1);
    }
};

// The scene is built ahead of the loop, so set-up and settling stay out of the timing; one
// iteration is one frame. Each call starts from a fresh scene.
void Run(benchmark::State& state, bool twoTeams, bool hits)
{
    Scene scene(twoTeams);
    for (auto _ : state)
        scene.Frame(hits);
}

void BM_CharactersWithTargets(benchmark::State& state)
{
    Run(state, true, false);
}
BENCHMARK(BM_CharactersWithTargets)->Unit(benchmark::kMicrosecond);

void BM_CharactersSearchingEverySecond(benchmark::State& state)
{
    Run(state, false, false);
}
BENCHMARK(BM_CharactersSearchingEverySecond)->Unit(benchmark::kMicrosecond);

// Heap allocations per steady frame, by operator new (ours) and in all (Bullet's mallocs too).
void Allocations(benchmark::State& state, bool twoTeams, bool hits)
{
    Scene scene(twoTeams);
    // The popup pool grows to the texts on screen at once (one a frame for a second) first.
    for (int i = 0; i < 120; ++i)
        scene.Frame(hits);
    constexpr int FRAMES = 1200;  // 20 s: twenty rounds of target searches
    // Declared outside the loop because the counters are written after it ends.
    double perFrame = 0.0, newPerFrame = 0.0;
    for (auto _ : state) {
        // Both counts are read right before the frames and again right after, so the warm-up above
        // is left out.
        const uint64_t before = AllocationCounter::Count();
        const uint64_t newBefore = AllocationCounter::NewCount();
        for (int i = 0; i < FRAMES; ++i)
            scene.Frame(hits);
        // An average, so rare allocations show as fractions: one per character per second would be
        // 24 x 20 = 480 over 1,200 frames, or 0.4.
        perFrame = double(AllocationCounter::Count() - before) / FRAMES;
        newPerFrame = double(AllocationCounter::NewCount() - newBefore) / FRAMES;
    }
    state.counters["allocations_per_frame"] = perFrame;
    state.counters["new_per_frame"] = newPerFrame;
}

void BM_SteadyAllocationsWithTargets(benchmark::State& state)
{
    Allocations(state, true, false);
}
// One iteration already runs all 1,200 frames, so the count is pinned to 1; the time shown is for
// the whole batch, not for a frame.
BENCHMARK(BM_SteadyAllocationsWithTargets)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SteadyAllocationsSearching(benchmark::State& state)
{
    Allocations(state, false, false);
}
BENCHMARK(BM_SteadyAllocationsSearching)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SteadyAllocationsWithAHitEachFrame(benchmark::State& state)
{
    // Two teams as in the first case, so the difference between their counters is what the hit and
    // its number add.
    Allocations(state, true, true);
}
BENCHMARK(BM_SteadyAllocationsWithAHitEachFrame)->Unit(benchmark::kMillisecond)->Iterations(1);
}  // namespace

BENCHMARK_MAIN();
