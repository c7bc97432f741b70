// The humanoid figure's bones and rest pose, and trails.

#include <gtest/gtest.h>

#include "engine/core/HeadlessWorld.h"
#include "engine/render/HumanoidFigure.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Renderer.h"
#include "engine/render/TrailRenderer.h"

// Checks the skeleton's shape: each listed bone can be found by name, hangs under the expected
// parent and carries its own skinned part at unit scale.
TEST(HumanoidFigure, BonesAreNamedAndParentedNaturally)
{
    HeadlessWorld world;
    HumanoidFigure& figure = world.Spawn<HumanoidFigure>("Figure");
    // Arms and head branch off the spine and legs off the hips, so turning the spine moves the
    // upper body and leaves the legs.
    const struct
    {
        const char* bone;
        const char* parent;
    } expected[] = {
        {"Hips", "Figure"},
        {"Spine", "Hips"},
        {"Head", "Spine"},
        {"LeftUpperArm", "Spine"},
        {"LeftLowerArm", "LeftUpperArm"},
        {"RightUpperArm", "Spine"},
        {"RightLowerArm", "RightUpperArm"},
        {"LeftUpperLeg", "Hips"},
        {"LeftLowerLeg", "LeftUpperLeg"},
        {"RightUpperLeg", "Hips"},
        {"RightLowerLeg", "RightUpperLeg"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.bone);
        GameObject* bone = figure.Bone(e.bone);
        ASSERT_NE(bone, nullptr);
        EXPECT_EQ(bone->Name(), e.bone);
        ASSERT_NE(bone->Parent(), nullptr);
        EXPECT_EQ(bone->Parent()->Name(), e.parent);
        EXPECT_NE(bone->GetComponent<SkinnedMeshRenderer>(), nullptr);
        EXPECT_EQ(bone->LocalScale(), Vector3::One()) << "animators turn bones; parts carry the size";
    }
    // The shortcuts must return the same objects as a search by path from the figure's root. An
    // unknown bone name gives null.
    EXPECT_EQ(figure.Hips(), figure.Owner().FindChild("Hips"));
    EXPECT_EQ(figure.Head(), figure.Owner().FindChild("Hips/Spine/Head"));
    EXPECT_EQ(figure.Bone("Tail"), nullptr);
}

// Measures the rest pose through the combined bounds of the parts, at two heights, so that
// proportions must scale with the height.
TEST(HumanoidFigure, StandsUprightOnTheGroundFacingForward)
{
    for (float height : {1.8f, 1.2f}) {
        SCOPED_TRACE(height);
        HeadlessWorld world;
        GameObject& o = world.CreateObject("Figure");
        // The height has to be set before the figure comes alive, because the bones are built
        // then.
        o.SetActive(false);
        HumanoidFigure& figure = o.AddComponent<HumanoidFigure>();
        figure.height = height;
        o.SetPosition({2, 0, 5});
        o.SetActive(true);

        std::vector<MeshRenderer*> parts;
        o.FindAllInChildren(parts);
        // One part for each of the eleven bones.
        ASSERT_EQ(parts.size(), 11u);
        Bounds all = parts[0]->WorldBounds();
        for (MeshRenderer* p : parts)
            all.Encapsulate(p->WorldBounds());
        EXPECT_NEAR(all.Min().y, 0.0f, 0.01f) << "feet on the ground";
        // The tolerance grows with the figure: 0.054 m at 1.8 m, 0.036 m at 1.2 m.
        EXPECT_NEAR(all.Max().y, height, 0.03f * height);
        EXPECT_LT(all.Size().x, 0.5f * height) << "arms hang down";
        // Facing +z, the figure's left side is -x.
        EXPECT_LT(figure.Bone("LeftUpperArm")->Position().x, 2.0f);
        // The figure stands at x = 2, so 2 is its middle line and separates left from right.
        EXPECT_GT(figure.Bone("RightUpperLeg")->Position().x, 2.0f);
        EXPECT_GT(figure.Head()->Position().y, figure.Hips()->Position().y);
    }
}

// A copy already receives the bones as cloned children. It must adopt them; building again would
// give two hips under the root and 22 parts.
TEST(HumanoidFigure, CopiesDoNotBuildASecondSkeleton)
{
    RegisterRenderTypes();  // copies carry the registered fields
    HeadlessWorld world;
    HumanoidFigure& figure = world.Spawn<HumanoidFigure>("Figure");
    GameObject* copy = world.Instantiate(figure.Owner(), {3, 0, 0}, Quaternion::Identity());
    ASSERT_NE(copy, nullptr);
    HumanoidFigure* copied = copy->GetComponent<HumanoidFigure>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copy->Children().size(), 1u);
    std::vector<MeshRenderer*> parts;
    copy->FindAllInChildren(parts);
    EXPECT_EQ(parts.size(), 11u);
    ASSERT_NE(copied->Head(), nullptr);
    // Guards against a copied figure that still points at the original's head.
    EXPECT_TRUE(copied->Head()->IsChildOf(*copy));
    // The copy's parts share the original's materials rather than orphaned copies of them.
    EXPECT_EQ(copied->Head()->GetComponent<MeshRenderer>()->SharedMaterial(),
              figure.Head()->GetComponent<MeshRenderer>()->SharedMaterial());
}

// Covers three ways a trail loses points: the ring overflows, points grow too old, or the trail is
// cleared.
TEST(Trail, PointsFollowMovementAndAgeOut)
{
    HeadlessWorld world;
    GameObject& o = world.CreateObject("Bullet");
    o.SetActive(false);
    TrailRenderer& trail = o.AddComponent<TrailRenderer>();
    trail.time = 0.25f;
    trail.minVertexDistance = 0.1f;
    trail.maxPoints = 8;
    o.SetActive(true);

    world.Step(5);
    EXPECT_EQ(trail.PointCount(), 1) << "standing still drops one point";
    // Each move of 0.5 m exceeds the 0.1 m minimum, so each frame adds a point, from x = 0.5 to x
    // = 10. The newest eight are steps 13 to 20, so index 0 holds 6.5 and index 7 holds 10. Eight
    // frames last about 0.13 s, under the 0.25 s lifetime, so the ring size is the limit here and
    // not age.
    for (int i = 1; i <= 20; ++i) {
        o.SetPosition({0.5f * i, 0, 0});
        world.Step();
    }
    EXPECT_EQ(trail.PointCount(), 8) << "the ring keeps the newest points";
    EXPECT_NEAR(trail.PointAt(7).position.x, 10.0f, 1e-4f);
    EXPECT_NEAR(trail.PointAt(0).position.x, 6.5f, 1e-4f);

    world.Step(30);  // 0.5 s without moving: every point ages out
    EXPECT_EQ(trail.PointCount(), 0);

    o.SetPosition({20, 0, 0});
    world.Step();
    trail.Clear();
    EXPECT_EQ(trail.PointCount(), 0);
    trail.emitting = false;
    // A jump of 5 m would add a point if the trail were still emitting.
    o.SetPosition({25, 0, 0});
    world.Step();
    EXPECT_EQ(trail.PointCount(), 0);
}
