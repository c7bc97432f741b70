// The viewer scene from its data file: headless state, and (with a display) its picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/anim/AnimTypes.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/HumanoidFigure.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/tween/TweenTypes.h"
#include "engine/ui/UiTypes.h"

namespace
{
// The viewer scene also holds UI, animation and audio parts.
void RegisterViewerTypes()
{
    // The tests in this file each call this before loading the scene, so in one run of the suite
    // it happens several times in the same process and has to stand being repeated.
    RegisterRenderTypes();
    RegisterUiTypes();
    RegisterTweenTypes();
    RegisterAnimTypes();
    RegisterAudioTypes();
}
}  // namespace

TEST(ViewerScene, LoadsItsLightingCameraAndWalker)
{
    RegisterViewerTypes();
    HeadlessWorld world;
    ASSERT_TRUE(world.LoadScene("Viewer").loaded);
    world.Step();

    const RenderSettings& settings = RenderSystem::Of(world).settings;
    EXPECT_TRUE(settings.fog);
    EXPECT_EQ(settings.fogColor, Color::FromBytes(0xc4, 0xd8, 0xe8));
    EXPECT_EQ(settings.SkyExposure(), 1.0f);
    ASSERT_NE(RenderSystem::Of(world).Sun(), nullptr);
    ASSERT_NE(Camera::Main(), nullptr);
    EXPECT_EQ(Camera::Main()->Owner().Name(), "Main Camera");

    // Boxes of three materials.
    std::vector<MeshRenderer*> boxes;
    world.FindObject("Boxes")->FindAllInChildren(boxes);
    std::vector<const Material*> materials;
    // Materials are told apart by pointer, so boxes sharing one Material count once, while two
    // separate Materials that look the same would count as two.
    for (MeshRenderer* r : boxes)
        if (std::find(materials.begin(), materials.end(), r->SharedMaterial()) == materials.end())
            materials.push_back(r->SharedMaterial());
    EXPECT_EQ(materials.size(), 3u);

    ParticleSystem* fountain = world.FindObject("Paint Fountain")->GetComponent<ParticleSystem>();
    ASSERT_NE(fountain, nullptr);
    EXPECT_TRUE(fountain->IsPlaying());

    // The walker keeps to its circle and stays in view.
    GameObject* walker = world.FindObject("Walker");
    ASSERT_NE(walker, nullptr);
    ASSERT_NE(walker->GetComponent<HumanoidFigure>()->Head(), nullptr);
    // Taken by value before stepping, so it stays the starting point while the walker moves.
    const Vector3 start = walker->Position();
    world.Step(120);
    const Vector3 centre{0, 0, 3};
    // On a circle of radius 3, a distance of 1 from the start is about 19 degrees of arc. A speed
    // that completed a whole lap in these 120 steps would fail here although the walker moves.
    EXPECT_GT(Vector3::Distance(walker->Position(), start), 1.0f);
    // The distance includes height: a walker 0.1 above the centre's level would measure 3.0017 and
    // miss the 1e-3 tolerance.
    EXPECT_NEAR(Vector3::Distance(walker->Position(), centre), 3.0f, 1e-3f);
    EXPECT_TRUE(walker->GetComponent<HumanoidFigure>()->Head()->GetComponent<MeshRenderer>()->IsVisible());
}

TEST(ViewerScene, LightingDoesNotOutliveItsScene)
{
    RegisterViewerTypes();
    HeadlessWorld world;
    ASSERT_TRUE(world.LoadScene("Viewer").loaded);
    // Held by reference across both loads below, so the checks see what each load does to the
    // world's live settings.
    RenderSettings& settings = RenderSystem::Of(world).settings;
    settings.Sky().SetFloat(PROP_EXPOSURE, 0.3f);  // as a day-night cycle would
    settings.fogColor = Color::Blue;
    // This scene has a camera and no environment of its own, so whatever the settings hold
    // afterwards comes from the reset.
    ASSERT_TRUE(world.LoadSceneFromText("Bare", R"({"objects": [{"name": "Cam", "components": [{"type": "Camera"}]}]})")
                    .loaded);
    EXPECT_EQ(settings.fogColor, RenderSettings{}.fogColor);
    EXPECT_EQ(settings.skybox, nullptr);
    EXPECT_EQ(settings.SkyExposure(), 1.0f) << "the built-in sky";

    // Coming back applies the scene's own environment again.
    ASSERT_TRUE(world.LoadScene("Viewer").loaded);
    EXPECT_EQ(settings.fogColor, Color::FromBytes(0xc4, 0xd8, 0xe8));
    ASSERT_NE(settings.skybox, nullptr);
    // The 0.3 written above went into the sky's material; a load that kept using that same
    // material would still show it here.
    EXPECT_EQ(settings.SkyExposure(), 1.0f) << "the scene's sky is defined afresh";
}

namespace
{
struct Pixel
{
    // Wider than the bytes they come from, so a failure message streams them as numbers, not
    // characters.
    int r, g, b;
};
Pixel At(const std::vector<uint8_t>& rgba, int w, int x, int y)
{
    // Four bytes per pixel, rows counted from the top: in a 640 wide picture (3, 2) starts at byte
    // (2 * 640 + 3) * 4 = 5132. The range is not checked, so callers keep x and y inside the
    // picture.
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
    return {p[0], p[1], p[2]};
}

// How many of ten points across row y pass the check (UI drawn over the scene may
// cover a few of them).
template <class Check>
int CountAcross(const std::vector<uint8_t>& rgba, int w, int y, Check check)
{
    int n = 0;
    // Samples the middles of ten equal strips: for w = 640, x runs 32, 96, ... 608 and stays off
    // the edges.
    for (int i = 0; i < 10; ++i)
        n += check(At(rgba, w, w * (2 * i + 1) / 20, y)) ? 1 : 0;
    return n;
}
}  // namespace

// Needs a display (the test script runs the suite under Xvfb); skipped without one.
TEST(ViewerScreenshot, SkyAboveGroundBelowAndBatchedBoxes)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no DISPLAY";
    RegisterViewerTypes();
    std::string error;
    WindowOptions options;
    options.vsync = false;
    // Declared outside the block below so that the world is destroyed while the window still
    // exists, even when a failed ASSERT returns early.
    std::unique_ptr<Window> window = Window::Open(options, error);
    ASSERT_NE(window, nullptr) << error;
    {
        World world;
        ASSERT_TRUE(world.LoadScene("Viewer").loaded);
        for (int i = 0; i < 5; ++i)
            world.Frame(1.0f / 60.0f);
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        ASSERT_TRUE(window->ReadPixels(rgba, w, h));
        ASSERT_GT(w, 100);
        ASSERT_GT(h, 100);
        const Pixel top = At(rgba, w, w / 2, 2);
        EXPECT_GE(CountAcross(rgba, w, 2, [](Pixel p) { return p.b > 150 && p.b > p.r + 40; }), 7)
            << "sky blue at the top, e.g. " << top.r << "," << top.g << "," << top.b;
        EXPECT_GE(CountAcross(rgba, w, h - 3, [](Pixel p) { return p.g > p.r && p.g > p.b + 30; }), 7)
            << "green ground at the bottom";
        // A copy, because later frames bring new numbers and these are the baseline for the batch
        // check.
        const RenderStats before = RenderSystem::Of(world).Stats();
        EXPECT_GT(before.drawCalls, 1);

        // A darker sky at a lower exposure.
        RenderSystem::Of(world).settings.Sky().SetFloat(PROP_EXPOSURE, 0.2f);
        world.Frame(1.0f / 60.0f);
        ASSERT_TRUE(window->ReadPixels(rgba, w, h));
        EXPECT_GE(CountAcross(rgba, w, 2, [](Pixel p) { return p.b < 90; }), 7) << "a darker sky";

        // Two hundred boxes, each with its own colour, still draw as one batch.
        Material* brick = Materials::Find("ViewerBrick");
        ASSERT_NE(brick, nullptr);
        // Fills a grid of 20 by 10: x from -10 to 9, z from 8 to 17.
        for (int i = 0; i < 200; ++i) {
            MeshRenderer& box = world.CreateObject("Extra").AddComponent<MeshRenderer>();
            box.Owner().SetPosition({-10.0f + (i % 20), 0.5f, 8.0f + static_cast<float>(i / 20)});
            box.material = brick;
            box.GetMaterial()->SetColor(Color(i / 200.0f, 0.5f, 0.5f));
        }
        world.Frame(1.0f / 60.0f);
        const RenderStats after = RenderSystem::Of(world).Stats();
        EXPECT_GE(after.instances, before.instances + 150);
        // One draw per box would add about 200 calls; a single extra one is allowed for the new
        // batch.
        EXPECT_LE(after.drawCalls, before.drawCalls + 1);
    }
    window.reset();
}
