// The paint-decal kit: decals projected from a spot into a renderer's paint layer, read back
// texel by texel; restore; the cap on painted objects and the recycling of the oldest.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/HeadlessWorld.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/PaintKit.h"
#include "engine/render/PaintSurface.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace
{
// A 4 x 2 x 0.2 m wall at the origin, its front (-Z) facing a spot 2 m in front of it.
class PaintKitTest : public testing::Test
{
protected:
    void SetUp() override
    {
        PaintSettings s;
        s.textureSize = 256;
        s.maxObjects = 8;
        s.metresPerSize = 0.25f;  // size 2: a 0.5 m footprint
        PaintKit::Configure(s);
        PaintKit::SetDecalColor(Color::Red);
        PaintKit::SetDecalAngle(0.0f);
        solid = Textures::Create("test solid decal", 8, 8, Color::White);
        // Opaque on its left half only, to show which way the decal is turned.
        half = Textures::Create("test half decal", 8, 8, Color::Clear);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 4; ++x)
                half->SetPixel(x, y, Color::White);
        wall = &Box("Wall", {0, 0, 0}, {4, 2, 0.2f});
    }
    void TearDown() override { PaintKit::Configure(PaintSettings{}); }

    MeshRenderer& Box(const char* name, Vector3 position, Vector3 scale)
    {
        MeshRenderer& r = world.Spawn<MeshRenderer>(name);
        r.Owner().SetPosition(position);
        r.Owner().SetLocalScale(scale);
        return r;
    }
    bool PaintFront(const Texture* decal, float size, Vector3 from = {0, 0, -2})
    {
        const Vector3 target{0, 0, -0.1f};
        return PaintKit::Paint(wall->Owner(), from, Quaternion::LookRotation(target - from), decal, {size});
    }
    // Straight at the wall from 2 m in front of (x, y).
    bool PaintAt(float x, float y, const Texture* decal, float size)
    {
        return PaintKit::Paint(wall->Owner(), {x, y, -2}, Quaternion::Identity(), decal, {size});
    }
    // Paint on the wall's front face at (x, y).
    Color Front(float x, float y) const { return PaintKit::PaintAt(*wall, {x, y, -0.1f}, Vector3::Back()); }

    HeadlessWorld world;
    Texture* solid = nullptr;
    Texture* half = nullptr;
    MeshRenderer* wall = nullptr;
};

void ExpectColor(Color got, Color want, const char* where)
{
    SCOPED_TRACE(where);
    EXPECT_NEAR(got.r, want.r, 0.02f);
    EXPECT_NEAR(got.g, want.g, 0.02f);
    EXPECT_NEAR(got.b, want.b, 0.02f);
    EXPECT_NEAR(got.a, want.a, 0.02f);
}
}  // namespace

TEST_F(PaintKitTest, DecalLandsInItsFootprintWithItsColourOnTheSideFacingTheSpot)
{
    EXPECT_EQ(PaintKit::SurfaceOf(*wall), nullptr) << "no layer before the first paint";
    ASSERT_TRUE(PaintFront(solid, 2.0f));
    ASSERT_NE(PaintKit::SurfaceOf(*wall), nullptr);
    ExpectColor(Front(0, 0), Color::Red, "centre");
    ExpectColor(Front(0.2f, -0.2f), Color::Red, "inside the 0.5 m square");
    ExpectColor(Front(0.32f, 0), Color::Clear, "right of it");
    ExpectColor(Front(0, 0.32f), Color::Clear, "above it");
    ExpectColor(PaintKit::PaintAt(*wall, {0, 0, 0.1f}, Vector3::Forward()), Color::Clear, "the back side");
    ExpectColor(PaintKit::PaintAt(*wall, {0, 1, 0}, Vector3::Up()), Color::Clear, "the top, edge on");

    PaintKit::SetDecalColor({0, 0, 1, 0.5f});
    ASSERT_TRUE(PaintAt(0.4f, 0, solid, 2.0f));
    ExpectColor(Front(0.6f, 0), {0, 0, 1, 0.5f}, "half alpha over nothing");
    ExpectColor(Front(0.2f, 0), {0.5f, 0, 0.5f, 1}, "half alpha over red");
    ExpectColor(Front(-0.2f, 0), Color::Red, "the first decal where the second did not reach");
}

TEST_F(PaintKitTest, SizeAngleAndAnObliqueSpotShapeTheFootprint)
{
    struct Case
    {
        const char* what;
        float size, angle;
        Vector3 from;
        Vector2 painted, clear;
    };
    const Case cases[] = {
        {"size 4 is 1 m across", 4.0f, 0.0f, {0, 0, -2}, {0.45f, 0.45f}, {0.55f, 0}},
        {"the left half at angle 0", 2.0f, 0.0f, {0, 0, -2}, {-0.15f, 0}, {0.15f, 0}},
        {"a half turn puts it on the right", 2.0f, 180.0f, {0, 0, -2}, {0.15f, 0}, {-0.15f, 0}},
        {"a quarter turn puts it at the bottom", 2.0f, 90.0f, {0, 0, -2}, {0, -0.15f}, {0, 0.15f}},
        // From 45 degrees to the left the square stretches by 1.41 along the wall.
        {"oblique spot", 2.0f, 180.0f, {-2, 0, -2.1f}, {0.33f, 0}, {-0.1f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PaintKit::Configure(PaintKit::Settings());
        PaintKit::SetDecalColor(Color::Green);
        PaintKit::SetDecalAngle(c.angle);
        ASSERT_TRUE(PaintFront(c.size == 4.0f ? solid : half, c.size, c.from));
        ExpectColor(Front(c.painted.x, c.painted.y), Color::Green, "painted");
        ExpectColor(Front(c.clear.x, c.clear.y), Color::Clear, "clear");
    }
}

TEST_F(PaintKitTest, RestoreErasesWithinTheFootprintByTheColoursAlpha)
{
    ASSERT_TRUE(PaintFront(solid, 4.0f));  // 1 m square
    PaintKit::SetDecalColor({1, 1, 1, 0.5f});
    ASSERT_TRUE(PaintKit::Restore(wall->Owner(), {0, 0, -2}, Quaternion::Identity(), solid, {2.0f}));
    EXPECT_NEAR(Front(0, 0).a, 0.5f, 0.02f) << "half alpha erases half";
    EXPECT_NEAR(Front(0.4f, 0).a, 1.0f, 0.02f) << "outside the restore footprint the paint stays";
    PaintKit::SetDecalColor(Color::White);
    ASSERT_TRUE(PaintKit::Restore(wall->Owner(), {0, 0, -2}, Quaternion::Identity(), solid, {2.0f}));
    EXPECT_NEAR(Front(0, 0).a, 0.0f, 0.01f);

    MeshRenderer& bare = Box("Bare", {10, 0, 0}, {1, 1, 1});
    EXPECT_FALSE(PaintKit::Restore(bare.Owner(), {10, 0, -2}, Quaternion::Identity(), solid, {2.0f}));
    EXPECT_EQ(PaintKit::SurfaceOf(bare), nullptr) << "restoring an unpainted object makes no layer";
}

TEST_F(PaintKitTest, LayerIsBoundUnderTheShaderPropertyOnTheRenderersOwnMaterial)
{
    Material* shared = Materials::Define("PaintKitTestBrick", ShaderKind::Lit);
    wall->material = shared;
    ASSERT_TRUE(PaintFront(solid, 2.0f));
    const PaintSurface* s = PaintKit::SurfaceOf(*wall);
    ASSERT_TRUE(wall->HasOwnMaterial());
    EXPECT_EQ(wall->OwnMaterial()->GetTexture("_SliceGuide"), &s->layer);
    EXPECT_EQ(shared->GetTexture("_SliceGuide"), nullptr) << "the shared material is left alone";

    PaintKit::SetShaderPropertyName("_OtherGuide");
    ASSERT_TRUE(PaintFront(solid, 2.0f));
    EXPECT_EQ(wall->OwnMaterial()->GetTexture("_OtherGuide"), &s->layer);
    EXPECT_EQ(wall->OwnMaterial()->GetTexture("_SliceGuide"), nullptr);
    PaintKit::SetShaderPropertyName("_SliceGuide");
}

TEST_F(PaintKitTest, OnlyTheChangedRectangleIsLeftForUpload)
{
    ASSERT_TRUE(PaintFront(solid, 2.0f));
    PaintSurface* s = PaintKit::SurfaceOf(*wall);
    EXPECT_EQ(s->dirtyX1 - s->dirtyX0, s->layer.Width()) << "a new layer goes up whole";
    s->ClearDirty();
    ASSERT_TRUE(PaintAt(1, 0.5f, solid, 2.0f));
    ASSERT_TRUE(s->Dirty());
    // 0.5 m of a 4 m wide side: about an eighth of the front cell.
    const int cellW = s->cells[5].w;
    EXPECT_LE(s->dirtyX1 - s->dirtyX0, cellW / 8 + 2);
    EXPECT_LE(s->dirtyY1 - s->dirtyY0, s->cells[5].h / 4 + 2);
    EXPECT_NEAR(static_cast<float>(s->cells[5].w) / s->cells[5].h, 2.0f, 0.1f)
        << "cells keep the side's shape: texels are square on the wall";
}

TEST_F(PaintKitTest, CapRecyclesTheLayerPaintedLongestAgo)
{
    PaintSettings s = PaintKit::Settings();
    s.maxObjects = 3;
    s.textureSize = 32;
    PaintKit::Configure(s);
    MeshRenderer* boxes[4];
    for (int i = 0; i < 4; ++i)
        boxes[i] = &Box("Box", {static_cast<float>(i) * 3.0f, 0, 0}, {1, 1, 1});
    auto paint = [&](int i) {
        const Vector3 at = boxes[i]->Owner().Position();
        return PaintKit::Paint(boxes[i]->Owner(), at + Vector3{0, 0, -2}, Quaternion::Identity(), solid, {2.0f});
    };
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(paint(i));
    ASSERT_TRUE(paint(0));  // box 0 is now the freshest, box 1 the oldest
    ASSERT_TRUE(paint(3));
    EXPECT_EQ(PaintKit::LayerCount(), 3);
    EXPECT_EQ(PaintKit::MemoryBytes(), 3u * 32 * 32 * 4);
    EXPECT_EQ(PaintKit::SurfaceOf(*boxes[1]), nullptr) << "the oldest paint gave its layer up";
    EXPECT_EQ(boxes[1]->OwnMaterial()->GetTexture("_SliceGuide"), nullptr);
    EXPECT_NE(PaintKit::SurfaceOf(*boxes[0]), nullptr);
    EXPECT_NE(PaintKit::SurfaceOf(*boxes[2]), nullptr);
    const PaintSurface* taken = PaintKit::SurfaceOf(*boxes[3]);
    ASSERT_NE(taken, nullptr);
    EXPECT_NEAR(
        PaintKit::PaintAt(*boxes[3], boxes[3]->Owner().Position() + Vector3{0.3f, 0.3f, -0.5f}, Vector3::Back()).a,
        0.0f, 0.01f)
        << "a recycled layer starts clear";

    // A renderer that goes frees its layer at once: the next object takes it without recycling.
    world.Destroy(boxes[2]->Owner());
    world.Step(1);
    EXPECT_EQ(PaintKit::PaintedCount(), 2);
    MeshRenderer& late = Box("Late", {20, 0, 0}, {1, 1, 1});
    ASSERT_TRUE(PaintKit::Paint(late.Owner(), {20, 0, -2}, Quaternion::Identity(), solid, {2.0f}));
    EXPECT_NE(PaintKit::SurfaceOf(*boxes[0]), nullptr);
    EXPECT_NE(PaintKit::SurfaceOf(*boxes[3]), nullptr);
    EXPECT_EQ(PaintKit::LayerCount(), 3);
}

TEST_F(PaintKitTest, BadSpotsAndMissingDecalsPaintNothing)
{
    LogCapture log;
    const float nan = std::nanf("");
    EXPECT_FALSE(PaintKit::Paint(wall->Owner(), {nan, 0, -2}, Quaternion::Identity(), solid, {2.0f}));
    EXPECT_FALSE(PaintKit::Paint(wall->Owner(), {0, 0, -2}, Quaternion::Identity(), nullptr, {2.0f}));
    EXPECT_FALSE(PaintKit::Paint(wall->Owner(), {0, 0, -2}, Quaternion::Identity(), solid, {-1.0f}));
    EXPECT_FALSE(PaintKit::Paint(wall->Owner(), {0, 0, -2}, Quaternion::Identity(), solid, {nan}));
    EXPECT_TRUE(log.Mentions("not a placement")) << log.Dump();
    EXPECT_TRUE(log.Mentions("without a decal texture")) << log.Dump();
    EXPECT_TRUE(log.Mentions("decal size")) << log.Dump();
    EXPECT_EQ(PaintKit::SurfaceOf(*wall), nullptr);
    // A spot behind the wall's front, looking away from it, reaches nothing.
    EXPECT_FALSE(PaintKit::Paint(wall->Owner(), {0, 0, -2}, Quaternion::LookRotation(Vector3::Back()), solid, {2.0f}));
    GameObject& empty = world.CreateObject("No renderer");
    EXPECT_FALSE(PaintKit::Paint(empty, {0, 0, -2}, Quaternion::Identity(), solid, {2.0f}));
}

TEST_F(PaintKitTest, AGrazingSpotAlongAFaceStaysInsideTheCell)
{
    // Looking along the front face, turned towards it by a hair: the footprint stretches
    // over far more texels than the cell holds, beyond what an int can count; the smear
    // along the face is what a projection that flat gives.
    for (float tilt : {1e-3f, 1e-5f, 1e-7f, 1e-9f}) {
        SCOPED_TRACE(tilt);
        const Quaternion along = Quaternion::LookRotation(Vector3{1.0f, tilt, tilt});
        PaintKit::Paint(wall->Owner(), {-3.0f, 0.0f, -0.1001f}, along, solid, {2.0f});
        PaintKit::Paint(wall->Owner(), {-3.0f, 0.5f, -0.2f}, along, solid, {8.0f});
        if (tilt < 1e-8f)
            continue;  // as good as parallel: which of the two faces it paints is rounding
        // The sides turned away from the spot keep no paint.
        ExpectColor(PaintKit::PaintAt(*wall, {2, 0, 0}, {1, 0, 0}), Color::Clear, "the far end");
        ExpectColor(PaintKit::PaintAt(*wall, {0, 1, 0}, {0, 1, 0}), Color::Clear, "the top");
        ExpectColor(PaintKit::PaintAt(*wall, {0, 0, 0.1f}, {0, 0, 1}), Color::Clear, "the back");
    }
}
