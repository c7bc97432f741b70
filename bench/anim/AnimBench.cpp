// Per-frame cost of 40 humanoid animation controllers on 40 figures (headless), with
// damped locomotion input, fire and reload triggers, an aiming layer and a look-at pass,
// plus 40 placed sounds under a mixer blend; and the heap allocations of steady frames.

#include <cmath>
#include <cstdio>

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "engine/anim/AnimMessages.h"
#include "engine/anim/AnimTypes.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"

namespace
{
// Measures frame time and heap allocations for forty animated figures, each with an Animator, a
// Driver and a looping sound. The Scene constructor registers the types, builds the figures and
// runs warm-up frames; the benchmarks then call Scene::Frame, which asks for a mixer snapshot and
// steps the world once. Within a step, each Driver sets its Animator's parameters and answers the
// IK message with a look-at target.
constexpr int FIGURES = 40;
constexpr float DT = 1.0f / 60.0f;

// Hashed once at start-up, so the measured frames pass integers instead of hashing names.
const int H_HORIZONTAL = Animator::StringToHash("Horizontal");
const int H_VERTICAL = Animator::StringToHash("Vertical");
const int H_FIRE = Animator::StringToHash("fire");
const int H_RELOAD = Animator::StringToHash("reload");
const int H_AIMING = Animator::StringToHash("aiming");

// Drives one figure the way the character motor and the AI do.
class Driver : public Component
{
public:
    // Not owned. Scene sets it right after adding the component, and it must be set before the
    // first step because Update uses it unchecked.
    Animator* animator = nullptr;
    // Seconds; Scene starts each figure 0.37 further on, so that they do not all move in step.
    float phase = 0.0f;
    int frame = 0;
    Vector3 lookAt;

    // Called through the receiver that Scene registers for the IK message, not directly.
    void OnAnimatorIK(int)
    {
        animator->SetLookAtPosition(lookAt);
        animator->SetLookAtWeight(1.0f, 1.0f);
    }

protected:
    void Update(float dt) override
    {
        phase += dt;
        ++frame;
        animator->SetFloat(H_HORIZONTAL, std::sin(phase * 0.7f), 0.05f, dt);
        animator->SetFloat(H_VERTICAL, std::cos(phase * 0.5f), 0.05f, dt);
        // Integer division flips the flag every 120 frames: 1 to 119 give 0 (not aiming), 120 to
        // 239 give 1 (aiming), 240 to 359 give 2 (not aiming).
        animator->SetBool(H_AIMING, (frame / 120) % 2 == 1);
        // At 60 frames a second this fires every 0.75 s and reloads every 5 s; both triggers fall
        // on the same frame every 900 frames.
        if (frame % 45 == 0)
            animator->SetTrigger(H_FIRE);
        if (frame % 300 == 0)
            animator->SetTrigger(H_RELOAD);
    }
};

// Places the figures in rows of eight, two units apart: index 10 lands at x = 4, z = 2. The
// returned root holds the whole bone tree.
GameObject& Figure(World& world, int index)
{
    GameObject& root = world.CreateObject("Figure");
    root.SetPosition({static_cast<float>(index % 8) * 2.0f, 0.0f, static_cast<float>(index / 8) * 2.0f});
    // Returns the new object so that calls nest: the inner call makes the upper limb, which
    // becomes the parent of the lower one.
    auto bone = [&](const char* n, GameObject& parent, Vector3 at) -> GameObject& {
        GameObject& b = world.CreateObject(n, &parent);
        b.SetLocalPosition(at);
        return b;
    };
    GameObject& hips = bone("Hips", root, {0, 0.95f, 0});
    GameObject& spine = bone("Spine", hips, {0, 0.2f, 0});
    bone("Head", spine, {0, 0.5f, 0});
    bone("LeftLowerArm", bone("LeftUpperArm", spine, {-0.25f, 0.45f, 0}), {0, -0.3f, 0});
    bone("RightLowerArm", bone("RightUpperArm", spine, {0.25f, 0.45f, 0}), {0, -0.3f, 0});
    bone("LeftLowerLeg", bone("LeftUpperLeg", hips, {-0.12f, -0.05f, 0}), {0, -0.45f, 0});
    bone("RightLowerLeg", bone("RightUpperLeg", hips, {0.12f, -0.05f, 0}), {0, -0.45f, 0});
    return root;
}

struct Scene
{
    HeadlessWorld world{DT};
    AudioMixer* mixer = nullptr;

    Scene()
    {
        Audio::ForceSilent(true);
        RegisterAnimTypes();
        RegisterAudioTypes();
        RegisterComponent<Driver>("BenchDriver").Receiver(MSG_ON_ANIMATOR_IK, &Driver::OnAnimatorIK);
        Assets::SetRoot(STREETPAINT_BENCH_ASSETS);
        world.Spawn<AudioListener>("Camera");
        mixer = AudioMixer::Load("GameMixer");
        AudioClip* hum = AudioClip::Load("shot_rifle");
        for (int i = 0; i < FIGURES; ++i) {
            GameObject& root = Figure(world, i);
            Animator& a = root.AddComponent<Animator>();
            a.SetController(AnimatorController::Load("Humanoid"));
            Driver& d = root.AddComponent<Driver>();
            d.animator = &a;
            d.phase = static_cast<float>(i) * 0.37f;
            d.lookAt = {8.0f, 1.6f, 20.0f};
            AudioSource& s = root.AddComponent<AudioSource>();
            s.clip = hum;
            s.loop = true;
            s.spatialBlend = 1.0f;
            // Without a mixer the sounds play with no group, and Frame skips the blend.
            s.outputAudioMixerGroup = mixer ? mixer->FindGroup("SFX") : nullptr;
            s.Play();
        }
        // Ten game seconds, enough for every Driver to have aimed, fired and reloaded before
        // anything is measured.
        world.Step(600);  // past every first-time set-up
    }

    // Asks for LowTime on frames 0 to 299 of each 600 and Normal on 300 to 599, so the one-second
    // blend runs in both directions.
    void Frame(int i)
    {
        // The mission countdown asks for the low-time mix every frame.
        if (mixer)
            if (AudioMixerSnapshot* s = mixer->FindSnapshot(i % 600 < 300 ? "LowTime" : "Normal"))
                s->TransitionTo(1.0f);
        world.Step(1);
    }
};

void BM_FortyAnimatedFigures(benchmark::State& state)
{
    // Built outside the timed loop, so set-up and warm-up are not part of the result.
    Scene scene;
    int i = 0;
    // One iteration is one frame: the reported time is the cost of a frame.
    for (auto _ : state)
        scene.Frame(i++);
}
BENCHMARK(BM_FortyAnimatedFigures)->Unit(benchmark::kMicrosecond);

void BM_SteadyFrameAllocations(benchmark::State& state)
{
    Scene scene;
    // Two full mixer cycles, and four reloads per figure, so rare events are averaged in.
    constexpr int FRAMES = 1200;
    double perFrame = 0.0;
    for (auto _ : state) {
        const uint64_t before = AllocationCounter::Count();
        for (int i = 0; i < FRAMES; ++i)
            scene.Frame(i);
        // Divided as a double, so even 3 allocations in the whole run show up, as 0.0025.
        perFrame = static_cast<double>(AllocationCounter::Count() - before) / FRAMES;
    }
    state.counters["allocations_per_frame"] = perFrame;
}
// One iteration is enough, as it already averages 1200 frames; perFrame keeps only the last
// iteration's value.
BENCHMARK(BM_SteadyFrameAllocations)->Unit(benchmark::kMillisecond)->Iterations(1);
}  // namespace

BENCHMARK_MAIN();
