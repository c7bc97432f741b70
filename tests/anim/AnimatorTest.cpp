/*
 * Runs the animator in headless worlds at 60 frames a second and checks what comes out: bone
 * rotations, state infos, parameter values, called methods and logged messages. The usual path is
 * to build a bare skeleton, give its animator a controller parsed from JSON text, set a parameter
 * or ask for a state, and then step the world, since state requests take effect at the next
 * evaluation and not at the call. Other tests load the game's own controllers by name, for which
 * the asset root must be set first. Probe components and behaviours must be registered before a
 * controller or message can reach them by name.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/anim/AnimMessages.h"
#include "engine/anim/AnimTypes.h"
#include "engine/anim/Animator.h"
#include "engine/anim/LocomotionFeed.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"

namespace
{
// Frame counts in the tests turn into seconds through this step: 30 frames are half a second.
constexpr float DT = 1.0f / 60.0f;

// A bare figure with the humanoid bone names, built the way the renderer's figure is:
// upright, facing +z, feet at y = 0.
GameObject& BuildFigure(World& world, const char* name = "Figure")
{
    GameObject& root = world.CreateObject(name);
    // Offsets are relative to the parent and no bone is rotated, so every rest rotation is the
    // identity that BoneAngle() measures from. Heights add up along the chain: hips 0.95, upper
    // leg 0.95 - 0.05 = 0.90, lower leg 0.90 - 0.45 = 0.45.
    auto bone = [&](const char* n, GameObject& parent, Vector3 at) -> GameObject& {
        GameObject& b = world.CreateObject(n, &parent);
        b.SetLocalPosition(at);
        return b;
    };
    GameObject& hips = bone("Hips", root, {0, 0.95f, 0});
    GameObject& spine = bone("Spine", hips, {0, 0.2f, 0});
    bone("Head", spine, {0, 0.5f, 0});
    GameObject& lu = bone("LeftUpperArm", spine, {-0.25f, 0.45f, 0});
    bone("LeftLowerArm", lu, {0, -0.3f, 0});
    GameObject& ru = bone("RightUpperArm", spine, {0.25f, 0.45f, 0});
    bone("RightLowerArm", ru, {0, -0.3f, 0});
    GameObject& ll = bone("LeftUpperLeg", hips, {-0.12f, -0.05f, 0});
    bone("LeftLowerLeg", ll, {0, -0.45f, 0});
    GameObject& rl = bone("RightUpperLeg", hips, {0.12f, -0.05f, 0});
    bone("RightLowerLeg", rl, {0, -0.45f, 0});
    return root;
}

std::shared_ptr<AnimatorController> Controller(const std::string& text)
{
    auto c = AnimatorController::FromText(text, "test controller");
    // EXPECT and not ASSERT, because a failing ASSERT returns without a value and so does not
    // compile in a function that returns one.
    EXPECT_TRUE(c);
    return c;
}

Animator& AnimatedFigure(HeadlessWorld& world, const std::string& controllerText)
{
    GameObject& root = BuildFigure(world);
    Animator& a = root.AddComponent<Animator>();
    a.SetController(Controller(controllerText));
    return a;
}

// Angle of a bone's local rotation from its rest (identity) pose, in degrees.
float BoneAngle(Animator& a, HumanBone bone)
{
    // The angle has no sign: a pose of -90 about x reads as 90.
    return Quaternion::Angle(Quaternion::Identity(), a.GetBoneTransform(bone)->LocalRotation());
}

// LENGTH is a placeholder, so this is not valid JSON until WithLength() has filled it in. Neither
// state has a transition, so only Play() and CrossFade() move between them. Raised gives no length
// and runs on the default, which the Play test shows to be 1 s.
const char* const TWO_POSES = R"({
  "parameters": [{"name": "raise", "type": "trigger"}],
  "layers": [{
    "name": "Base", "defaultState": "Rest",
    "states": [
      {"name": "Rest", "length": LENGTH, "clip": {"kind": "pose", "bones": {"RightUpperArm": [0, 0, 0]}}},
      {"name": "Raised", "clip": {"kind": "pose", "bones": {"RightUpperArm": [-90, 0, 0]}}}
    ]
  }]
})";

std::string WithLength(float length)
{
    std::string s = TWO_POSES;
    // Replaces the first LENGTH, six characters long, with a plain decimal: 1.0f becomes 1.000000.
    s.replace(s.find("LENGTH"), 6, std::to_string(length));
    return s;
}
}  // namespace

TEST(AnimatorParameters, DampedFloatFollowsCriticallyDampedSpring)
{
    HeadlessWorld world(DT);
    Animator& a = AnimatedFigure(world, R"({"parameters": [{"name": "Vertical"}],
        "layers": [{"states": [{"name": "Idle", "clip": "idle"}]}]})");
    const int id = Animator::StringToHash("Vertical");
    EXPECT_EQ(id, Animator::StringToHash(std::string("Ver") + "tical"));  // stable, by content

    const float damp = 0.2f;
    // The expected curve is that of a critically damped spring starting at rest, 1 - (1 +
    // wt)e^(-wt), with w = 2 / 0.2 = 10. Frame 6 is t = 0.1 and gives 1 - 2e^-1 = 0.264, frame 12
    // gives 0.594 and frame 30 gives 0.960. By frame 60 the rest is about 0.0005, inside the
    // tolerance of the check after the loop.
    const float omega = 2.0f / damp;
    for (int frame = 1; frame <= 60; ++frame) {
        // The world is not stepped in this loop: the smoothing happens inside the call, by the
        // time passed to it.
        a.SetFloat(id, 1.0f, damp, DT);
        if (frame == 6 || frame == 12 || frame == 30) {
            const float t = frame * DT;
            const float expected = 1.0f - (1.0f + omega * t) * std::exp(-omega * t);
            EXPECT_NEAR(a.GetFloat(id), expected, 0.01f) << "after " << frame << " frames";
        }
    }
    EXPECT_NEAR(a.GetFloat("Vertical"), 1.0f, 1e-3f);

    // A zero step moves nothing; no damping time sets the value at once.
    a.SetFloat(id, -1.0f, damp, 0.0f);
    EXPECT_NEAR(a.GetFloat(id), 1.0f, 1e-3f);
    a.SetFloat(id, -1.0f, 0.0f, DT);
    EXPECT_FLOAT_EQ(a.GetFloat(id), -1.0f);
}

// Sets the trigger in Update and reads the state in AfterUpdate: the animator runs between.
class TriggerProbe : public Component
{
public:
    Animator* animator = nullptr;
    bool fireNow = false;
    bool sawTransitionSameFrame = false;

protected:
    void Update(float) override
    {
        if (fireNow)
            animator->SetTrigger("reload");
    }
    void AfterUpdate(float) override
    {
        if (fireNow)
            sawTransitionSameFrame = animator->GetCurrentAnimatorStateInfo(0).IsName("Reload");
        // Cleared here and not in Update(), because the read above needs to know that the trigger
        // was set in this same frame.
        fireNow = false;
    }
};

TEST(AnimatorParameters, TriggerIsConsumedByOneTransition)
{
    HeadlessWorld world(DT);
    Animator& a = AnimatedFigure(world, R"({
      "parameters": [{"name": "reload", "type": "trigger"}],
      "layers": [{"defaultState": "Idle", "states": [
        {"name": "Idle", "clip": "idle",
         "transitions": [{"to": "Reload", "duration": 0, "conditions": [{"parameter": "reload"}]}]},
        {"name": "Reload", "length": 0.5, "loop": false, "clip": "reload",
         "transitions": [{"to": "Idle", "duration": 0, "exitTime": 1.0}]}
      ]}]})");
    TriggerProbe& probe = a.Owner().AddComponent<TriggerProbe>();
    probe.animator = &a;
    // Lets Idle be entered and run first, so the probe measures a transition out of a running
    // state and not the start of the animator.
    world.Step(2);

    probe.fireNow = true;
    world.Step(1);
    EXPECT_TRUE(probe.sawTransitionSameFrame);
    EXPECT_FALSE(a.GetBool("reload"));

    // A trigger set while no transition of the current state tests it waits for one.
    a.SetTrigger("reload");
    // Reload lasts 0.5 s, or 30 frames, and its one transition waits for the end and tests no
    // parameter. Ten frames in, nothing can have used up the trigger.
    world.Step(10);
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Reload"));
    EXPECT_TRUE(a.GetBool("reload"));
    world.Step(30);  // Reload ends, Idle takes the waiting trigger at once
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Reload"));
    EXPECT_FALSE(a.GetBool("reload"));
    // The second Reload is about ten frames old by now. Another 31 take it past its 30 frames, and
    // with the trigger spent Idle has to hold from then on.
    world.Step(31);
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    world.Step(60);
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Idle")) << "the trigger fired twice";
}

TEST(AnimatorStates, CrossFadeBlendsOverNormalisedTimeOfTheStateLeft)
{
    struct Case
    {
        float restLength;
        int frames;
        float angle;
        bool fading;
    };
    // A fade of 0.5 lasts half the length of the state being left, and the arm turns 90 degrees
    // over it. Leaving a 1 s state that is 90 / 30 = 3 degrees a frame, so 15 frames give 45;
    // leaving a 2 s state it is 1.5 a frame, so 15 give 22.5 and 45 give 67.5. The case with 31
    // frames is one past the end, where the fade must be over.
    const Case cases[] = {
        {1.0f, 1, 3.0f, true},                                                       // 0.5 of a 1 s state: 30 frames
        {1.0f, 15, 45.0f, true}, {1.0f, 31, 90.0f, false}, {2.0f, 15, 22.5f, true},  // 0.5 of a 2 s state: 60 frames
        {2.0f, 45, 67.5f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.restLength << " s, " << c.frames << " frames");
        HeadlessWorld world(DT);
        Animator& a = AnimatedFigure(world, WithLength(c.restLength));
        // Rest has to be entered before it can be left; its length is what the fade is measured
        // by.
        world.Step(3);
        a.CrossFade("Raised", 0.5f);
        world.Step(c.frames);
        EXPECT_NEAR(BoneAngle(a, HumanBone::RightUpperArm), c.angle, 0.3f);
        EXPECT_EQ(a.IsInTransition(0), c.fading);
        if (c.fading) {
            // During the fade the state being left is still the current one and the target is the
            // next one. They change places only when the fade is over.
            EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Rest"));
            EXPECT_TRUE(a.GetNextAnimatorStateInfo(0).IsName("Raised"));
            EXPECT_NEAR(a.GetAnimatorTransitionInfo(0).normalizedTime, c.angle / 90.0f, 0.01f);
        } else {
            EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Raised"));
        }
    }
}

TEST(AnimatorStates, PlayJumpsAndRestartsAtTheGivenTime)
{
    HeadlessWorld world(DT);
    Animator& a = AnimatedFigure(world, WithLength(1.0f));
    world.Step(1);
    a.Play("Raised");
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Rest")) << "takes effect at the next evaluation";
    world.Step(30);
    // Play() takes hold in the first of these 30 frames and that frame already counts, so half of
    // the 1 s state has passed. There is no blend either, which is why the arm is at its full 90
    // degrees.
    EXPECT_NEAR(a.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 0.02f);
    EXPECT_NEAR(BoneAngle(a, HumanBone::RightUpperArm), 90.0f, 0.1f);

    // A cross-fade of no length into the state it is in starts it over.
    a.CrossFade("Raised", 0.0f);
    world.Step(1);
    // One frame after the restart the normalised time equals DT, because the state is 1 s long.
    // Had the request been ignored for being in that state already, it would read a little over
    // 0.5.
    EXPECT_NEAR(a.GetCurrentAnimatorStateInfo(0).normalizedTime, DT, 1e-4f);
    EXPECT_FALSE(a.IsInTransition(0));
}

TEST(AnimatorLayers, UpperLayerOverridesMaskedBonesByItsWeight)
{
    // The Arms clip also poses the left leg, at -40, which its mask must drop. Quiet lies on top
    // at full weight without a mask, but its clip writes no bone, so it must let the layers below
    // show through.
    const char* text = R"({
      "layers": [
        {"name": "Base", "states": [{"name": "Stand",
          "clip": {"kind": "pose", "bones": {"RightUpperArm": [0, 0, 0], "LeftUpperLeg": [0, 0, 0]}}}]},
        {"name": "Arms", "weight": 1, "mask": ["RightUpperArm"], "states": [{"name": "Point",
          "clip": {"kind": "pose", "bones": {"RightUpperArm": [-90, 0, 0], "LeftUpperLeg": [-40, 0, 0]}}}]},
        {"name": "Quiet", "weight": 1, "states": [{"name": "Nothing", "clip": "none"}]}
      ]})";
    struct Case
    {
        float weight;
        float arm;
    };
    // The base holds the arm at 0 and the upper layer at 90 degrees, so the result is 90 times the
    // weight: 0.25 gives 22.5. A weight of 3 is held to 1 and does not overshoot to 270.
    const Case cases[] = {{1.0f, 90.0f}, {0.5f, 45.0f}, {0.25f, 22.5f}, {0.0f, 0.0f}, {3.0f, 90.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "weight " << c.weight);
        HeadlessWorld world(DT);
        Animator& a = AnimatedFigure(world, text);
        a.SetLayerWeight(a.GetLayerIndex("Arms"), c.weight);
        world.Step(2);
        EXPECT_NEAR(BoneAngle(a, HumanBone::RightUpperArm), c.arm, 0.2f);
        EXPECT_NEAR(BoneAngle(a, HumanBone::LeftUpperLeg), 0.0f, 0.01f) << "outside the layer's mask";
    }
}

// Records the layer of every look-at pass and aims the head while `aim` is set.
class LookAtProbe : public Component
{
public:
    std::vector<int> layers;
    bool aim = true;
    Vector3 target;

    void OnAnimatorIK(int layer)
    {
        // Recorded before the check of `aim`, so a pass in which the probe sets no goal is still
        // counted.
        layers.push_back(layer);
        if (!aim)
            return;
        Animator* a = GetComponent<Animator>();
        a->SetLookAtPosition(target);
        // The last argument is the clamp weight. At 0 the head may turn all the way; HalfClamp
        // below differs from this probe only in passing 0.5.
        a->SetLookAtWeight(1.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    }
};

void RegisterProbes()
{
    // The receiver entry connects the animator's message to the method. Both look-at tests
    // register the probe themselves, so either can be run alone.
    RegisterComponent<LookAtProbe>("LookAtProbe").Receiver(MSG_ON_ANIMATOR_IK, &LookAtProbe::OnAnimatorIK);
}

TEST(AnimatorLookAt, PassAsksOnlyLayersThatWantItAndTurnsTheHead)
{
    RegisterProbes();
    HeadlessWorld world(DT);
    // Only Top, layer 2, asks for the pass. Two frames must therefore record 2 twice, with nothing
    // from layers 0 and 1.
    Animator& a = AnimatedFigure(world, R"({"layers": [
        {"name": "Base", "states": [{"name": "Stand", "clip": "none"}]},
        {"name": "Mid", "weight": 1, "states": [{"name": "S", "clip": "none"}]},
        {"name": "Top", "weight": 1, "ikPass": true, "states": [{"name": "S", "clip": "none"}]}]})");
    LookAtProbe& probe = a.Owner().AddComponent<LookAtProbe>();
    GameObject* head = a.GetBoneTransform(HumanBone::Head);
    probe.target = head->Position() + Vector3{3.0f, 1.0f, 2.0f};

    world.Step(2);
    EXPECT_EQ(probe.layers, (std::vector<int>{2, 2}));
    const Vector3 wanted = (probe.target - head->Position()).Normalized();
    // A dot product above 0.999 means within about 2.6 degrees of the wanted direction.
    EXPECT_GT(Vector3::Dot(head->Forward(), wanted), 0.999f);

    // The goal is not kept: a pass that sets nothing leaves the head at rest.
    probe.aim = false;
    world.Step(1);
    EXPECT_GT(Vector3::Dot(head->Forward(), Vector3::Forward()), 0.999f);
}

// Looks at its target with half the turning range.
class HalfClamp : public Component
{
public:
    Vector3 target;
    void OnAnimatorIK(int)
    {
        GetComponent<Animator>()->SetLookAtPosition(target);
        GetComponent<Animator>()->SetLookAtWeight(1.0f, 0.0f, 1.0f, 0.0f, 0.5f);
    }
};

TEST(AnimatorLookAt, ClampLimitsTheTurn)
{
    RegisterProbes();
    RegisterComponent<HalfClamp>("HalfClampProbe").Receiver(MSG_ON_ANIMATOR_IK, &HalfClamp::OnAnimatorIK);
    HeadlessWorld world(DT);
    Animator& a = AnimatedFigure(world, R"({"layers": [
        {"name": "Base", "ikPass": true, "states": [{"name": "Stand", "clip": "none"}]}]})");
    LookAtProbe& probe = a.Owner().AddComponent<LookAtProbe>();
    GameObject* head = a.GetBoneTransform(HumanBone::Head);
    probe.target = head->Position() + Vector3{0, 0, -5.0f};  // straight behind
    world.Step(1);
    // clampWeight 0 turns fully; with 0.5 a goal behind is limited to 90 degrees.
    EXPECT_GT(Vector3::Angle(head->Forward(), Vector3::Forward()), 170.0f);

    // The first probe still gets the message but now sets nothing. Otherwise two components on one
    // object would set the goal in the same pass and the result would depend on their order.
    probe.aim = false;
    a.Owner().AddComponent<HalfClamp>().target = probe.target;
    world.Step(1);
    EXPECT_NEAR(Vector3::Angle(head->Forward(), Vector3::Forward()), 90.0f, 0.5f);
}

class EventCounter : public Component
{
public:
    int steps = 0, lands = 0;
    void Step() { ++steps; }
    void Land() { ++lands; }
};

TEST(AnimatorEvents, FireOncePerLoopAndOnceInAnEndingState)
{
    // The controller calls these methods by the names given here, so they must match the
    // "function" entries in the text below.
    RegisterComponent<EventCounter>("EventCounter")
        .Method("Step", &EventCounter::Step)
        .Method("Land", &EventCounter::Land);
    HeadlessWorld world(DT);
    Animator& a = AnimatedFigure(world, R"({"layers": [{"defaultState": "Walk", "states": [
        {"name": "Walk", "length": 0.5, "clip": "idle",
         "events": [{"time": 0.0, "function": "Step"}, {"time": 0.5, "function": "Step"}]},
        {"name": "Jump", "length": 0.25, "loop": false, "clip": "fall",
         "events": [{"time": 1.0, "function": "Land"}]}]}]})");
    EventCounter& counter = a.Owner().AddComponent<EventCounter>();

    // 1.83 s of a 0.5 s loop: the entry at 0, then every half loop up to 3.5 loops.
    world.Step(110);
    // 110 frames are 1.83 s, or 3.67 loops. Calls fall at 0, 0.5, 1, 1.5, 2, 2.5, 3 and 3.5 loops,
    // which makes eight.
    EXPECT_EQ(counter.steps, 8);

    a.Play("Jump");
    // Sixty frames are four times the length of Jump. Its event sits at the very end, where a
    // state that does not loop stays, so it must be called on arrival and not again in the frames
    // that follow.
    world.Step(60);
    EXPECT_EQ(counter.lands, 1);

    // A long frame that covers several loops still calls once per loop.
    a.Play("Walk");
    world.Step(1);
    // Taken after the entering frame, so the call at time 0 is already counted. The long step then
    // goes from about 0.03 to 2.03 loops and passes 0.5, 1, 1.5 and 2: two events in each of two
    // loops, four calls.
    const int before = counter.steps;
    a.Evaluate(1.0f);
    EXPECT_EQ(counter.steps - before, 4);
}

class HoldBool : public StateMachineBehaviour
{
public:
    std::string name;
    bool state = false;
    void OnStateEnter(Animator& a, const AnimatorStateInfo&, int) override { a.SetBool(name, state); }
    // Leaving writes false whatever `state` is. A restart therefore has to leave before it enters;
    // the other way round the bool would end up false while the state is running.
    void OnStateExit(Animator& a, const AnimatorStateInfo&, int) override { a.SetBool(name, false); }
};

TEST(AnimatorBehaviours, DataAndCodeBehavioursHearEnterAndLeave)
{
    // The fields are filled from the behaviour's entry in the controller text, so type and fields
    // must be known before the figure below gets its controller.
    StateBehaviours::Register<HoldBool>("HoldBoolProbe")
        .Field("name", &HoldBool::name)
        .Field("state", &HoldBool::state);
    HeadlessWorld world(DT);
    Animator& a = AnimatedFigure(world, R"({
      "parameters": [{"name": "busy", "type": "bool"}],
      "layers": [{"defaultState": "Idle", "states": [
        {"name": "Idle", "clip": "idle"},
        {"name": "Busy", "clip": "aim", "behaviours": [{"type": "HoldBoolProbe", "name": "busy", "state": true}]}]}]})");
    ASSERT_NE(a.GetBehaviour<HoldBool>(), nullptr);

    std::vector<std::string> heard;
    auto calls = std::make_unique<StateCallbacks>();
    calls->entered = [&](Animator&, const AnimatorStateInfo& s, int layer) {
        heard.push_back(std::string("enter ") + (s.IsName("Busy") ? "Busy" : "?") + " " + std::to_string(layer));
    };
    calls->left = [&](Animator&, const AnimatorStateInfo&, int) { heard.push_back("leave"); };
    // Attached from code to the same state that already has a behaviour from the data. The two
    // must work side by side: one holds the bool, the other writes down the calls.
    a.AddStateBehaviour(0, "Busy", std::move(calls));

    world.Step(1);
    a.CrossFade("Busy", 0.25f);
    world.Step(1);
    EXPECT_TRUE(a.GetBool("busy")) << "entered when the fade starts";
    // Starting over with no fade leaves, then enters: the bool stays held.
    world.Step(30);
    a.CrossFade("Busy", 0.0f);
    world.Step(1);
    EXPECT_TRUE(a.GetBool("busy"));
    a.CrossFade("Idle", 0.25f);
    // Leaving is reported when the fade out ends, not when it starts: after 5 frames it is still
    // running, after 20 it is over. Entering is the opposite and comes with the start of the fade
    // in.
    world.Step(5);
    EXPECT_TRUE(a.GetBool("busy")) << "still fading out";
    world.Step(15);
    EXPECT_FALSE(a.GetBool("busy"));
    // The first pair is the fade in and the leave of the restart, the second the enter of the
    // restart and the fade out. Idle adds nothing, as the callbacks belong to Busy alone.
    EXPECT_EQ(heard, (std::vector<std::string>{"enter Busy 0", "leave", "enter Busy 0", "leave"}));
}

TEST(AnimatorHumanoid, GameControllerFallsAndDies)
{
    Assets::SetRoot(STREETPAINT_TEST_ASSETS);
    LogCapture log;
    HeadlessWorld world(DT);
    GameObject& root = BuildFigure(world);
    Animator& a = root.AddComponent<Animator>();
    // Only the name is given here; the controller is there once the first step has run, which is
    // why it is checked after that.
    a.controller = "Humanoid";
    world.Step(1);
    ASSERT_NE(a.Controller(), nullptr);
    EXPECT_EQ(log.CountAt(LogLevel::Warning), 0) << log.Dump();

    // Walking forward swings the legs in opposite directions.
    float leftMax = 0, rightAtLeftMax = 0;
    for (int i = 0; i < 60; ++i) {
        a.SetFloat("Vertical", 1.0f, 0.05f, DT);
        world.Step(1);
        const float left = a.GetBoneTransform(HumanBone::LeftUpperLeg)->LocalRotation().EulerAngles().x;
        // Euler angles come back as 0 to 360, so a leg swung 10 degrees the other way reads 350.
        // Bringing them to -180 to 180 gives them the sign that the product below relies on.
        const float l = left > 180 ? left - 360 : left;
        if (std::fabs(l) > std::fabs(leftMax)) {
            leftMax = l;
            const float r = a.GetBoneTransform(HumanBone::RightUpperLeg)->LocalRotation().EulerAngles().x;
            // Taken in the frame where the left leg reached its peak. Two peaks found separately
            // could come from different moments and would say nothing about the legs being
            // opposed.
            rightAtLeftMax = r > 180 ? r - 360 : r;
        }
    }
    EXPECT_GT(std::fabs(leftMax), 20.0f);
    // A negative product means opposite signs. The check before it asks for more than 20 degrees,
    // so that a sign caused by rounding near rest cannot pass.
    EXPECT_LT(leftMax * rightAtLeftMax, 0.0f);

    a.SetBool("OnGround", false);
    world.Step(20);
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Falling"));
    a.SetBool("OnGround", true);
    world.Step(20);
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Locomotion"));

    a.SetTrigger("reload");
    world.Step(1);
    // The reload plays on layer 1 and one frame is not enough to finish its fade, so it shows up
    // as the next state and not as the current one.
    EXPECT_TRUE(a.GetNextAnimatorStateInfo(1).IsName("reload"));

    a.CrossFade("Death", 0.3f, 0);
    world.Step(120);
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Death"));
    GameObject* hips = a.GetBoneTransform(HumanBone::Hips);
    // Up().y is 1 for an upright figure and 0 for one lying flat; below 0.2 the spine is within
    // about 12 degrees of the ground plane. The hips must also come down from 0.95 to below 0.3.
    EXPECT_LT(std::fabs(hips->Up().y), 0.2f) << "lying down";
    EXPECT_LT(hips->Position().y, 0.3f);
}

TEST(AnimatorData, BrokenPartsAreLoggedAndSkipped)
{
    struct Case
    {
        const char* text;
        const char* logged;
        int states;
    };
    // Each text has one fault and the last number tells how many states of the first layer
    // survive. Only the faulty part is dropped: a bad transition, clip or length leaves its state
    // in place, and of two states named A one stays. The last text has no layers at all and so no
    // states.
    const Case cases[] = {
        {R"({"layers": [{"states": [{"name": "A", "transitions": [{"to": "Nowhere", "exitTime": 1}]}]}]})",
         "unknown state", 1},
        {R"({"layers": [{"states": [{"name": "A", "clip": "moonwalk"}]}]})", "unknown clip kind", 1},
        {R"({"layers": [{"states": [{"name": "A"}, {"name": "A"}]}]})", "duplicate state", 1},
        {R"({"layers": [{"states": [{"name": "A", "transitions": [{"to": "A"}]}]}]})", "needs an exit time", 1},
        {R"({"layers": [{"states": [{"name": "A", "length": -2}]}]})", "length must be above 0", 1},
        {R"({"layers": [{"mask": ["Tail"], "states": [{"name": "A"}]}]})", "not a bone name", 1},
        {R"({"layers": []})", "needs a list of layers", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LogCapture log;
        auto controller = AnimatorController::FromText(c.text, "broken");
        // Even a text without a single layer yields a controller. The fault is reported in the log
        // and not by a null pointer.
        ASSERT_TRUE(controller);
        EXPECT_TRUE(log.Mentions(c.logged)) << log.Dump();
        const int states = controller->layers.empty() ? 0 : int(controller->layers[0].states.size());
        EXPECT_EQ(states, c.states);
        HeadlessWorld world(DT);
        Animator& a = BuildFigure(world).AddComponent<Animator>();
        a.SetController(controller);
        // The damaged controller must also run: a few frames on a real figure show that what was
        // left out is not needed later.
        world.Step(5);
    }
}

TEST(AnimatorData, UnknownNamesAreLoggedOnceAndChangeNothing)
{
    Assets::SetRoot(STREETPAINT_TEST_ASSETS);
    HeadlessWorld world(DT);
    LogCapture log;
    Animator& missing = BuildFigure(world, "Ghost").AddComponent<Animator>();
    missing.controller = "NoSuchController";
    Animator& a = AnimatedFigure(world, WithLength(1.0f));
    world.Step(1);
    EXPECT_TRUE(log.Mentions("NoSuchController")) << log.Dump();
    missing.SetFloat("Speed", 1.0f);  // nothing to set, logged once

    // The same two mistakes are made in three frames in a row, yet each may be logged once.
    // Otherwise a wrong name in per-frame code would flood the log.
    for (int i = 0; i < 3; ++i) {
        a.SetFloat("Speed", 2.0f);
        a.Play("Moonwalk");
        world.Step(1);
    }
    // An unknown parameter reads as 0. This read uses the unknown id once more and must not add a
    // second line either.
    EXPECT_EQ(a.GetFloat("Speed"), 0.0f);
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Rest"));
    // The message holds the hash of the name, not the name itself, so the expected text is put
    // together with StringToHash(). It also names the object, which keeps the call on Ghost out of
    // this count.
    EXPECT_EQ(log.Count("Animator on 'Figure': no parameter with that name (id " +
                        std::to_string(Animator::StringToHash("Speed")) + ")"),
              1)
        << log.Dump();
    EXPECT_EQ(log.Count("Animator on 'Figure': Play: no state of that name (id " +
                        std::to_string(Animator::StringToHash("Moonwalk")) + ")"),
              1)
        << log.Dump();
}

TEST(AnimatorData, SceneDataNamesTheController)
{
    // Without this the scene loader would not know the type "Animator" named in the text.
    RegisterAnimTypes();
    Assets::SetRoot(STREETPAINT_TEST_ASSETS);
    HeadlessWorld world(DT);
    const SceneLoadReport report = world.LoadSceneFromText("AnimScene", R"({"objects": [
        {"name": "Gun", "components": [{"type": "Animator", "controller": "Gun", "speed": 2}]}]})");
    ASSERT_TRUE(report.loaded) << report.error;
    // Checked apart from `loaded`, so that a scene that loads but has trouble with one of its
    // entries does not pass.
    EXPECT_EQ(report.problems, 0);
    world.Step(1);
    Animator* a = world.FindObject("Gun")->GetComponent<Animator>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->speed, 2.0f);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("idle"));
}

// Builds its figure on the first frame, after the animator was first asked for a bone,
// then walks forward (its own +z) at a steady speed.
class LateFigure : public Component
{
public:
    float speed = 0.7f;

protected:
    // The hips do not exist yet, so this lookup finds nothing. The animator must not hold on to
    // that answer, as the bones are only created on the first frame.
    void OnAlive() override { GetComponent<Animator>()->GetBoneTransform(HumanBone::Hips); }
    void OnFirstFrame() override
    {
        World& world = World::Current();
        GameObject& hips = world.CreateObject("Hips", &Owner());
        hips.SetLocalPosition({0, 0.95f, 0});
        world.CreateObject("LeftLowerLeg", &world.CreateObject("LeftUpperLeg", &hips));
    }
    void Update(float dt) override { Owner().Translate(Owner().Forward() * speed * dt); }
};

TEST(AnimatorHumanoid, FeedTurnsMotionIntoLocomotionOfAFigureBuiltLate)
{
    RegisterAnimTypes();
    Assets::SetRoot(STREETPAINT_TEST_ASSETS);
    HeadlessWorld world(DT);
    GameObject& walker = world.CreateObject("Walker");
    walker.SetActive(false);
    // Turned by 90 degrees, the walker moves along the world's x axis. The feed has to measure
    // speed along the figure's own axes; taken along the world's, the two values checked below
    // would change places.
    walker.SetRotation(Quaternion::Euler(0, 90, 0));
    Animator& a = walker.AddComponent<Animator>();
    a.controller = "Humanoid";
    walker.AddComponent<LateFigure>();
    walker.AddComponent<LocomotionFeed>().fullSpeed = 1.4f;
    walker.SetActive(true);
    world.Step(90);
    // The feed gives speed as a share of full speed: 0.7 / 1.4 = 0.5, all of it forward.
    EXPECT_NEAR(a.GetFloat("Vertical"), 0.5f, 0.01f);
    EXPECT_NEAR(a.GetFloat("Horizontal"), 0.0f, 0.01f);
    GameObject* leg = a.GetBoneTransform(HumanBone::LeftUpperLeg);
    ASSERT_NE(leg, nullptr);
    float swing = 0.0f;
    for (int i = 0; i < 60; ++i) {
        world.Step(1);
        // The largest angle over a second is kept, because a stride passes through rest and a
        // single frame could catch the leg there.
        swing = std::max(swing, Quaternion::Angle(Quaternion::Identity(), leg->LocalRotation()));
    }
    EXPECT_GT(swing, 10.0f);
}

// Writes down the gun's reload cues in the order they come.
class CueRecorder : public Component
{
public:
    std::vector<std::string> cues;
    void ClipOut() { cues.push_back("ClipOut"); }
    void ClipIn() { cues.push_back("ClipIn"); }
    void SlideBack() { cues.push_back("SlideBack"); }
};

TEST(AnimatorKeys, GameControllersKeyTheirObjectsAndCallTheGunCues)
{
    RegisterComponent<CueRecorder>("CueRecorder")
        .Method("ClipOut", &CueRecorder::ClipOut)
        .Method("ClipIn", &CueRecorder::ClipIn)
        .Method("SlideBack", &CueRecorder::SlideBack);
    Assets::SetRoot(STREETPAINT_TEST_ASSETS);
    HeadlessWorld world(DT);
    LogCapture log;

    GameObject& gun = world.CreateObject("Gun");
    // Placed away from the origin so that a clip moving the gun itself instead of its model would
    // be noticed in the last check on it.
    gun.SetLocalPosition({0.3f, -0.2f, 0.5f});
    GameObject& model = world.CreateObject("Model", &gun);  // the gun's motions move its model
    Animator& g = gun.AddComponent<Animator>();
    CueRecorder& cues = gun.AddComponent<CueRecorder>();
    g.SetController(AnimatorController::Load("Gun"));
    world.Step(2);
    g.SetTrigger("reload");
    // Two seconds cover the whole reload. The recorder then holds every cue, so one that is
    // missing, repeated or out of order fails the comparison.
    world.Step(120);
    EXPECT_EQ(cues.cues, (std::vector<std::string>{"ClipOut", "ClipIn", "SlideBack"}));
    EXPECT_TRUE(g.GetCurrentAnimatorStateInfo(1).IsName("idle"));
    EXPECT_TRUE(model.LocalRotation() == Quaternion::Identity()) << "the reload turn ends at rest";
    g.CrossFade("fire", 0.0f);
    world.Step(1);
    EXPECT_LT(model.LocalPosition().z, -0.04f) << "kicked back";
    world.Step(20);
    EXPECT_NEAR(model.LocalPosition().z, 0.0f, 1e-4f);
    EXPECT_TRUE(gun.LocalPosition() == Vector3(0.3f, -0.2f, 0.5f)) << "the gun itself never moves";

    struct Case
    {
        const char* state;
        int frames;
        float scale;
    };
    // Keys in seconds: Open 0 -> 1.1 at 0.2 -> 1 at 0.3; Close 1 -> 1.1 at 0.1 -> 0 at 0.25.
    const Case cases[] = {{"Open", 0, 1.1f / 12}, {"Open", 11, 1.1f},         {"Open", 30, 1.0f},
                          {"Close", 5, 1.1f},     {"Close", 8, 1.1f * 2 / 3}, {"Close", 20, 0.0f}};
    // The state has run for frames + 1 steps when the scale is read. Open after 0 is at 1/60 s, a
    // twelfth of the way to 0.2 s, so 1.1 / 12; after 11 it is right on the key at 0.2 s. Close
    // after 8 is at 0.15 s, with 0.1 of the 0.15 s down to zero still to go, so 1.1 * 2 / 3. The
    // last case of each lies past the final key, where the value must hold.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " after " << c.frames);
        GameObject& note = world.CreateObject("Notification");
        Animator& n = note.AddComponent<Animator>();
        n.SetController(AnimatorController::Load("Notification"));
        n.Play(c.state);
        world.Step(1 + c.frames);  // the first frame enters the state and moves one frame on
        EXPECT_NEAR(note.LocalScale().x, c.scale, 0.005f);
        world.Destroy(note);
    }

    GameObject& popup = world.CreateObject("Popup");
    Animator& p = popup.AddComponent<Animator>();
    p.SetController(AnimatorController::Load("Popup"));
    world.Step(1);
    EXPECT_EQ(p.GetCurrentAnimatorClipInfoCount(0), 1) << "one clip: the popup lives 1 s";
    EXPECT_NEAR(p.GetCurrentAnimatorStateInfo(0).length, 1.0f, 1e-6f);
    // The capture began before the first controller was loaded, so this covers the gun, the
    // notification and the popup together.
    EXPECT_EQ(log.CountAt(LogLevel::Warning), 0) << log.Dump();
}

// A stride writes every bone standing does, so a layer above or a cross-fade never finds a
// bone unwritten only while the figure moves; standing still is the idle pose itself.
TEST(AnimatorClips, LocomotionWritesTheIdleBonesAtEverySpeed)
{
    AnimatorStateDef idle;
    idle.clip.kind = ClipKind::Idle;
    AnimatorStateDef walk;
    walk.clip.kind = ClipKind::Locomotion;
    // These are positions in the array of values handed to Evaluate(): index 0 is the sideways
    // input and index 1 the forward one. The idle clip reads no values, so it gets a null array of
    // size 0.
    walk.clip.xParam = 0;
    walk.clip.yParam = 1;
    Pose standing, moving;
    // Both clips are evaluated at the same time, 0.3. The idle pose may change over time, so the
    // comparison bone by bone needs the same moment in both.
    ProceduralClips::Evaluate(idle, 0.3f, nullptr, 0, standing);
    // Besides the exact zero there is an input of 1e-5, which has to count as standing still, then
    // half speed, a diagonal, a pure sidestep and walking backwards.
    const float inputs[][2] = {{0.0f, 0.0f}, {0.0f, 1e-5f}, {0.0f, 0.5f}, {-0.7f, 0.7f}, {1.0f, 0.0f}, {0.0f, -1.0f}};
    for (const auto& in : inputs) {
        SCOPED_TRACE(testing::Message() << "side " << in[0] << ", forward " << in[1]);
        ProceduralClips::Evaluate(walk, 0.3f, in, 2, moving);
        EXPECT_EQ(moving.written, standing.written);
        EXPECT_TRUE(moving.hipsWritten);
        EXPECT_NEAR(Quaternion::Angle(moving.rotation[int(HumanBone::Hips)], Quaternion::Identity()), 0.0f, 1e-3f);
        const bool still = in[0] == 0.0f && std::fabs(in[1]) < 1e-4f;
        // `still` is part of the loop condition, so for the moving inputs the loop does not run at
        // all: they must write the same bones but may turn them differently.
        for (int b = 0; still && b < HUMAN_BONE_COUNT; ++b)
            EXPECT_NEAR(Quaternion::Angle(moving.rotation[b], standing.rotation[b]), 0.0f, 1e-3f) << b;
    }
}
