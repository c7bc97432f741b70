// Paint layers on screen: the renderer blends each painted renderer's own layer over its
// colour, uploads later decals, and leaves unpainted neighbours of the same batch alone.

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/PaintKit.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/render/Window.h"

namespace
{
// Three grey 2 x 2 m panels side by side, 6 m in front of the camera, lit head-on.
struct PaintStage
{
    // Owns the scene's objects; the camera and panel pointers below point into it and are good
    // only while the stage exists.
    World world;
    Camera* camera = nullptr;
    MeshRenderer* panels[3] = {};

    PaintStage()
    {
        // Without fog and shadows, a panel's colour comes from its material, its paint and the
        // light alone.
        world.System<RenderSystem>().settings.fog = false;
        world.System<RenderSystem>().settings.shadows = false;
        GameObject& sun = world.CreateObject("Sun");
        sun.SetRotation(Quaternion::Euler(10.0f, 0.0f, 0.0f));
        Light& light = sun.AddComponent<Light>();
        light.type = LightType::Directional;
        light.intensity = 1.0f;
        GameObject& cam = world.CreateObject("Camera");
        cam.SetPosition({0.0f, 0.0f, -6.0f});
        camera = &cam.AddComponent<Camera>();
        for (int i = 0; i < 3; ++i) {
            GameObject& o = world.CreateObject("Panel");
            // Centres at x = -2.2, 0 and 2.2 leave a gap of 0.2 m between the 2 m wide panels.
            o.SetPosition({(i - 1) * 2.2f, 0.0f, 0.0f});
            MeshRenderer& r = o.AddComponent<MeshRenderer>();
            r.meshScale = {2.0f, 2.0f, 0.2f};
            // Asking for the renderer's own material keeps the grey out of the shared default.
            r.GetMaterial()->SetColor({0.5f, 0.5f, 0.5f, 1.0f});
            panels[i] = &r;
        }
    }

    // Places a decal at an offset in metres from the panel's centre. It is projected from z = -3
    // along +z, so it lands on the face turned to the camera.
    void Paint(int panel, Vector2 at, Color color, const Texture* decal)
    {
        PaintKit::SetDecalColor(color);
        const Vector3 p = panels[panel]->Owner().Position();
        PaintKit::Paint(panels[panel]->Owner(), {p.x + at.x, p.y + at.y, -3.0f}, Quaternion::Identity(), decal, {2.0f});
    }

    // Red minus green at a point on a panel's front, as drawn.
    int Redness(Window& window, int panel, Vector2 at)
    {
        // Reads back what the last frame drew, so a frame must be drawn after painting and before
        // calling this.
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        if (!window.ReadPixels(rgba, w, h))
            return -999;
        // The panel is 0.2 m thick, so its front face lies 0.1 m nearer to the camera than its
        // centre.
        const Vector3 p = panels[panel]->Owner().Position() + Vector3{at.x, at.y, -0.1f};
        const Vector3 s = camera->WorldToScreenPoint(p);
        // Screen points count y from the bottom but the picture's rows start at the top, hence the
        // flip: with a height of 720, y = 360 reads row 359. Each pixel takes four bytes.
        const uint8_t* px = &rgba[(static_cast<size_t>(h - 1 - static_cast<int>(s.y)) * w + static_cast<int>(s.x)) * 4];
        return int(px[0]) - int(px[1]);
    }
};

class PaintDraw : public testing::Test
{
protected:
    // Needs a real window, so it skips where no display is set. Paint settings and decal angle are
    // global and are fixed here, giving decals the same footprint in each test.
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no DISPLAY";
        RegisterRenderTypes();
        PaintSettings s;
        s.textureSize = 128;
        PaintKit::Configure(s);
        PaintKit::SetDecalAngle(0.0f);
        solid = Textures::Create("paint draw solid", 4, 4, Color::White);
        WindowOptions options;
        options.vsync = false;
        window = Window::Open(options, error);
        ASSERT_NE(window, nullptr) << error;
    }
    // Runs after a skip too, when the window is still null and resetting it does nothing. The
    // default paint settings are restored for later tests.
    void TearDown() override
    {
        window.reset();
        PaintKit::Configure(PaintSettings{});
    }

    std::unique_ptr<Window> window;
    std::string error;
    Texture* solid = nullptr;
};
}  // namespace

TEST_F(PaintDraw, PaintShowsOnItsOwnRendererAndLaterDecalsAreUploaded)
{
    PaintStage stage;
    stage.world.Frame(1.0f / 60.0f);
    // The unpainted reading is the baseline for later comparisons; equal red and green give about
    // 0.
    const int grey = stage.Redness(*window, 1, {0, 0});
    EXPECT_NEAR(grey, 0, 4) << "unpainted grey";

    // Both panels are painted before one frame is drawn, so two layers are first uploaded
    // together. Red pushes the difference above 60, green below -60.
    stage.Paint(1, {0, 0}, Color::Red, solid);
    stage.Paint(2, {0.5f, 0.5f}, Color::Green, solid);
    stage.world.Frame(1.0f / 60.0f);
    EXPECT_GT(stage.Redness(*window, 1, {0, 0}), 60) << "red paint in the middle panel's centre";
    EXPECT_NEAR(stage.Redness(*window, 1, {0.7f, 0.7f}), grey, 4) << "outside the decal";
    EXPECT_NEAR(stage.Redness(*window, 0, {0, 0}), grey, 4) << "an unpainted panel of the same batch";
    EXPECT_LT(stage.Redness(*window, 2, {0.5f, 0.5f}), -60) << "each painted panel shows its own layer";
    EXPECT_NEAR(stage.Redness(*window, 2, {0, 0}), grey, 4) << "the green decal sits off centre";

    // A later decal on a layer already uploaded goes up as a changed rectangle.
    stage.Paint(1, {-0.6f, -0.6f}, Color::Red, solid);
    stage.world.Frame(1.0f / 60.0f);
    // The new decal must appear without wiping the earlier one, since only part of the layer is
    // sent.
    EXPECT_GT(stage.Redness(*window, 1, {-0.6f, -0.6f}), 60);
    EXPECT_GT(stage.Redness(*window, 1, {0, 0}), 60) << "the first decal is still there";
}
