// Cameras: screen points and rays agree with each other, and visibility follows the view volume.

#include <gtest/gtest.h>

#include "engine/core/HeadlessWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"

namespace
{
// Sets the global screen size for one scope. The destructor puts back 1280 x 720, also when an
// assertion leaves the test early, so later tests see the usual size. It restores that fixed size,
// not the one it found.
struct ScreenSize
{
    ScreenSize(int w, int h) { Screen::SetSize(w, h); }
    ~ScreenSize() { Screen::SetSize(1280, 720); }
};

// Spawns a camera with the given pose and vertical field of view; the clip planes keep their
// defaults. The world owns the camera, so the reference is good only as long as the world is.
Camera& PlaceCamera(HeadlessWorld& world, Vector3 position, Vector3 euler, float fov)
{
    Camera& cam = world.Spawn<Camera>("Cam");
    cam.Owner().SetPositionAndRotation(position, Quaternion::Euler(euler));
    cam.fieldOfView = fov;
    return cam;
}
}  // namespace

// Converts a pixel with a depth to a world point and back, then checks that the ray through the
// same pixel agrees.
TEST(CameraProjection, ScreenPointsAndRaysRoundTrip)
{
    struct Case
    {
        int w, h;
        float fov;
        Vector3 pos, euler;
        // x and y are pixels, z is the depth in front of the camera in world units.
        Vector3 screen;
    };
    // Covers the screen centre, the corner at (0, 0), a turned and moved camera, and a portrait
    // screen with roll.
    const Case cases[] = {
        {1280, 720, 60, {0, 0, 0}, {0, 0, 0}, {640, 360, 5}},
        {1280, 720, 60, {0, 0, 0}, {0, 0, 0}, {0, 0, 12}},
        {1920, 1080, 40, {3, 2, -7}, {15, 30, 0}, {1900, 20, 50}},
        {800, 1200, 90, {-1, 5, 2}, {60, -120, 10}, {100, 1100, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " fov " << c.fov << " at " << c.screen.x << ","
                                        << c.screen.y);
        // Comes before the projections because they depend on the screen's width and height.
        ScreenSize size(c.w, c.h);
        HeadlessWorld world;
        Camera& cam = PlaceCamera(world, c.pos, c.euler, c.fov);

        const Vector3 world3 = cam.ScreenToWorldPoint(c.screen);
        const Vector3 back = cam.WorldToScreenPoint(world3);
        EXPECT_NEAR(back.x, c.screen.x, 1e-2f);
        EXPECT_NEAR(back.y, c.screen.y, 1e-2f);
        EXPECT_NEAR(back.z, c.screen.z, 1e-3f);

        // Every point along the ray lands on the same pixel.
        const Ray ray = cam.ScreenPointToRay(c.screen);
        EXPECT_NEAR(ray.direction.Magnitude(), 1.0f, 1e-5f);
        for (float d : {0.0f, 1.0f, 30.0f}) {
            const Vector3 s = cam.WorldToScreenPoint(ray.GetPoint(d));
            EXPECT_NEAR(s.x, c.screen.x, 1e-2f) << "distance " << d;
            EXPECT_NEAR(s.y, c.screen.y, 1e-2f) << "distance " << d;
        }
        // Rays start on the near plane, not at the camera's position, so distance 0 already has
        // the near plane's depth.
        EXPECT_NEAR(cam.WorldToScreenPoint(ray.origin).z, cam.nearClipPlane, 1e-4f);
    }
}

// Checks against positions worked out by hand, which catches a mirrored or swapped axis that a
// round trip would cancel out.
TEST(CameraProjection, KnownPointsLandWhereExpected)
{
    HeadlessWorld world;
    Camera& cam = PlaceCamera(world, {0, 1, 0}, {0, 90, 0}, 90);  // looks along +x
    const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
    // The screen centre ray goes along the camera's forward.
    const Ray centre = cam.ScreenPointToRay({w / 2, h / 2, 0});
    EXPECT_TRUE(centre.direction == Vector3(1, 0, 0)) << centre.direction.x << "," << centre.direction.y;
    // With a 90 degree field, a point 45 degrees up sits on the top edge; +z is to the left.
    const Vector3 top = cam.WorldToScreenPoint({10, 11, 0});
    EXPECT_NEAR(top.y, h, 1e-2f);
    EXPECT_NEAR(top.z, 10.0f, 1e-4f);
    EXPECT_LT(cam.WorldToScreenPoint({10, 1, 2}).x, w / 2);
    // Behind the camera the depth is negative.
    EXPECT_LT(cam.WorldToScreenPoint({-5, 1, 0}).z, 0.0f);
}

// Places one box at different spots before a single camera and asks whether it is seen.
// Overlapping the view volume is enough; the box need not be wholly inside.
TEST(CameraVisibility, RendererSeenOnlyInsideSomeEnabledView)
{
    struct Case
    {
        const char* what;
        Vector3 boxAt;
        bool seen;
    };
    // With a 60 degree field on a 16:9 screen, the view at depth 10 reaches 10 x tan 30 x 16/9,
    // about 10.26, to each side. A 1 m box centred at 10.5 begins at 10.0 and so pokes in; one
    // centred at 40 does not.
    const Case cases[] = {
        {"ahead", {0, 0, 10}, true},
        {"behind", {0, 0, -10}, false},
        {"far off to the side", {40, 0, 10}, false},
        {"straddling the edge", {10.5f, 0, 10}, true},
        {"beyond the far plane", {0, 0, 120}, false},
        {"closer than the near plane but overlapping it", {0, 0, 0.2f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessWorld world;
        Camera& cam = PlaceCamera(world, {0, 0, 0}, {0, 0, 0}, 60);
        // Brings the far plane in front of the box at 120.
        cam.farClipPlane = 100.0f;
        MeshRenderer& box = world.Spawn<MeshRenderer>("Box");
        box.Owner().SetPosition(c.boxAt);
        world.Step();
        EXPECT_EQ(box.IsVisible(), c.seen);
    }
}

// The box stands behind the first camera and ahead of the second, so its visibility hangs on the
// second alone.
TEST(CameraVisibility, DisabledCamerasAndHiddenRenderersSeeNothing)
{
    HeadlessWorld world;
    Camera& front = PlaceCamera(world, {0, 0, 0}, {0, 0, 0}, 60);
    Camera& back = PlaceCamera(world, {0, 0, 0}, {0, 180, 0}, 60);
    MeshRenderer& box = world.Spawn<MeshRenderer>("Box");
    box.Owner().SetPosition({0, 0, -10});
    world.Step();
    EXPECT_TRUE(box.IsVisible());  // the second camera looks at it

    // Each switch is undone before the next one is tried, so one cause is tested at a time. No
    // frame is stepped in between: the answer must follow the switches at once.
    back.SetEnabled(false);
    EXPECT_FALSE(box.IsVisible());
    back.SetEnabled(true);
    box.SetEnabled(false);
    EXPECT_FALSE(box.IsVisible());
    box.SetEnabled(true);
    // Deactivating the owner counts like disabling the camera. With both gone there is no main
    // camera either, and the result is null.
    back.Owner().SetActive(false);
    front.Owner().SetActive(false);
    EXPECT_FALSE(box.IsVisible());
    EXPECT_EQ(Camera::Main(), nullptr);
}

// Without a tag the first camera is main. A tagged one takes over as soon as it is tagged, and
// gives way again when disabled.
TEST(CameraMain, PrefersTheTaggedCamera)
{
    HeadlessWorld world;
    Camera& first = PlaceCamera(world, {}, {}, 60);
    Camera& tagged = PlaceCamera(world, {}, {}, 60);
    EXPECT_EQ(Camera::Main(), &first);
    tagged.Owner().SetTag("MainCamera");
    EXPECT_EQ(Camera::Main(), &tagged);
    tagged.SetEnabled(false);
    EXPECT_EQ(Camera::Main(), &first);
}

// A zero field of view would lead to a division by tan 0, and a NaN far plane makes ordinary
// comparisons false. Results must stay finite, and a box straight ahead must still be seen.
TEST(CameraProjection, BadTuningGivesFiniteResults)
{
    HeadlessWorld world;
    Camera& cam = PlaceCamera(world, {0, 0, 0}, {0, 0, 0}, 0.0f);
    cam.nearClipPlane = -1.0f;
    cam.farClipPlane = NAN;
    const Vector3 s = cam.WorldToScreenPoint({0.5f, 0.5f, 10});
    EXPECT_TRUE(s.IsFinite());
    EXPECT_TRUE(cam.ScreenPointToRay({10, 10, 0}).direction.IsFinite());
    MeshRenderer& box = world.Spawn<MeshRenderer>("Box");
    box.Owner().SetPosition({0, 0, 10});
    EXPECT_TRUE(box.IsVisible());
}

// Components must unregister from the world they were created in, even if another world is current
// when they are disabled.
TEST(RenderSystemWorlds, ComponentsLeaveTheWorldTheyJoined)
{
    HeadlessWorld a;
    MeshRenderer& box = a.Spawn<MeshRenderer>("Box");
    Camera& cam = PlaceCamera(a, {0, 0, -5}, {0, 0, 0}, 60);
    {
        HeadlessWorld b;  // current while it lives
        box.SetEnabled(false);
        cam.SetEnabled(false);
        // Shows that nothing was moved into the second world; the checks after the block show that
        // the first world let go of both.
        EXPECT_TRUE(RenderSystem::Of(b).MeshRenderers().empty());
    }
    EXPECT_TRUE(RenderSystem::Of(a).MeshRenderers().empty());
    EXPECT_TRUE(RenderSystem::Of(a).Cameras().empty());
}
