// Particle systems: start colour through a hierarchy, play/stop on children, emission
// on game time and a pool that never grows.

#include <gtest/gtest.h>

#include "engine/core/HeadlessWorld.h"
#include "engine/core/Random.h"
#include "engine/render/ParticleSystem.h"

namespace
{
// A system on an inactive object, to be set up before it comes alive.
ParticleSystem& Prepared(HeadlessWorld& world, const char* name = "Particles", GameObject* parent = nullptr)
{
    GameObject& o = world.CreateObject(name, parent);
    o.SetActive(false);
    return o.AddComponent<ParticleSystem>();
}

// An effect with a child and a grandchild system, and an inactive child.
struct Effect
{
    explicit Effect(HeadlessWorld& world)
        : root(Prepared(world, "Effect")),
          child(Prepared(world, "Sparks", &root.Owner())),
          grandchild(Prepared(world, "Smoke", &child.Owner())),
          hidden(Prepared(world, "Hidden", &root.Owner()))
    {
        for (ParticleSystem* ps : {&root, &child, &grandchild, &hidden})
            ps->playOnAwake = false;
        for (ParticleSystem* ps : {&root, &child, &grandchild})
            ps->Owner().SetActive(true);
    }
    ParticleSystem& root;
    ParticleSystem& child;
    ParticleSystem& grandchild;
    ParticleSystem& hidden;
};
}  // namespace

TEST(ParticleColour, StartColourReachesActiveSystemsBelow)
{
    HeadlessWorld world;
    Effect fx(world);
    const Color paint(0.2f, 0.9f, 0.4f, 1.0f);
    ParticleSystem::SetStartColorInChildren(fx.root.Owner(), paint);
    EXPECT_EQ(fx.root.startColor, paint);
    EXPECT_EQ(fx.child.startColor, paint);
    EXPECT_EQ(fx.grandchild.startColor, paint);
    EXPECT_EQ(fx.hidden.startColor, Color::White) << "inactive systems keep their colour";

    ParticleSystem::SetStartColorInChildren(fx.child.Owner(), Color::Red, true);
    EXPECT_EQ(fx.root.startColor, paint) << "only the given object and below";
    EXPECT_EQ(fx.grandchild.startColor, Color::Red);

    // New particles take the colour; those already flying keep theirs.
    fx.grandchild.Emit(1);
    ParticleSystem::SetStartColorInChildren(fx.grandchild.Owner(), Color::Blue);
    fx.grandchild.Emit(1);
    EXPECT_EQ(fx.grandchild.Particles()[0].color, Color::Red);
    EXPECT_EQ(fx.grandchild.Particles()[1].color, Color::Blue);
}

TEST(ParticlePlayback, PlayAndStopReachChildren)
{
    HeadlessWorld world;
    Effect fx(world);
    world.Step();
    fx.root.Play();
    EXPECT_TRUE(fx.root.IsPlaying());
    EXPECT_TRUE(fx.child.IsPlaying());
    EXPECT_TRUE(fx.grandchild.IsPlaying());
    world.Step(30);
    const int flying = fx.child.ParticleCount();
    EXPECT_GT(flying, 0);

    fx.root.Stop();
    EXPECT_FALSE(fx.root.IsPlaying());
    EXPECT_FALSE(fx.grandchild.IsPlaying());
    EXPECT_TRUE(fx.child.IsAlive()) << "stopped systems let their particles live out";
    world.Step(2);
    EXPECT_LE(fx.child.ParticleCount(), flying);
    world.Step(70);  // beyond the 1 s lifetime
    EXPECT_EQ(fx.child.ParticleCount(), 0);
    EXPECT_FALSE(fx.child.IsAlive());

    // Playing the child alone leaves its parent stopped.
    fx.child.Play(false);
    EXPECT_TRUE(fx.child.IsPlaying());
    EXPECT_FALSE(fx.root.IsPlaying());
    EXPECT_FALSE(fx.grandchild.IsPlaying());
}

TEST(ParticlePlayback, OneShotEndsAfterItsDuration)
{
    HeadlessWorld world;
    ParticleSystem& ps = Prepared(world);
    ps.looping = false;
    ps.duration = 0.5f;
    ps.burst = 5;
    ps.emissionRate = 0.0f;
    ps.Owner().SetActive(true);  // alive: plays on awake
    world.Step();
    EXPECT_TRUE(ps.IsPlaying());
    EXPECT_EQ(ps.ParticleCount(), 5);
    world.Step(25);
    EXPECT_TRUE(ps.IsPlaying());
    world.Step(10);
    EXPECT_FALSE(ps.IsPlaying());
    EXPECT_TRUE(ps.IsAlive());

    // Switched off and on again, it starts over.
    ps.Owner().SetActive(false);
    EXPECT_FALSE(ps.IsAlive());
    ps.Owner().SetActive(true);
    EXPECT_TRUE(ps.IsPlaying());
    EXPECT_EQ(ps.ParticleCount(), 5);
}

TEST(ParticleEmission, RateFollowsGameTimeAndThePoolIsCapped)
{
    struct Case
    {
        float rate;
        float timeScale;
        int frames;
        int expected;
    };
    const Case cases[] = {
        {10.0f, 1.0f, 60, 10},   // 1 s at 10 per second
        {10.0f, 0.1f, 60, 1},    // the same real second at a tenth of game speed
        {0.0f, 1.0f, 60, 0},     // the menu burst turns the rate off
        {500.0f, 1.0f, 60, 50},  // capped by the pool
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << "/s at time scale " << c.timeScale);
        Random::Seed(7);
        HeadlessWorld world(1.0f / 60.0f, c.timeScale);
        ParticleSystem& ps = Prepared(world);
        ps.startLifetime = 100.0f;
        ps.maxParticles = 50;
        ps.emissionRate = c.rate;
        ps.Owner().SetActive(true);
        world.Step(c.frames);
        EXPECT_NEAR(ps.ParticleCount(), c.expected, 1);
        EXPECT_EQ(ps.Capacity(), 50);
    }
}

TEST(ParticleEmission, ReusedSlotsCarryNothingStale)
{
    Random::Seed(3);
    HeadlessWorld world;
    ParticleSystem& ps = Prepared(world);
    ps.playOnAwake = false;
    ps.maxParticles = 2;
    ps.startLifetime = 0.1f;
    ps.gravityModifier = 1.0f;
    ps.startSize = 0.5f;
    ps.endSizeScale = 3.0f;
    ps.Owner().SetActive(true);
    world.Step();
    ps.Emit(2);
    world.Step(3);
    ps.Emit(5);
    EXPECT_EQ(ps.ParticleCount(), 2) << "the pool is full: extra particles are dropped";
    world.Step(10);  // both die
    EXPECT_EQ(ps.ParticleCount(), 0);

    ps.startColor = Color::Magenta;
    ps.Owner().SetPosition({5, 0, 0});
    ps.Emit(1);
    const ParticleSystem::Particle& p = ps.Particles()[0];
    EXPECT_EQ(p.age, 0.0f);
    EXPECT_EQ(p.size, 0.5f);
    EXPECT_EQ(p.color, Color::Magenta);
    EXPECT_NEAR(p.position.x, 5.0f, 1e-4f);
    EXPECT_NEAR(p.velocity.Magnitude(), ps.startSpeed, 1e-3f) << "no gravity carried over";
    EXPECT_EQ(ps.DrawColor(p).a, 1.0f);
}
