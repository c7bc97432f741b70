// The AI's shooting: the cone, the line of fire, the gun's own timing, the paint and the
// look-at pass; and the companion that spins heavy gangsters.

#include "AIKit.h"
#include "ai/HeavyGangsterAutoRotate.h"
#include "engine/anim/Animator.h"
#include "engine/render/HumanoidFigure.h"
#include "weapons/Projectile.h"

namespace
{
class AIShootingTest : public AITest
{
protected:
    void SetUp() override
    {
        AITest::SetUp();
        Floor(1000.0f);
    }
    // A gangster at `at` facing +z, with its target set; the brain stays out of it.
    AIShooting& Shooter(Vector3 at, GameObject& target, float fireRate = 0.5f, bool selfTimed = false,
                        bool turns = true)
    {
        AISpec spec;
        spec.input = turns;
        spec.position = at;
        spec.brain = false;
        spec.fireRate = fireRate;
        spec.selfTimed = selfTimed;
        GameObject& o = MakeAI(spec);
        o.GetComponent<CharacterMotor>()->targetActor = &target;
        return *o.GetComponent<AIShooting>();
    }
    // Ticks as the brain does, once per frame, and counts the frames that fired.
    int TickFrames(AIShooting& s, int frames, std::vector<int>* firedAt = nullptr)
    {
        int shots = 0;
        for (int f = 0; f < frames; ++f) {
            Step();
            s.Tick(world.frameSeconds);
            if (s.weapon->fireTimer == 0.0f) {
                ++shots;
                if (firedAt)
                    firedAt->push_back(f);
            }
        }
        return shots;
    }
};

TEST_F(AIShootingTest, FiresOnlyInsideTheConeAndTheExactEdgeIsOut)
{
    struct Case
    {
        float degrees;
        bool fires;
    };
    const Case cases[] = {{0.0f, true}, {59.0f, true}, {60.0f, false}, {120.0f, false}};
    Pool();
    float x = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        x += 100.0f;
        const float rad = c.degrees * Mathf::DEG2RAD;
        GameObject& target = Body("Target", {x + 10.0f * std::sin(rad), 0, 10.0f * std::cos(rad)}, 1);
        // No input bridge: nothing turns it away from +z.
        AIShooting& s = Shooter({x, 0, 0}, target, 0.5f, false, false);
        if (c.degrees == 60.0f) {
            // The edge itself, as the tick measures it (60 degrees give or take a rounding).
            Step();
            s.Tick(world.frameSeconds);
            EXPECT_NEAR(s.angle, 60.0f, 0.01f);
            s.shootAngle = s.angle;
        }
        const int shots = TickFrames(s, 40);
        EXPECT_NEAR(s.angle, c.degrees, 0.01f);
        EXPECT_TRUE(s.enemyInSight);
        EXPECT_EQ(shots > 0, c.fires);
    }
}

TEST_F(AIShootingTest, NeedsAnOpponentInTheLineOfFireWithinSightRange)
{
    struct Case
    {
        const char* name;
        int targetTeam;
        float distance;
        int blockerTeam;  // -1 a wall, -2 nothing, else a body of that team halfway
        bool sees;
    };
    const Case cases[] = {
        {"clear line", 1, 20.0f, -2, true},
        {"wall between", 1, 20.0f, -1, false},
        {"another opponent in front", 1, 20.0f, 2, true},
        {"a teammate in front", 1, 20.0f, 0, false},
        {"beyond sight range", 1, 70.0f, -2, false},
        {"the target is a teammate", 0, 20.0f, -2, false},
    };
    Pool();
    float x = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        x += 200.0f;
        GameObject& target = Body("Target", {x, 0, c.distance}, c.targetTeam);
        if (c.blockerTeam == -1)
            Box("Wall", {x, 2.0f, c.distance * 0.5f}, {6, 6, 0.3f});
        else if (c.blockerTeam >= 0)
            Body("Blocker", {x, 0, c.distance * 0.5f}, c.blockerTeam);
        AIShooting& s = Shooter({x, 0, 0}, target);
        const int shots = TickFrames(s, 40);
        EXPECT_EQ(s.enemyInSight, c.sees);
        EXPECT_EQ(shots > 0, c.sees);
        // The timer runs whether or not it may shoot.
        if (!c.sees) {
            EXPECT_GT(s.weapon->fireTimer, 0.6f);
        }
    }
}

TEST_F(AIShootingTest, ShotsKeepTheGunsOwnIntervalAndCarryThePaint)
{
    // A plain gun timed by the shooting, and an automatic one that times itself: neither
    // fires faster than its interval.
    for (bool selfTimed : {false, true}) {
        SCOPED_TRACE(selfTimed ? "automatic" : "plain");
        const float x = selfTimed ? 300.0f : 0.0f;
        Pool();
        GameObject& target = Body("Target", {x, 0, 12.0f}, 1, 1000.0f);
        AIShooting& s = Shooter({x, 0, 0}, target, 0.25f, selfTimed);
        std::vector<int> firedAt;
        const int shots = TickFrames(s, 180, &firedAt);
        // 3 s at a 0.25 s interval: 11 or 12 shots, depending on where the first lands.
        EXPECT_GE(shots, 10);
        EXPECT_LE(shots, 12);
        for (size_t i = 1; i < firedAt.size(); ++i)
            EXPECT_GE(firedAt[i] - firedAt[i - 1], 15) << "shot " << i;
        Step(60);
        const CharacterHealth* health = target.GetComponent<CharacterHealth>();
        EXPECT_LT(health->CurrentHealth(), 1000.0f - 5.0f * 8);  // weaponDamage 5 became the gun's power
        EXPECT_FLOAT_EQ(s.weapon->gunPower, 5.0f);
    }
}

TEST_F(AIShootingTest, AnEmptyPaletteShootsWhiteAndNoGunHoldsFire)
{
    Pool();
    GameObject& target = Body("Target", {0, 0, 10}, 1);
    AIShooting& s = Shooter({0, 0, 0}, target, 0.1f);
    s.paintData.colors.clear();
    EXPECT_GT(TickFrames(s, 30), 0);

    AISpec spec;
    spec.name = "Unarmed";
    spec.position = {50, 0, 0};
    spec.armed = false;
    spec.brain = false;
    GameObject& o = MakeAI(spec);
    AIShooting& bare = o.AddComponent<AIShooting>();
    o.GetComponent<CharacterMotor>()->targetActor = &target;
    LogCapture log;
    Step();
    for (int i = 0; i < 30; ++i) {
        Step();
        bare.Tick(world.frameSeconds);
    }
    EXPECT_TRUE(bare.hasTarget);
    EXPECT_TRUE(log.Mentions("AIShooting on 'Unarmed': no Weapon on it or below it"));
    EXPECT_EQ(log.Count("AIShooting on 'Unarmed': no Weapon; it holds its fire"), 1);
}

TEST_F(AIShootingTest, TheHeadTurnsToATargetOnlyWhileThereIsOne)
{
    // A dormant, unturned figure: only the look-at pass can point its head at the target.
    AISpec spec;
    spec.brain = false;
    spec.input = false;
    GameObject& o = MakeAI(spec);
    o.SetActive(false);
    o.AddComponent<HumanoidFigure>();
    o.AddComponent<Animator>().controller = "Humanoid";
    o.SetActive(true);
    Animator* anim = o.GetComponent<Animator>();
    GameObject& target = Body("Target", {6, 0, 6}, 1);
    CharacterMotor* motor = o.GetComponent<CharacterMotor>();
    motor->anim = anim;
    Step(2);
    GameObject* head = anim->GetBoneTransform(HumanBone::Head);
    ASSERT_NE(head, nullptr);
    const float restDot = Vector3::Dot(head->Forward(), Vector3::Forward());

    motor->targetActor = &target;
    Step(2);
    const Vector3 wanted = (target.Position() + Vector3::Up() * AIShooting::LOOK_RAISE - head->Position()).Normalized();
    const Vector3 ahead = head->Forward();
    EXPECT_GT(Vector3::Dot(ahead, wanted), Vector3::Dot(Vector3::Forward(), wanted) + 0.1f) << "turned towards it";

    motor->targetActor.Reset();
    Step(2);
    EXPECT_NEAR(Vector3::Dot(head->Forward(), Vector3::Forward()), restDot, 0.01f) << "back at rest";
}

TEST(HeavyGangsterAutoRotate, TurnsByTheRateTimesTheFirstFrameEachStep)
{
    RegisterGameTypes();
    HeadlessWorld world(0.02f);  // one physics step a frame
    world.Time().fixedDeltaTime = 0.02f;
    HeavyGangsterAutoRotate& spin = world.Spawn<HeavyGangsterAutoRotate>("Heavy");
    spin.rotation = {0, 100, 0};
    world.Step(10);
    EXPECT_NEAR(spin.rotation.y, 2.0f, 1e-4f);
    const float yaw = spin.Owner().LocalRotation().EulerAngles().y;
    const float steps = float(world.Time().fixedTime / world.Time().fixedDeltaTime);
    EXPECT_NEAR(yaw, 2.0f * std::round(steps), 0.05f);
}
}  // namespace
