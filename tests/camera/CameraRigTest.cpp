/*
 * Steps a third-person camera rig in a headless world and checks where the camera ends up and
 * which way it looks. Each test builds its own world, lets a fixture helper or a scene text place
 * a player and a rig, advances whole frames of DT, then reads the rig's angles and the camera
 * object's pose. The expected poses are recomputed from the rig's own distance, offset and margin,
 * so a change of those defaults mostly carries through. Mouse input goes through a static feed
 * shared between tests, not through the world.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/camera/CameraTypes.h"
#include "engine/camera/ThirdPersonCameraRig.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"

namespace
{
constexpr float DT = 1.0f / 60.0f;

class CameraRig : public testing::Test
{
protected:
    // Registration comes first because the scene test names the rig by its type string. The feed
    // is cleared here and again in TearDown, so an axis left set by a failed test cannot turn the
    // next rig.
    void SetUp() override
    {
        RegisterCameraTypes();
        Input::Feed::Reset();
    }
    void TearDown() override { Input::Feed::Reset(); }

    // A player at `at` and a rig following it rigidly.
    ThirdPersonCameraRig& Rig(HeadlessWorld& world, GameObject*& player, Vector3 at = {})
    {
        player = &world.CreateObject("Player");
        player->SetPosition(at);
        GameObject& cam = world.CreateObject("Camera");
        // The camera object stays inactive until the target and sharpness are set, so the rig does
        // not start with its defaults.
        cam.SetActive(false);
        ThirdPersonCameraRig& rig = cam.AddComponent<ThirdPersonCameraRig>();
        rig.target = player;
        // Zero sharpness means no easing, so the pose can be compared exactly after any frame.
        // Tests about easing raise followSharpness again before their first step.
        rig.followSharpness = 0.0f;
        rig.rotationSharpness = 0.0f;
        cam.SetActive(true);
        return rig;
    }
};

void ExpectNear(Vector3 a, Vector3 b, float tol = 1e-3f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
}  // namespace

TEST_F(CameraRig, OrbitsWithTheMouseAxesAndHoldsPitchInItsLimits)
{
    struct Case
    {
        float mouseX, mouseY;
        int frames;
        float yaw, pitch;
    };
    // The rig starts at yaw 0 and pitch 10. Ten frames of 1 unit give 10 x 2 = 20 degrees, and the
    // same leftwards gives -20, stored as 340. Upward movement lowers pitch: 10 - 5 x 2 = 0. The
    // last two would reach -590 and 610 without the limits.
    const Case cases[] = {
        {1.0f, 0.0f, 10, 20.0f, 10.0f},    // 2 degrees per unit per frame
        {-1.0f, 0.0f, 10, 340.0f, 10.0f},  // wraps below 0
        {0.0f, 1.0f, 5, 0.0f, 0.0f},       // up looks up
        {0.0f, 5.0f, 60, 0.0f, -35.0f},    // held at the upper limit
        {0.0f, -5.0f, 60, 0.0f, 60.0f},    // and at the lower one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mouseX << ", " << c.mouseY << " for " << c.frames);
        HeadlessWorld world(DT);
        GameObject* player = nullptr;
        ThirdPersonCameraRig& rig = Rig(world, player, {3, 0, -2});
        // One step without input lets the rig take its starting angles, so exactly c.frames frames
        // turn it.
        world.Step(1);
        Input::Feed::SetAxis("Mouse X", c.mouseX);
        Input::Feed::SetAxis("Mouse Y", c.mouseY);
        world.Step(c.frames);
        Input::Feed::Reset();
        EXPECT_NEAR(rig.yaw, c.yaw, 1e-3f);
        EXPECT_NEAR(rig.pitch, c.pitch, 1e-3f);
        // Behind the orbit centre along the view, at the rig's distance.
        const GameObject& cam = rig.Owner();
        // The offset turns with yaw but not with pitch, so looking up or down leaves the orbit
        // centre in place.
        const Vector3 pivot = player->Position() + Quaternion::Euler(0, rig.yaw, 0) * rig.offset;
        ExpectNear(cam.Position() + cam.Forward() * rig.distance, pivot);
        // Compared with the table's angles rather than the rig's, so the angles and the camera's
        // real rotation are checked independently.
        ExpectNear(cam.Forward(), Quaternion::Euler(c.pitch, c.yaw, 0) * Vector3::Forward());
    }
}

TEST_F(CameraRig, EasesAfterAMovingTargetAndStartsBehindIt)
{
    HeadlessWorld world(DT);
    GameObject* player = nullptr;
    ThirdPersonCameraRig& rig = Rig(world, player);
    // Facing 90 degrees is looking along +x, so the camera must start on the -x side, raised by
    // the sine of the 10 degree pitch above the 1.6 m orbit centre.
    player->SetRotation(Quaternion::Euler(0, 90, 0));
    rig.followSharpness = 10.0f;
    world.Step(1);
    EXPECT_NEAR(rig.yaw, 90.0f, 1e-3f) << "takes the target's heading";
    Vector3 start = rig.Owner().Position();
    ExpectNear(
        start,
        Vector3{-rig.distance * std::cos(10 * Mathf::DEG2RAD), 1.6f + rig.distance * std::sin(10 * Mathf::DEG2RAD), 0},
        1e-3f);

    player->Translate({0, 0, 6});
    world.Step(1);
    // The share of the gap closed in one frame: 1 - exp(-10/60) is about 0.154, so the camera
    // covers about 0.92 of the 6 m. After 120 more frames the rest is far below the tolerance.
    const float share = 1.0f - std::exp(-10.0f * DT);
    EXPECT_NEAR(rig.Owner().Position().z - start.z, 6.0f * share, 1e-3f);
    world.Step(120);
    EXPECT_NEAR(rig.Owner().Position().z, 6.0f, 1e-3f);
}

TEST_F(CameraRig, FacesItsLookAtTargetUntilItIsGone)
{
    HeadlessWorld world(DT);
    GameObject* player = nullptr;
    ThirdPersonCameraRig& rig = Rig(world, player);
    GameObject& head = world.CreateObject("Head", player);
    head.SetLocalPosition({0, 1.7f, 0});
    rig.SetLookAt(&head);
    rig.lookAtOffset = {0.5f, 0, 0};
    world.Step(2);
    EXPECT_EQ(rig.LookAt(), &head);
    const GameObject& cam = rig.Owner();
    // The look-at offset is turned by the rig's view angles, not by the head's own rotation.
    const Vector3 aim = head.Position() + Quaternion::Euler(rig.pitch, rig.yaw, 0) * rig.lookAtOffset;
    ExpectNear(cam.Forward(), (aim - cam.Position()).Normalized());

    world.Destroy(head);
    world.Step(1);
    // The rig must not keep a dangling pointer: once the object is destroyed, LookAt() gives null
    // and the view falls back to plain yaw and pitch.
    EXPECT_EQ(rig.LookAt(), nullptr);
    ExpectNear(cam.Forward(), Quaternion::Euler(rig.pitch, rig.yaw, 0) * Vector3::Forward());
}

TEST_F(CameraRig, SceneRigUnderThePlayerFollowsItsParent)
{
    HeadlessWorld world(DT);
    LogCapture log;
    const SceneLoadReport report = world.LoadSceneFromText("Level", R"({"objects": [
        {"name": "Player", "position": [5, 0, 5], "children": [
          {"name": "CameraRig", "components": [{"type": "ThirdPersonCameraRig", "distance": 2,
            "offset": [0.4, 1.5, 0], "pitch": 0, "followSharpness": 0, "rotationSharpness": 0}]}]},
        {"name": "Stray", "components": [{"type": "ThirdPersonCameraRig"}]}]})");
    ASSERT_TRUE(report.loaded) << report.error;
    // The stray rig has neither target nor parent, yet it is not a load problem; it is reported in
    // the log instead, as checked below.
    EXPECT_EQ(report.problems, 0) << log.Dump();
    world.Step(2);
    const GameObject* rig = world.FindObject("Player/CameraRig");
    ASSERT_NE(rig, nullptr);
    // No target is named, so the parent player at (5, 0, 5) is followed: x is 5 + 0.4, y is 1.5,
    // and z is 5 - 2 for the distance.
    ExpectNear(rig->Position(), {5.4f, 1.5f, 3.0f});
    EXPECT_TRUE(log.Mentions("ThirdPersonCameraRig on 'Stray': no target to follow")) << log.Dump();
}

TEST_F(CameraRig, WallBehindThePlayerPullsTheCameraIn)
{
    HeadlessWorld world(DT);
    GameObject* player = nullptr;
    ThirdPersonCameraRig& rig = Rig(world, player);
    // A level view keeps the camera straight behind the player on z, so z alone tells its
    // distance.
    rig.pitch = 0.0f;
    rig.followSharpness = 5.0f;
    // A wall 2 m behind the orbit centre (which is 1.6 m up, at z = 0), and a trigger nearer.
    GameObject& wall = world.CreateObject("Wall");
    wall.SetActive(false);
    wall.SetPosition({0, 1.6f, -2.5f});
    wall.AddComponent<BoxCollider>().size = {6, 6, 1};
    wall.SetActive(true);
    GameObject& zone = world.CreateObject("Zone");
    zone.SetActive(false);
    zone.SetPosition({0, 1.6f, -1.0f});
    BoxCollider& trigger = zone.AddComponent<BoxCollider>();
    trigger.size = {6, 6, 0.5f};
    trigger.isTrigger = true;
    zone.SetActive(true);
    world.Step(3);  // a physics step places the colliders
    // Snap skips the easing that followSharpness 5 would cause. The wall's face is at -2.5 + 0.5 =
    // -2, and the camera stops wallMargin before it. The trigger, spanning -1.25 to -0.75, must
    // not hold it nearer.
    rig.Snap();
    EXPECT_NEAR(rig.Owner().Position().z, -2.0f + rig.wallMargin, 1e-3f);

    // The wall goes: the camera eases back out to its full distance.
    world.Destroy(wall);
    world.Step(3);
    // After three frames the camera must be strictly between the two places: it has started out
    // but has not jumped.
    const float z = rig.Owner().Position().z;
    EXPECT_LT(z, -2.0f + rig.wallMargin);
    EXPECT_GT(z, -rig.distance);
    world.Step(200);
    EXPECT_NEAR(rig.Owner().Position().z, -rig.distance, 1e-3f);
}
