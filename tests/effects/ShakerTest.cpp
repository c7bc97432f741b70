// Camera shake: random jitter around the rest place for the shake's length, then a smooth return.

#include <gtest/gtest.h>

#include "app/GameTypes.h"
#include "effects/Shaker.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/input/Input.h"

namespace
{
// The shaker sits on the rig and the camera is the rig's child. The camera gets its place before
// the shaker is added and a frame runs, so the base position taken from it is already the rest
// place. The fixed seed makes the jitter repeat from run to run.
class CameraShake : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterGameTypes();
        Random::Seed(7);
        Input::Feed::Reset();
        GameObject& rig = world.CreateObject("Rig");
        camera = &world.CreateObject("Camera", &rig);
        camera->SetLocalPosition(rest);
        shaker = &rig.AddComponent<Shaker>();
        shaker->shakeAmount = 0.05f;
        shaker->shakeSpeed = 5.0f;
        shaker->shakeDuration = 0.2f;
        world.Step(1);
    }

    // Measured in the rig's space, because rest is a local position.
    float Offset() const { return Vector3::Distance(camera->LocalPosition(), rest); }

    HeadlessWorld world;  // 60 frames a second
    const Vector3 rest{0.0f, 1.6f, -3.0f};
    GameObject* camera = nullptr;
    Shaker* shaker = nullptr;
};
}  // namespace

TEST_F(CameraShake, JittersWithinItsStrengthThenReturnsToRest)
{
    EXPECT_EQ(shaker->basePosition, rest);
    shaker->StartShake(0.3f, 0.05f);
    float largest = 0.0f;
    int shakingFrames = 0;
    // The limit of 30 frames lets a shake that never stops fail the count below instead of looping
    // for ever.
    for (int i = 0; i < 30 && shaker->startShake; ++i) {
        world.Step(1);
        largest = std::max(largest, Offset());
        ++shakingFrames;
    }
    EXPECT_NEAR(shakingFrames, 18, 1) << "0.3 s at 60 frames a second";
    EXPECT_GT(largest, 0.005f) << "the camera moved";
    EXPECT_LE(largest, 0.05f) << "never further than the strength";
    float previous = Offset();
    for (int i = 0; i < 60; ++i) {
        world.Step(1);
        EXPECT_LE(Offset(), previous + 1e-6f) << "the return does not overshoot, frame " << i;
        previous = Offset();
    }
    EXPECT_LT(Offset(), 1e-4f);
    EXPECT_EQ(shaker->time, 0.0f);
}

TEST_F(CameraShake, ARestartStartsTheTimeOver)
{
    shaker->StartShake(0.3f, 0.05f);
    // 12 frames are 0.2 s, which leaves 0.1 s of the 0.3 s.
    world.Step(12);
    EXPECT_NEAR(shaker->time, 0.1f, 1e-4f);
    shaker->StartShake(0.3f, 0.02f);
    EXPECT_FLOAT_EQ(shaker->time, 0.3f);
    EXPECT_FLOAT_EQ(shaker->targetShakeAmount, 0.02f);
    // 17 frames come to 0.283 s and 19 to 0.317 s, so the two checks lie on either side of the 0.3
    // s end.
    world.Step(17);
    EXPECT_TRUE(shaker->startShake) << "still running 0.28 s after the restart";
    world.Step(2);
    EXPECT_FALSE(shaker->startShake);
}

TEST_F(CameraShake, JumpButtonStartsTheSceneShake)
{
    Input::Feed::SetButton("Jump", true);
    world.Step(1);
    Input::Feed::EndFrame(world.frameSeconds);
    EXPECT_TRUE(shaker->startShake);
    EXPECT_FLOAT_EQ(shaker->targetShakeAmount, shaker->shakeAmount);
    // One frame is already gone from the 0.2 s, as the countdown begins in the frame that sees the
    // button.
    EXPECT_NEAR(shaker->time, 0.2f - 1.0f / 60.0f, 1e-5f);
    Input::Feed::Reset();
}

TEST_F(CameraShake, InstanceIsLookedUpAndForgottenWithItsShaker)
{
    EXPECT_EQ(Shaker::Instance(), shaker);
    Destroy(shaker->Owner());
    // No frame has run since the destruction, so the lookup must drop the shaker at once.
    EXPECT_EQ(Shaker::Instance(), nullptr);
    world.Step(1);
    Shaker& later = world.Spawn<Shaker>("Later");
    EXPECT_EQ(Shaker::Instance(), &later);
}

TEST(CameraShakeAlone, WithoutACameraItWarnsOnceAndStaysStill)
{
    RegisterGameTypes();
    LogCapture log;
    HeadlessWorld world;
    Shaker& s = world.Spawn<Shaker>("Bare");
    s.StartShake();
    // Five frames of shaking, so a warning given per frame would count 5.
    world.Step(5);
    EXPECT_EQ(log.CountAt(LogLevel::Warning), 1) << log.Dump();
    EXPECT_TRUE(log.Mentions("no child to shake"));
}
