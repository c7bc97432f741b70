// The painter's decal picker: the strip scrolls by whole slots under the wheel within its
// limits, the slot at the reading position sets the decal and its size, the icons swell.

#include <gtest/gtest.h>

#include <cmath>

#include "app/GameTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/input/Input.h"
#include "engine/render/Texture.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "menus/UIScaller.h"

namespace
{
// Four 90-unit pictures on a 360-unit strip whose bottom rests on the viewport's bottom
// (anchored y = half its height); the last child sits at the reading position.
constexpr const char* SCENE = R"({"objects": [
  {"name": "Canvas", "components": [
    {"type": "CanvasScaler", "referenceResolution": [1280, 720]},
    {"type": "Canvas"},
    {"type": "UIScaller", "LeftClick": {"ref": "left"}, "RightClick": {"ref": "right"},
     "ScrollClick": {"ref": "middle"}, "Container": {"ref": "strip"}}],
   "children": [
    {"name": "Left", "id": "left", "components": [{"type": "UiRect", "sizeDelta": [40, 40]}]},
    {"name": "Right", "id": "right", "components": [{"type": "UiRect", "sizeDelta": [40, 40]}]},
    {"name": "Middle", "id": "middle", "components": [{"type": "UiRect", "sizeDelta": [40, 40]}]},
    {"name": "Viewport", "components": [{"type": "UiRect", "sizeDelta": [90, 360]}], "children": [
      {"name": "Strip", "id": "strip", "components": [
        {"type": "UiRect", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "sizeDelta": [90, 360],
         "anchoredPosition": [0, 180]}],
       "children": [
        {"name": "Ring", "components": [
          {"type": "UiRect", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1], "sizeDelta": [90, 90], "anchoredPosition": [0, 0]},
          {"type": "Image", "picture": "decal_ring"}, {"type": "DecalProperties", "size": 4}]},
        {"name": "Star", "components": [
          {"type": "UiRect", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1], "sizeDelta": [90, 90], "anchoredPosition": [0, -90]},
          {"type": "Image", "picture": "decal_star"}, {"type": "DecalProperties", "size": 3}]},
        {"name": "Splat", "components": [
          {"type": "UiRect", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1], "sizeDelta": [90, 90], "anchoredPosition": [0, -180]},
          {"type": "Image", "picture": "decal_splat"}, {"type": "DecalProperties", "size": 1.5}]},
        {"name": "Brush", "components": [
          {"type": "UiRect", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1], "sizeDelta": [90, 90], "anchoredPosition": [0, -270]},
          {"type": "Image", "picture": "decal_brush"}, {"type": "DecalProperties", "size": 5}]}]}]}]}
]})";

// The selection, current picture and decal size are static members of UIScaller, and input and
// screen size are global too. SetUp therefore puts all of them in a known state before loading the
// scene, and TearDown clears the input and the class state so that no later test inherits a
// selection.
class DecalPicker : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterGameTypes();
        Assets::SetRoot(STREETPAINT_TEST_ASSETS);
        Input::Feed::Reset();
        // Equal to the canvas's reference resolution, so the canvas scale is 1 and the expected
        // positions can be read straight from the scene text.
        UiScreen::SetSize(1280, 720);
        UIScaller::ResetClassState();
        const SceneLoadReport r = world.LoadSceneFromText("Picker", SCENE);
        ASSERT_TRUE(r.loaded) << r.error;
        // A scene can load and still report problems, so both are checked before the pointers
        // below are looked up.
        ASSERT_EQ(r.problems, 0);
        picker = world.FindObject("Canvas")->GetComponent<UIScaller>();
        strip = world.FindObject("Canvas/Viewport/Strip")->GetComponent<UiRect>();
        // The first frame lets the picker measure its strip and choose slot 0; the tests rely on
        // that having happened.
        Frame();
    }
    void TearDown() override
    {
        Input::Feed::Reset();
        UIScaller::ResetClassState();
    }
    // Input is closed after the step, so a button set before the call is seen by its first step.
    void Frame(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            world.Step();
            Input::Feed::EndFrame(world.frameSeconds);
        }
    }
    // One wheel turn, seen by the next frame.
    void Scroll(float delta)
    {
        Input::Feed::AddMouseWheel(delta);
        // This makes the added turn current for the step inside Frame, whose own EndFrame then
        // closes it, so one call gives one turn.
        Input::Feed::EndFrame(world.frameSeconds);
        Frame();
    }
    // Looks only at direct children of the canvas, and reads x alone.
    float IconScale(const char* name) { return world.FindObject(std::string("Canvas/") + name)->LocalScale().x; }

    HeadlessWorld world;
    UIScaller* picker = nullptr;
    UiRect* strip = nullptr;
};
}  // namespace

TEST_F(DecalPicker, StartsOnTheLastChildWhoseSizeWaitsForTheFirstChange)
{
    EXPECT_EQ(UIScaller::selected, 0);
    EXPECT_EQ(UIScaller::current, Textures::Find("decal_brush")) << "slot 0 is the last child";
    EXPECT_FLOAT_EQ(UIScaller::DecalSize, 2.0f) << "slot 0's size 5 is not copied until the selection changes";
    // minY is the strip's authored y and height is one picture's height. Slot n puts the strip at
    // minY - n x height, so slot 3 lies at 180 - 270 = -90.
    EXPECT_FLOAT_EQ(picker->minY, 180.0f);
    EXPECT_FLOAT_EQ(picker->height, 90.0f);
}

TEST_F(DecalPicker, WheelMovesOneSlotPerTurnAndStopsAtBothEnds)
{
    struct Step
    {
        float wheel;
        int selected;
        const char* picture;
        float size, y;
    };
    // The rows run in sequence, each starting from the slot the last one left. Slots count back
    // from the last child: Brush, Splat, Star, Ring. The amount matters as well as the sign: -9
    // from slot 2 passes slot 1 and is held at 0. Returning to slot 0 copies Brush's size 5, which
    // the start had left out.
    const Step steps[] = {
        {1, 1, "decal_splat", 1.5f, 90},   {1, 2, "decal_star", 3.0f, 0},     {1, 3, "decal_ring", 4.0f, -90},
        {1, 3, "decal_ring", 4.0f, -90},   {5, 3, "decal_ring", 4.0f, -90},   {-1, 2, "decal_star", 3.0f, 0},
        {-9, 0, "decal_brush", 5.0f, 180}, {-1, 0, "decal_brush", 5.0f, 180},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "wheel " << s.wheel << " to slot " << s.selected);
        Scroll(s.wheel);
        EXPECT_EQ(UIScaller::selected, s.selected);
        EXPECT_EQ(UIScaller::current, Textures::Find(s.picture));
        EXPECT_FLOAT_EQ(UIScaller::DecalSize, s.size);
        EXPECT_FLOAT_EQ(strip->AnchoredPosition().y, s.y);
        EXPECT_FLOAT_EQ(strip->AnchoredPosition().x, 0.0f) << "only the vertical position moves";
    }
}

TEST_F(DecalPicker, IconSwellsWhileItsButtonIsHeldAndShrinksBack)
{
    // Button 2 drives the Middle icon; the other two must stay at exactly 1.
    Input::Feed::SetMouseButton(2, true);
    // One second is long enough for the scale to come within 0.01 of its limit of 1.5.
    Frame(60);
    EXPECT_NEAR(IconScale("Middle"), 1.5f, 0.01f);
    EXPECT_FLOAT_EQ(IconScale("Left"), 1.0f);
    EXPECT_FLOAT_EQ(IconScale("Right"), 1.0f);
    Input::Feed::SetMouseButton(2, false);
    // One frame covers 5/60 of the gap of 0.5, about 0.042, so the scale should be near 1.458. The
    // 0.01 tolerance still tells that from no movement at all.
    Frame(1);
    // Back toward 1 at 5 x frame time: slower than it grew.
    EXPECT_NEAR(IconScale("Middle"), 1.5f - 0.5f * 5.0f / 60.0f, 0.01f);
    // Each frame leaves 11/12 of the gap, so after 90 more it is far below the tolerance.
    Frame(90);
    EXPECT_NEAR(IconScale("Middle"), 1.0f, 0.01f);
}

TEST_F(DecalPicker, PickerWithoutPicturesSaysSoOnceAndSelectsNothing)
{
    LogCapture log;
    HeadlessWorld other;
    // The fixture's picker has already chosen a picture in the shared class state. Without this
    // reset the null check below would see that one. The fixture's world is not stepped again, so
    // it cannot write a new one.
    UIScaller::ResetClassState();
    UIScaller& bare = other.Spawn<UIScaller>("Bare Picker");
    // Several steps, because a message repeated every frame would pass unnoticed after just one.
    other.Step(3);
    EXPECT_EQ(log.Count("UIScaller on 'Bare Picker': no Container or no decal pictures; the picker does nothing"), 1)
        << log.Dump();
    EXPECT_EQ(UIScaller::current, nullptr);
    EXPECT_EQ(UIScaller::selected, 0);
    (void)bare;
}
