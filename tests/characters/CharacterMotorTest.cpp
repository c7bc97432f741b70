// The motor's turning, movement, fall gravity and target search, stepped through the
// input bridge's hooks.

#include "CharacterFixture.h"

#include "engine/render/HumanoidFigure.h"

namespace
{
// Motor tests run at 50 frames per second, one physics step per frame.
class MotorTest : public CharacterTest
{
protected:
    MotorTest() : CharacterTest(0.02f) { world.Time().fixedDeltaTime = 0.02f; }
};

// The velocity the motor leaves for the physics step, read right after the input bridge ran.
class VelocityProbe : public Component
{
public:
    Handle<Rigidbody> body;
    Vector3 seen;

protected:
    void FixedUpdate(float) override
    {
        if (Rigidbody* b = body.Get())
            seen = b->Velocity();
    }
};

float Heading(const GameObject& o)
{
    const Vector3 f = o.Forward();
    return std::atan2(f.x, f.z) * Mathf::RAD2DEG;
}
}  // namespace

// tracking 5 over a 0.02 s frame covers 10 % of the remaining turn: 9 of 90 degrees.
TEST_F(MotorTest, TurnsAFractionOfTheRemainingTurnTowardsTheTarget)
{
    GameObject& self = MakeCharacter(world, {.name = "Turner", .team = 1, .body = false, .tracking = 5});
    GameObject& target =
        MakeCharacter(world, {.name = "Target", .position = {10, 3, 0}, .body = false, .input = false});
    self.GetComponent<CharacterMotor>()->targetActor = &target;
    Frame();
    EXPECT_NEAR(Heading(self), 9.0f, 0.05f);
    EXPECT_NEAR(self.Forward().y, 0.0f, 1e-5f) << "the height difference does not tilt the body";
    Frame();
    EXPECT_NEAR(Heading(self), 9.0f + 81.0f * 0.1f, 0.05f);

    // With no target the bridge looks along the facing, and a zero look leaves it alone.
    CharacterMotor& motor = *self.GetComponent<CharacterMotor>();
    motor.targetActor.Reset();
    const float before = Heading(self);
    Frame();
    EXPECT_NEAR(Heading(self), before, 1e-3f);
    motor.inp.lookDirection = Vector3::Zero();
    motor.Tick(0.02f);
    EXPECT_NEAR(Heading(self), before, 1e-3f);
}

// Moving sets all three components: the vertical one is always -0.5 x moveSpeed.
TEST_F(MotorTest, MovingBodyGetsHalfItsSpeedDownwards)
{
    MakeCamera(world, {0, 2, -5}, {10, 0, 0});
    GameObject& self =
        MakeCharacter(world, {.name = "Runner", .team = 1, .position = {0, 5, 0}, .active = true, .moveSpeed = 2});
    VelocityProbe& probe = self.AddComponent<VelocityProbe>();
    probe.body = self.GetComponent<Rigidbody>();
    Input::Feed::SetAxis("Vertical", 1.0f);
    Frame();
    Input::Feed::SetAxis("Vertical", 1.0f);
    Frame();
    EXPECT_NEAR(probe.seen.y, -1.0f, 1e-5f);
    EXPECT_NEAR(Vector3(probe.seen.x, 0, probe.seen.z).Magnitude(), 2.0f, 1e-4f);
    EXPECT_NEAR(self.GetComponent<CharacterMotor>()->inp.moveDirection.y, -0.5f, 1e-6f)
        << "written into the input record itself";
}

// A body that stops moving in mid air falls with twice the gravity at the default factor.
TEST_F(MotorTest, StandingBodyFallsWithTheFallMultiplier)
{
    float fallSpeed[2] = {};
    const float factors[2] = {1.0f, 2.0f};
    for (int i = 0; i < 2; ++i) {
        HeadlessWorld w(0.02f);
        w.Time().fixedDeltaTime = 0.02f;
        PrepareWorld(w);
        GameObject& o = MakeCharacter(w, {.name = "Faller", .position = {0, 100, 0}});
        o.GetComponent<CharacterMotor>()->fallMultiplier = factors[i];
        w.Step(50);
        fallSpeed[i] = -o.GetComponent<Rigidbody>()->Velocity().y;
    }
    EXPECT_NEAR(fallSpeed[0], 9.81f, 0.05f);
    EXPECT_NEAR(fallSpeed[1] / fallSpeed[0], 2.0f, 0.03f);
}

TEST_F(MotorTest, GroundProbeSeesOnlyTheGroundLayers)
{
    GameObject& ground = world.CreateObject("Ground");
    ground.SetLayer(9);
    ground.SetActive(false);
    ground.AddComponent<BoxCollider>().size = {50, 1, 50};
    ground.SetPosition({0, -0.5f, 0});
    ground.SetActive(true);
    GameObject& self = MakeCharacter(world, {.name = "Stander", .position = {0, 1, 0}, .body = false});
    CharacterMotor& motor = *self.GetComponent<CharacterMotor>();
    motor.groundCheckDistance = 3.5f;
    motor.groundLayer = 1 << 9;
    Frame();
    EXPECT_TRUE(motor.states.onGround);
    motor.groundLayer = 1 << 8;
    Frame();
    EXPECT_FALSE(motor.states.onGround);
}

TEST_F(MotorTest, ClosestActorKeepsTheFirstOfEqualDistances)
{
    GameObject& self = MakeCharacter(world, {.name = "Seeker", .team = 1});
    Actor* a = MakeCharacter(world, {.name = "A", .position = {3, 0, 0}}).GetComponent<Actor>();
    Actor* b = MakeCharacter(world, {.name = "B", .position = {-3, 0, 0}}).GetComponent<Actor>();
    Actor* c = MakeCharacter(world, {.name = "C", .position = {0, 0, 2}}).GetComponent<Actor>();
    const CharacterMotor& motor = *self.GetComponent<CharacterMotor>();
    EXPECT_EQ(motor.GetClosestActor({a, b}), a);
    EXPECT_EQ(motor.GetClosestActor({b, a}), b);
    EXPECT_EQ(motor.GetClosestActor({a, b, c}), c);
    EXPECT_EQ(motor.GetClosestActor({}), nullptr);
}

// Through the search itself: of two enemies at the same distance, the one whose collider
// the sphere query lists first becomes the target.
TEST_F(MotorTest, SearchTieGoesToTheFirstColliderMet)
{
    GameObject& self = MakeCharacter(world, {.name = "Seeker", .team = 1, .body = false});
    GameObject& left = MakeCharacter(world, {.name = "Left", .position = {-4, 0, 0}, .body = false});
    GameObject& right = MakeCharacter(world, {.name = "Right", .position = {4, 0, 0}, .body = false});
    for (GameObject* o : {&left, &right}) {
        o->SetActive(false);
        o->AddComponent<SphereCollider>();
        o->SetActive(true);
    }
    world.Step(62);
    CharacterMotor& motor = *self.GetComponent<CharacterMotor>();
    ASSERT_TRUE(motor.targetActor);
    motor.targetActor.Reset();
    std::vector<Collider*> met;
    Physics::OverlapSphere(self.Position(), 300.0f, met);
    ASSERT_EQ(met.size(), 2u);
    motor.LookForTarget();
    EXPECT_EQ(motor.targetActor.Get(), &met[0]->Owner());
}

// The search runs once a second: an ally is never a target, a dead target is dropped at
// the next check and replaced at the one after.
TEST_F(MotorTest, TargetSearchSkipsTheOwnTeamAndReplacesTheDead)
{
    GameObject& self = MakeCharacter(world, {.name = "Seeker", .team = 1});
    MakeCharacter(world, {.name = "Ally", .team = 1, .position = {1, 0, 0}});
    CharacterMotor& motor = *self.GetComponent<CharacterMotor>();
    world.Step(105);
    EXPECT_FALSE(motor.targetActor) << "the only character in range is of its own team";

    GameObject& near = MakeCharacter(world, {.name = "Near", .position = {0, 0, 4}});
    GameObject& far = MakeCharacter(world, {.name = "Far", .position = {0, 0, 9}});
    world.Step(50);
    EXPECT_EQ(motor.targetActor.Get(), &near);

    bool killed = false;
    near.GetComponent<CharacterHealth>()->TakeDamage(Hit(Vector3::Zero(), 0, 500.0f, 0, 0, Color::Red), killed);
    ASSERT_TRUE(killed);
    world.Step(50);
    EXPECT_FALSE(motor.targetActor) << "cleared at the first check after the death";
    world.Step(50);
    EXPECT_EQ(motor.targetActor.Get(), &far) << "replaced at the check after that";
}

// A character without a health component is no living character: never a candidate.
TEST_F(MotorTest, ActorsWithoutHealthAreNotTargets)
{
    GameObject& self = MakeCharacter(world, {.name = "Seeker", .team = 1});
    GameObject& dummy = world.CreateObject("Dummy");
    dummy.SetPosition({0, 0, 3});
    dummy.AddComponent<SphereCollider>();
    dummy.AddComponent<Actor>();
    world.Step(60);
    EXPECT_FALSE(self.GetComponent<CharacterMotor>()->targetActor);
}

// The colliders under the hips are switched off (their bodies kinematic) while the body
// is animated; the ragdoll switches the same set back and stops the animation.
TEST_F(MotorTest, RagdollPartsUnderTheHipsAreSwitchedAsOneSet)
{
    GameObject& o = world.CreateObject("Ragdoll");
    o.SetActive(false);
    o.AddComponent<HumanoidFigure>().Build();
    GameObject* hips = o.FindChild("Hips");
    ASSERT_NE(hips, nullptr);
    GameObject* spine = o.FindChild("Hips/Spine");
    ASSERT_NE(spine, nullptr);
    Rigidbody& hipsBody = hips->AddComponent<Rigidbody>();
    SphereCollider& hipsCollider = hips->AddComponent<SphereCollider>();
    SphereCollider& spineCollider = spine->AddComponent<SphereCollider>();
    SphereCollider& switchedOff = spine->AddComponent<SphereCollider>();
    switchedOff.SetEnabled(false);
    Animator& anim = o.AddComponent<Animator>();
    anim.controller = "Humanoid";
    o.AddComponent<Actor>();
    o.AddComponent<CharacterHealth>();
    CharacterMotor& motor = o.AddComponent<CharacterMotor>();
    o.AddComponent<InputHandler>();
    o.SetActive(true);

    EXPECT_FALSE(hipsCollider.Enabled());
    EXPECT_FALSE(spineCollider.Enabled()) << "a part without a body of its own only has its collider switched";
    EXPECT_TRUE(hipsBody.isKinematic);
    motor.EnableRagdoll();
    EXPECT_TRUE(hipsCollider.Enabled());
    EXPECT_TRUE(spineCollider.Enabled());
    EXPECT_FALSE(switchedOff.Enabled()) << "a collider that was off is not part of the set";
    EXPECT_FALSE(hipsBody.isKinematic);
    EXPECT_FALSE(anim.Enabled());
}
