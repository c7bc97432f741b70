// The GL renderer's passes with a display: the cached shadow map follows casters that
// move, the scene can be drawn smaller than the window, pass timing is opt-in, and the
// sky shows the sun.

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"

namespace
{
int Brightness(const std::vector<uint8_t>& rgba, int w, int x, int y)
{
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
    return p[0] + p[1] + p[2];
}

// Ground, a floating box and a sun behind it shining towards the camera, so the box's
// shadow lies on open ground in front of it.
struct ShadowStage
{
    World world;
    Camera* camera = nullptr;
    GameObject* box = nullptr;
    Vector3 shadowSpot;  // where the sun's ray through the box centre meets the ground

    ShadowStage()
    {
        GameObject& sun = world.CreateObject("Sun");
        sun.SetRotation(Quaternion::Euler(50.0f, 180.0f, 0.0f));
        Light& light = sun.AddComponent<Light>();
        light.type = LightType::Directional;
        light.intensity = 1.0f;
        GameObject& cam = world.CreateObject("Camera");
        cam.SetPosition({0.0f, 8.0f, -12.0f});
        cam.SetRotation(Quaternion::Euler(35.0f, 0.0f, 0.0f));
        camera = &cam.AddComponent<Camera>();
        GameObject& ground = world.CreateObject("Ground");
        ground.SetLocalScale({4.0f, 1.0f, 4.0f});
        ground.AddComponent<MeshRenderer>().SetMesh("plane");
        box = &world.CreateObject("Box");
        box->SetPosition({0.0f, 1.5f, 0.0f});
        box->AddComponent<MeshRenderer>();
        const Vector3 dir = sun.Forward();
        shadowSpot = box->Position() + dir * (box->Position().y / -dir.y);
    }

    int SpotBrightness(Window& window)
    {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        if (!window.ReadPixels(rgba, w, h))
            return -1;
        const Vector3 p = camera->WorldToScreenPoint(shadowSpot);
        return Brightness(rgba, w, static_cast<int>(p.x), h - 1 - static_cast<int>(p.y));
    }
};

// The window every test draws into; the suite is skipped without a display (the test script
// runs it under Xvfb). The window outlives each test's world.
class RenderPasses : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no DISPLAY";
        RegisterRenderTypes();
    }
    void TearDown() override { window.reset(); }

    static WindowOptions Options(const char* renderScale = "1")
    {
        WindowOptions options;
        options.vsync = false;
        options.renderScale = renderScale;
        return options;
    }

    std::unique_ptr<Window> window;
    std::string error;
};
}  // namespace

TEST_F(RenderPasses, CachedShadowMapFollowsACasterThatMoves)
{
    window = Window::Open(Options(), error);
    ASSERT_NE(window, nullptr) << error;
    {
        ShadowStage stage;
        auto frames = [&](int n) {
            for (int i = 0; i < n; ++i)
                stage.world.Frame(1.0f / 60.0f);
        };
        frames(4);
        const int shadowed = stage.SpotBrightness(*window);
        EXPECT_TRUE(RenderSystem::Of(stage.world).Stats().shadowMapReused) << "nothing moved";

        stage.box->SetPosition({60.0f, 1.5f, 0.0f});
        frames(1);
        const int lit = stage.SpotBrightness(*window);
        EXPECT_GT(lit, shadowed + 30) << "the shadow left with its box";
        frames(4);
        EXPECT_TRUE(RenderSystem::Of(stage.world).Stats().shadowMapReused) << "at rest in its new place";
        EXPECT_NEAR(stage.SpotBrightness(*window), lit, 3);

        stage.box->SetPosition({0.0f, 1.5f, 0.0f});
        frames(1);
        EXPECT_NEAR(stage.SpotBrightness(*window), shadowed, 3) << "moving, drawn over the cached map";
        frames(4);
        EXPECT_NEAR(stage.SpotBrightness(*window), shadowed, 3) << "still again, in the cached map";

        // Disabled, it casts nothing, though it never moved.
        stage.box->GetComponent<MeshRenderer>()->SetEnabled(false);
        frames(1);
        EXPECT_NEAR(stage.SpotBrightness(*window), lit, 3);
    }
}

TEST_F(RenderPasses, SmallerSceneScaledUpAndPassTimingOnRequest)
{
    window = Window::Open(Options("0.5"), error);
    ASSERT_NE(window, nullptr) << error;
    {
        ShadowStage stage;
        stage.world.Frame(1.0f / 60.0f);
        const RenderStats& stats = RenderSystem::Of(stage.world).Stats();
        EXPECT_FLOAT_EQ(stats.renderScale, 0.5f);
        for (float ms : stats.passMs)
            EXPECT_EQ(ms, 0.0f) << "timing is off unless asked for";
        const int shadowedHalf = stage.SpotBrightness(*window);

        EXPECT_FALSE(window->SetRenderScale("2"));
        EXPECT_TRUE(window->SetRenderScale("1"));
        RenderSystem::Device()->SetPassTiming(true);
        stage.world.Frame(1.0f / 60.0f);
        RenderSystem::Device()->SetPassTiming(false);
        EXPECT_FLOAT_EQ(stats.renderScale, 1.0f);
        EXPECT_GT(stats.passMs[static_cast<int>(RenderPass::Opaque)], 0.0f);
        // The same picture at either size: the shadow is where it was.
        EXPECT_NEAR(stage.SpotBrightness(*window), shadowedHalf, 12);

        // Back down after a larger size: the target is made again, and the scaled-up
        // picture shows the scene alone, edge to edge.
        EXPECT_TRUE(window->SetRenderScale("0.75"));
        stage.world.Frame(1.0f / 60.0f);
        EXPECT_TRUE(window->SetRenderScale("0.5"));
        stage.world.Frame(1.0f / 60.0f);
        EXPECT_NEAR(stage.SpotBrightness(*window), shadowedHalf, 3);
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        ASSERT_TRUE(window->ReadPixels(rgba, w, h));
        EXPECT_NEAR(Brightness(rgba, w, w - 1, 0), Brightness(rgba, w, w / 2, 0), 12) << "the top-right corner is sky";
    }
}

TEST_F(RenderPasses, SunDiscShowsWhereTheSunIsAndFadesIntoItsGlow)
{
    window = Window::Open(Options(), error);
    ASSERT_NE(window, nullptr) << error;
    {
        World world;
        GameObject& sun = world.CreateObject("Sun");
        sun.SetRotation(Quaternion::Euler(40.0f, 180.0f, 0.0f));
        Light& light = sun.AddComponent<Light>();
        light.type = LightType::Directional;
        light.intensity = 1.0f;
        // Looking up at the sun from below, with nothing else in view.
        GameObject& eye = world.CreateObject("Camera");
        eye.SetRotation(Quaternion::LookRotation(-sun.Forward(), Vector3::Up()));
        Camera& camera = eye.AddComponent<Camera>();
        world.Frame(1.0f / 60.0f);
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        ASSERT_TRUE(window->ReadPixels(rgba, w, h));
        const Vector3 disc = camera.WorldToScreenPoint(eye.Position() - sun.Forward() * 100.0f);
        const int x = static_cast<int>(disc.x), y = h - 1 - static_cast<int>(disc.y);
        ASSERT_NEAR(x, w / 2, 2);
        ASSERT_NEAR(y, h / 2, 2);
        const int centre = Brightness(rgba, w, x, y);
        const int glow = Brightness(rgba, w, x + w / 16, y);
        const int away = Brightness(rgba, w, x + w / 2 - 1, y);
        EXPECT_GT(centre, glow + 60) << "the disc is far brighter than the sky beside it";
        EXPECT_GT(glow, away) << "the glow fades with the angle to the sun";
    }
}
