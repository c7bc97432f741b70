// The surface painter: which button paints how (continuous translucent strokes, one stamp per
// press, random palette colours and angles, erasing), which decal each named surface gets,
// and paint through every surface along the ray.

#include <gtest/gtest.h>

#include "app/GameTypes.h"
#include "effects/Painter.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/PaintKit.h"
#include "engine/render/PaintSurface.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "menus/UIScaller.h"

namespace
{
// Drives the painter through the input feed and UIScaller's static fields, then samples the paint
// on panels placed along its ray. Input, UIScaller and PaintKit keep static state, so they are
// reset before and after each test. The random seed is fixed to make colours and angles
// repeatable.
class PainterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterGameTypes();
        Input::Feed::Reset();
        Random::Seed(11);
        PaintSettings s;
        s.textureSize = 128;
        PaintKit::Configure(s);
        UIScaller::ResetClassState();
        solid = Textures::Create("painter test solid", 8, 8, Color::White);
        half = Textures::Create("painter test half", 8, 8, Color::Clear);
        // Columns 0 to 3 turn white and 4 to 7 stay clear, so the decal paints on one side of its
        // centre.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 4; ++x)
                half->SetPixel(x, y, Color::White);
        // Set here and not on the painter, because the painter copies this texture over its own
        // Decal every frame.
        UIScaller::current = solid;
        world.System<Physics>();
        painter = &world.Spawn<Painter>("Painter");
        painter->colors = {Color::Red, Color::Green, Color::Blue};
        painter->Decal2 = solid;
    }
    void TearDown() override
    {
        Input::Feed::Reset();
        UIScaller::ResetClassState();
        PaintKit::Configure(PaintSettings{});
    }

    // A 4 x 4 x 0.2 m panel across the painter's ray at `z`.
    MeshRenderer& Panel(const char* name, float z)
    {
        GameObject& o = world.CreateObject(name);
        o.SetActive(false);
        o.SetPosition({0, 0, z});
        o.AddComponent<BoxCollider>().size = {4, 4, 0.2f};
        MeshRenderer& r = o.AddComponent<MeshRenderer>();
        r.meshScale = {4, 4, 0.2f};
        o.SetActive(true);
        // Brings the new collider into the physics scene at once, so that the painter's ray can
        // hit it in the very next step.
        Physics::SyncTransforms();
        return r;
    }
    // The step has to come before EndFrame: the painter must see a new press before the feed
    // closes the frame and the button counts as merely held. This is what lets the tests tell one
    // stamp per press from painting while held.
    void Frame(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            world.Step();
            Input::Feed::EndFrame(world.frameSeconds);
        }
    }
    // Samples the panel's near face, 0.1 m in front of its centre, at height 0 and `x` metres to
    // the side.
    static Color Front(const MeshRenderer& r, float x = 0.0f)
    {
        const Vector3 p = r.Owner().Position();
        return PaintKit::PaintAt(r, {x, 0, p.z - 0.1f}, Vector3::Back());
    }
    // Reads the surface's paint counter, which moves on by one with a stamp, or 0 if nothing has
    // painted the surface yet.
    static uint64_t Stamps(const MeshRenderer& r)
    {
        const PaintSurface* s = PaintKit::SurfaceOf(r);
        return s ? s->lastPainted : 0;
    }

    HeadlessWorld world;
    Painter* painter = nullptr;
    Texture* solid = nullptr;
    Texture* half = nullptr;
};
}  // namespace

TEST_F(PainterTest, FirstDecalPaintsEveryFrameInTranslucentWhileHeld)
{
    MeshRenderer& wall = Panel("Wall", 3);
    Input::Feed::SetMouseButton(0, true);
    Frame();
    EXPECT_NEAR(Front(wall).a, 0.3f, 0.01f);
    EXPECT_NEAR(Front(wall).r, 1.0f, 0.01f);
    Frame();
    // The second stroke covers 0.3 of the 0.7 still showing through: 0.3 + 0.7 * 0.3 = 0.51.
    EXPECT_NEAR(Front(wall).a, 0.51f, 0.01f) << "a second stroke over the first";
    Input::Feed::SetMouseButton(0, false);
    Frame(3);
    EXPECT_NEAR(Front(wall).a, 0.51f, 0.01f) << "nothing once it is let go";
    EXPECT_FLOAT_EQ(painter->DecalSize, 2.0f);
    EXPECT_EQ(painter->Decal, solid) << "the picker's decal, copied every frame";
}

TEST_F(PainterTest, OtherDecalsStampOncePerPressAtFullAlpha)
{
    MeshRenderer& wall = Panel("Wall", 3);
    UIScaller::selected = 2;
    UIScaller::DecalSize = 4.0f;
    Input::Feed::SetMouseButton(0, true);
    // Five frames with the button down are still one press and must leave one stamp.
    Frame(5);
    EXPECT_NEAR(Front(wall).a, 1.0f, 0.01f);
    const uint64_t once = Stamps(wall);
    EXPECT_NE(once, 0u);
    Input::Feed::SetMouseButton(0, false);
    // The release needs a frame of its own; without it the painter would see one long press
    // instead of two.
    Frame();
    Input::Feed::SetMouseButton(0, true);
    Frame(4);
    EXPECT_EQ(Stamps(wall), once + 1) << "two presses, two stamps";
    EXPECT_NEAR(Front(wall, 0.45f).a, 1.0f, 0.01f) << "size 4 reaches 0.5 m out";
}

TEST_F(PainterTest, SecondaryButtonPaintsRandomPaletteColoursAtWholeRandomAngles)
{
    MeshRenderer& wall = Panel("Wall", 3);
    Input::Feed::SetMouseButton(1, true);
    int changes = 0;
    float lastAngle = -1.0f;
    for (int i = 0; i < 8; ++i) {
        Frame();
        const Color c = Front(wall);
        // Exact comparison works because the stamps here are opaque: the newest one hides the
        // colours below it.
        const bool inPalette = c == Color::Red || c == Color::Green || c == Color::Blue;
        EXPECT_TRUE(inPalette) << c.r << " " << c.g << " " << c.b << " " << c.a;
        const float angle = PaintKit::DecalAngle();
        EXPECT_EQ(angle, std::floor(angle));
        EXPECT_GE(angle, 0.0f);
        EXPECT_LE(angle, 359.0f);
        // The start value of -1 lies outside the range of angles, so the first frame counts as a
        // change. Of 8 possible changes 6 are asked for, which leaves room for a repeated random
        // angle.
        changes += angle != lastAngle;
        lastAngle = angle;
    }
    EXPECT_GE(changes, 6) << "a new angle each frame";
}

TEST_F(PainterTest, EachNamedSurfaceGetsItsDecal)
{
    // The primary decal covers the left half only; the secondary one is solid.
    struct Case
    {
        const char* name;
        bool secondary;
    };
    const Case cases[] = {
        {"Wall", false},
        {"BrindleTransparent", false},
        {"BrindleTransparentCutout", true},
        {"BrindleCustomShader", true},
    };
    UIScaller::current = half;
    // Any decal but the first stamps at full alpha, so one frame is enough to tell covered from
    // bare.
    UIScaller::selected = 1;
    float z = 3.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshRenderer& r = Panel(c.name, z);
        Input::Feed::SetMouseButton(0, true);
        Frame();
        Input::Feed::SetMouseButton(0, false);
        Frame();
        // The left point is covered by either decal. The right one tells them apart: the half
        // decal leaves it at 0, the solid one paints it to 1.
        EXPECT_NEAR(Front(r, -0.1f).a, 1.0f, 0.01f);
        EXPECT_NEAR(Front(r, 0.1f).a, c.secondary ? 1.0f : 0.0f, 0.01f);
        // The panel is removed before the next case, as the ray would otherwise go on painting it
        // behind or in front of the new one.
        world.Destroy(r.Owner());
        Frame();
        z += 1.0f;
    }
}

TEST_F(PainterTest, PaintGoesThroughEveryStackedSurface)
{
    MeshRenderer& front = Panel("Wall", 2);
    MeshRenderer& back = Panel("Wall", 4);
    Input::Feed::SetMouseButton(0, true);
    Frame();
    EXPECT_NEAR(Front(front).a, 0.3f, 0.01f);
    // The far wall gets the same alpha as the near one, so passing through a surface does not
    // weaken the stroke.
    EXPECT_NEAR(Front(back).a, 0.3f, 0.01f);

    // A "BrindleTransparent" turns the colour to full alpha, for the rest of the ray too.
    world.Destroy(front.Owner());
    // Placed nearer than the remaining wall, so the ray meets it first and the raised alpha
    // carries on to the wall at z = 4. The button is still down, and one more frame takes that
    // wall from 0.3 to 1; an ordinary stroke would have brought it to 0.51.
    MeshRenderer& glass = Panel("BrindleTransparent", 1);
    Frame();
    EXPECT_NEAR(Front(glass).a, 1.0f, 0.01f);
    EXPECT_NEAR(Front(back).a, 1.0f, 0.01f);
}

TEST_F(PainterTest, MiddleButtonErasesAndHalvesAtEachCustomShaderSurface)
{
    MeshRenderer& custom = Panel("BrindleCustomShader", 3);
    // The eraser needs something to remove, so one opaque stamp is laid down and the button
    // released first.
    UIScaller::selected = 1;
    Input::Feed::SetMouseButton(0, true);
    Frame();
    Input::Feed::SetMouseButton(0, false);
    Frame();
    ASSERT_NEAR(Front(custom).a, 1.0f, 0.01f);
    Input::Feed::SetMouseButton(2, true);
    Frame();
    // Full alpha halved to 0.5, restored twice there: a quarter is left.
    EXPECT_NEAR(Front(custom).a, 0.25f, 0.01f);
    // If a frame leaves a quarter of the paint, seven in all leave 0.25 to the 7th power, about
    // 0.00006, well inside the tolerance.
    Frame(6);
    EXPECT_NEAR(Front(custom).a, 0.0f, 0.01f);
}

TEST_F(PainterTest, RayIntoNothingOrWithoutAPalettePaintsSafely)
{
    LogCapture log;
    // No panel exists in this test and the palette is empty, so both the colour choice and the ray
    // come up with nothing. Three frames with the button held must log the message once, and no
    // surface may be painted.
    painter->colors.clear();
    Input::Feed::SetMouseButton(1, true);
    Frame(3);
    EXPECT_EQ(log.Count("Painter on 'Painter': no colors to pick from; white is used"), 1) << log.Dump();
    EXPECT_EQ(PaintKit::PaintedCount(), 0);
}
