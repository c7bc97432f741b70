/*
 * Checks the UI model without a window: where anchors and scaling put rectangles, how group
 * opacity combines, how a slider bounds and reports its value, and when the layout runs. Most
 * tests load a small JSON scene, step frames so that UiSystem lays it out, then read screen
 * corners, the draw list or the count of layout passes. The screen size is global and shared by
 * the worlds in a test, while the scaler and slider tables build a new world for each case.
 * Expected positions are pixels from the bottom-left of a 1280 x 720 screen unless a test resizes
 * it.
 */
#include <cmath>

#include "UiTestKit.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRect.h"

namespace
{
// A canvas (with a scaler when asked) holding a top-right badge and a stretched panel
// with a child centred in it.
std::string LayoutScene(const char* scaler)
{
    // The scaler text is pasted straight after the Canvas component inside its array, so a
    // non-empty one has to begin with a comma. An empty one leaves the canvas unscaled.
    return std::string(R"({"objects":[{"name":"Canvas","components":[{"type":"Canvas"})") + scaler + R"(],
      "children":[
        {"name":"Badge","components":[{"type":"UiRect","anchorMin":[1,1],"anchorMax":[1,1],"pivot":[1,1],
           "sizeDelta":[100,50],"anchoredPosition":[-10,-20]}]},
        {"name":"Panel","components":[{"type":"UiRect","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[-40,-40]}],
         "children":[{"name":"Inner","components":[{"type":"UiRect","anchorMin":[0,0],"anchorMax":[0,0],
           "pivot":[0,0],"sizeDelta":[10,10],"anchoredPosition":[5,5]}]}]}
      ]}]})";
}

// Corner 0 is the bottom-left and corner 2 the top-right, in screen pixels after anchors and
// canvas scale are applied.
void ExpectCorner(UiRect& r, int corner, float x, float y)
{
    Vector2 c[4];
    r.ScreenCorners(c);
    EXPECT_NEAR(c[corner].x, x, 1e-3f);
    EXPECT_NEAR(c[corner].y, y, 1e-3f);
}
}  // namespace

TEST_F(UiTest, AnchorsPlaceElementsAndFollowTheScreen)
{
    Load(LayoutScene(""));
    Frame();
    UiRect& badge = Find<UiRect>("Canvas/Badge");
    UiRect& inner = Find<UiRect>("Canvas/Panel/Inner");
    ExpectCorner(badge, 2, 1270.0f, 700.0f);  // top-right, 10 in and 20 down
    ExpectCorner(inner, 0, 25.0f, 25.0f);     // panel inset by 20, child 5 further in

    // A resize keeps anchored positions: the badge stays in the corner.
    UiScreen::SetSize(1920, 1080);
    Frame();
    ExpectCorner(badge, 2, 1910.0f, 1060.0f);
    ExpectCorner(inner, 0, 25.0f, 25.0f);
    // The resize must change only the computed corners; the stored offset from the anchor stays as
    // the scene wrote it.
    EXPECT_EQ(badge.AnchoredPosition(), Vector2(-10.0f, -20.0f));

    // Moving the object itself becomes its anchored position.
    GameObject& o = badge.Owner();
    o.SetLocalPosition(o.LocalPosition() + Vector3{-100.0f, 0.0f, 0.0f});
    // This is read before the next frame, so the move has to show at once: -10 - 100 = -110.
    // Without a scaler one local unit is one pixel, which gives 1910 - 100 = 1810 below.
    EXPECT_EQ(badge.AnchoredPosition(), Vector2(-110.0f, -20.0f));
    Frame();
    ExpectCorner(badge, 2, 1810.0f, 1060.0f);
}

TEST_F(UiTest, ScalerMatchesWidthOrHeight)
{
    // Reference 800 x 600 on a 1600 x 900 screen: width says 2, height says 1.5.
    struct Case
    {
        float match;
        float factor;
    };
    // The blend is geometric: match 0.5 gives the square root of 2 x 1.5, about 1.732, where a
    // plain average would give 1.75. Values outside 0 to 1 act as the nearer end, so -1 behaves as
    // 0 and 7 as 1.
    const Case cases[] = {{0.0f, 2.0f}, {1.0f, 1.5f}, {0.5f, std::sqrt(3.0f)}, {-1.0f, 2.0f}, {7.0f, 1.5f}};
    UiScreen::SetSize(1600, 900);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.match);
        HeadlessWorld w;
        GameObject& root = w.CreateObject("Canvas");
        CanvasScaler& scaler = root.AddComponent<CanvasScaler>();
        scaler.matchWidthOrHeight = c.match;
        Canvas& canvas = root.AddComponent<Canvas>();
        w.Step();
        EXPECT_NEAR(canvas.ScaleFactor(), c.factor, 1e-4f);
        // The canvas is measured in its own units: at factor 2 the 1600 pixel screen is 800 units
        // wide, the reference width.
        EXPECT_NEAR(canvas.Size().x, 1600.0f / c.factor, 1e-2f);
        // A child stretched over the canvas covers the screen in pixels whatever the factor.
        GameObject& child = w.CreateObject("Full", &root);
        UiRect& r = child.AddComponent<UiRect>();
        r.anchorMin = {0, 0};
        r.anchorMax = {1, 1};
        r.sizeDelta = {0, 0};
        r.SetAnchoredPosition({0, 0});
        // No step runs after the child is added, so the corners have to be right without waiting
        // for another frame.
        ExpectCorner(r, 2, 1600.0f, 900.0f);
    }
}

TEST_F(UiTest, ScalerRejectsAZeroReference)
{
    LogCapture log;
    CanvasScaler& s = world.Spawn<CanvasScaler>();
    // A zero width would mean dividing 1280 by 0. The scaler falls back to a factor of 1 and logs
    // the reason.
    s.referenceResolution = {0.0f, 600.0f};
    EXPECT_FLOAT_EQ(s.ScaleFactorFor({1280, 720}), 1.0f);
    EXPECT_TRUE(log.Mentions("reference resolution"));
}

TEST_F(UiTest, GroupOpacityMultipliesDownTheTree)
{
    Load(R"({"objects":[{"name":"Canvas","components":[{"type":"Canvas"}],"children":[
      {"name":"Outer","components":[{"type":"CanvasGroup","alpha":0.5}],"children":[
        {"name":"Mid","components":[{"type":"CanvasGroup","alpha":0.5},{"type":"Image","color":[1,1,1,0.8]}],"children":[
          {"name":"Leaf","components":[{"type":"Image"}]},
          {"name":"Own","components":[{"type":"CanvasGroup","alpha":0.25,"ignoreParentGroups":true}],"children":[
            {"name":"Deep","components":[{"type":"Image"}]}]}]}]},
      {"name":"Loud","components":[{"type":"CanvasGroup","alpha":2.0},{"type":"Image"}]}]}]})");
    Frame();
    // A group also affects the image on its own object: 0.5 from Outer times 0.5 from Mid gives
    // 0.25, times the image's own 0.8 gives 0.2.
    EXPECT_NEAR(Find<Image>("Canvas/Outer/Mid").DrawColor().a, 0.8f * 0.25f, 1e-6f);
    EXPECT_NEAR(Find<Image>("Canvas/Outer/Mid/Leaf").DrawColor().a, 0.25f, 1e-6f);
    // Own ignores the groups above it, so only its 0.25 counts; multiplying on down the tree would
    // give 0.0625. That it equals Leaf's result is a coincidence of the numbers.
    EXPECT_NEAR(Find<Image>("Canvas/Outer/Mid/Own/Deep").DrawColor().a, 0.25f, 1e-6f);
    // Stored as written, drawn at most fully opaque.
    EXPECT_FLOAT_EQ(Find<CanvasGroup>("Canvas/Loud").alpha, 2.0f);
    EXPECT_FLOAT_EQ(Find<Image>("Canvas/Loud").DrawColor().a, 1.0f);

    // A disabled group counts for nothing; the draw list carries the same opacity.
    Find<CanvasGroup>("Canvas/Outer").SetEnabled(false);
    Frame();
    UiSystem& ui = UiSystem::Of(world);
    // Without this flag the loop would pass even if Leaf were missing from the draw list.
    bool seen = false;
    for (const UiDrawItem& item : ui.DrawList())
        if (item.object->Name() == "Leaf") {
            // With Outer disabled only Mid's 0.5 is left.
            EXPECT_NEAR(item.alpha, 0.5f, 1e-6f);
            seen = true;
        }
    EXPECT_TRUE(seen);

    // Hidden objects are not drawn.
    world.FindObject("Canvas/Outer")->SetActive(false);
    Frame();
    // Only Outer was switched off; Leaf, two levels below it, has to vanish from the list as well.
    for (const UiDrawItem& item : ui.DrawList())
        EXPECT_NE(item.object->Name(), "Leaf");
}

TEST_F(UiTest, SliderKeepsItsValueInBounds)
{
    struct Case
    {
        float min, max;
        bool whole;
        float set, expect;
    };
    // Whole-number sliders round to the nearest step, so 3.6 becomes 4 and 3.4 becomes 3. NAN
    // lands on the minimum, because a plain comparison with the bounds would let it through. The
    // last case has equal bounds, a range of zero width.
    const Case cases[] = {
        {0, 10, false, 12, 10}, {0, 10, false, -3, 0},   {0, 10, false, 2.5f, 2.5f}, {0, 10, true, 3.6f, 4},
        {0, 10, true, 3.4f, 3}, {0, 10, true, 9.7f, 10}, {-5, 5, false, NAN, -5},    {2, 2, false, 7, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " whole " << c.whole << " set " << c.set);
        HeadlessWorld w;
        Slider& s = w.Spawn<Slider>();
        s.minValue = c.min;
        s.maxValue = c.max;
        s.wholeNumbers = c.whole;
        s.SetValue(c.set);
        EXPECT_FLOAT_EQ(s.Value(), c.expect);
        // Comparisons with NaN are false, so this pair also fails if the zero-width range were
        // worked out as 0 / 0.
        EXPECT_GE(s.NormalizedValue(), 0.0f);
        EXPECT_LE(s.NormalizedValue(), 1.0f);
    }
}

TEST_F(UiTest, SliderNotifiesChangesAndMovesItsFill)
{
    Load(R"({"objects":[{"name":"Canvas","components":[{"type":"Canvas"}],"children":[
      {"name":"Bar","components":[{"type":"UiRect","sizeDelta":[200,20]},
        {"type":"Slider","minValue":0,"maxValue":100,"value":250,"fillRect":{"ref":"fill"},
         "onValueChanged":[{"target":"sink","call":"Take"}]}],
       "children":[{"name":"Fill","components":[{"type":"UiRect","id":"fill","sizeDelta":[0,0]},{"type":"Image"}]}]}]},
      {"name":"Sink","id":"sink","components":[{"type":"ClickCounter"}]}]})");
    Frame();
    Slider& s = Find<Slider>("Canvas/Bar");
    ClickCounter& sink = Find<ClickCounter>("Sink");
    EXPECT_FLOAT_EQ(s.Value(), 100.0f);  // data beyond the maximum is clamped on load
    // Clamping 250 to 100 during the load is not reported to the listener.
    EXPECT_EQ(sink.clicks, 0);

    s.SetValue(40.0f);
    // Setting the value it already has must not notify again, so the count below stays at 1.
    s.SetValue(40.0f);
    EXPECT_EQ(sink.clicks, 1);
    EXPECT_FLOAT_EQ(sink.lastValue, 40.0f);
    UiRect& fill = Find<UiRect>("Canvas/Bar/Fill");
    // The fill is driven through its right anchor, 40 / 100 = 0.4, and is updated inside SetValue,
    // before any frame runs.
    EXPECT_FLOAT_EQ(fill.anchorMax.x, 0.4f);
    Frame();
    // The bar is 200 wide and centred at 640, so it starts at 540, and 0.4 of its width is 80. Its
    // top is 360 + 10.
    ExpectCorner(fill, 2, 540.0f + 80.0f, 370.0f);

    // A lower maximum pulls the value down with it (the health bar sets its maximum first).
    s.SetMaxValue(20.0f);
    // The value drops from 40 to the new maximum, and that counts as one change for the listener.
    EXPECT_FLOAT_EQ(s.Value(), 20.0f);
    EXPECT_EQ(sink.clicks, 2);
    s.SetValueWithoutNotify(5.0f);
    EXPECT_EQ(sink.clicks, 2);
    // Skipping the notification does not skip the fill: 5 / 20 = 0.25.
    EXPECT_FLOAT_EQ(fill.anchorMax.x, 0.25f);
}

// UI parts refer to neighbours that scene code may destroy first: the slider's fill and
// handle, the button's tinted graphic, the canvas's own rectangle. Each reference then
// reads as none; the survivors keep working, draw, dump and copy.
TEST_F(UiTest, DestroyedUiNeighboursReadAsNone)
{
    Load(R"({"objects":[{"name":"Canvas","components":[{"type":"Canvas"}],"children":[
      {"name":"Bar","components":[{"type":"UiRect","sizeDelta":[200,20]},
        {"type":"Slider","fillRect":{"ref":"fill"},"handleRect":{"ref":"knob"}}],
       "children":[{"name":"Fill","components":[{"type":"UiRect","id":"fill"},{"type":"Image"}]},
                   {"name":"Knob","components":[{"type":"UiRect","id":"knob"},{"type":"Image"}]}]},
      {"name":"Press","components":[{"type":"UiRect"},{"type":"Button","targetGraphic":{"ref":"face"}}],
       "children":[{"name":"Face","components":[{"type":"Image","id":"face"}]}]}]}]})");
    Frame();
    Slider& slider = Find<Slider>("Canvas/Bar");
    Button& button = Find<Button>("Canvas/Press");
    Canvas& canvas = Find<Canvas>("Canvas");
    ASSERT_NE(slider.fillRect.Get(), nullptr);
    ASSERT_NE(button.targetGraphic.Get(), nullptr);
    const Handle<PointerHandler> handler(&button);  // an interface the component implements
    ASSERT_EQ(handler.Get(), &button);

    // The four calls cover both ways to lose a neighbour: with its whole object, or as a single
    // component on an object that lives on.
    Destroy(*world.FindObject("Canvas/Bar/Fill"));
    Destroy(Find<UiRect>("Canvas/Bar/Knob"));  // the component alone; its object stays
    Destroy(*world.FindObject("Canvas/Press/Face"));
    Destroy(canvas.Rect());
    // Layout and the draw list have to get through these frames with the neighbours gone.
    Frame(2);
    EXPECT_EQ(slider.fillRect.Get(), nullptr);
    EXPECT_EQ(slider.handleRect.Get(), nullptr);
    EXPECT_EQ(button.targetGraphic.Get(), nullptr);
    // Both calls would normally reach for the fill, the handle or the tinted graphic, so they must
    // cope with finding none.
    slider.SetValue(0.5f);
    button.Press();
    // Rect returns a reference and cannot answer none as the handles do, so a replacement must
    // exist, sit on the canvas's own object and point back to it.
    UiRect& fresh = canvas.Rect();
    EXPECT_EQ(&fresh, canvas.Owner().GetComponent<UiRect>()) << "a new rectangle under the canvas";
    EXPECT_EQ(fresh.canvas.Get(), &canvas);
    Frame(2);
    const std::string dump = world.Dump().dump();
    EXPECT_NE(dump.find("\"fillRect\":null"), std::string::npos);
    EXPECT_NE(dump.find("\"targetGraphic\":null"), std::string::npos);
    GameObject* copy = world.Instantiate(canvas.Owner(), {}, Quaternion::Identity());
    ASSERT_NE(copy, nullptr);
    Frame();

    // The button reference dangles once the component is gone; from here only the handle may be
    // asked. It was made through the interface type and must still notice.
    Destroy(button);
    Frame();
    EXPECT_EQ(handler.Get(), nullptr);
}

TEST_F(UiTest, UnchangedUiIsNotLaidOutAgain)
{
    Load(R"({"objects":[{"name":"Canvas","components":[{"type":"Canvas"},
        {"type":"CanvasScaler","referenceResolution":[1280,720]}],"children":[
      {"name":"Badge","components":[{"type":"UiRect","anchorMin":[1,1],"anchorMax":[1,1],"pivot":[1,1],
         "sizeDelta":[100,50],"anchoredPosition":[-10,-20]},{"type":"Image"}]},
      {"name":"Panel","components":[{"type":"CanvasGroup"}],"children":[
        {"name":"Score","components":[{"type":"Text","text":"0"}]}]}]}]})");
    UiSystem& ui = UiSystem::Of(world);
    Frame();
    // Only differences from this baseline are checked, so the number of passes the first frame
    // takes does not matter.
    const uint64_t settled = ui.LayoutPasses();
    Frame(30);
    EXPECT_EQ(ui.LayoutPasses(), settled) << "nothing changed";

    Text& score = Find<Text>("Canvas/Panel/Score");
    score.SetText("1");
    Frame(5);
    EXPECT_EQ(ui.LayoutPasses(), settled + 1) << "one pass for a new text";
    score.SetText("1");
    Frame();
    EXPECT_EQ(ui.LayoutPasses(), settled + 1) << "the same text is no change";

    // Each change is picked up by exactly one pass, and the pass does its job.
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas cannot capture and get the world and the badge
        // passed in.
        void (*change)(HeadlessWorld& world, GameObject& badge);
    };
    // The cases run in order on one world and build on each other: the last one shows the badge
    // that the one before it hid, and the checks after the loop rely on the screen size, scale and
    // alpha set here.
    const Case cases[] = {
        {"screen size", [](HeadlessWorld&, GameObject&) { UiScreen::SetSize(1920, 1080); }},
        {"scale",
         [](HeadlessWorld& w, GameObject&) {
             w.FindObject("Canvas")->GetComponent<CanvasScaler>()->referenceResolution = {960, 540};
         }},
        {"group alpha written directly",
         [](HeadlessWorld& w, GameObject&) {
             // The field is written with no setter call, so the system has to notice the new value
             // itself.
             w.FindObject("Canvas/Panel")->GetComponent<CanvasGroup>()->alpha = 0.5f;
         }},
        {"rect size",
         [](HeadlessWorld&, GameObject& badge) {
             badge.GetComponent<UiRect>()->SetSize({80, 40});
         }},
        {"element hidden", [](HeadlessWorld&, GameObject& badge) { badge.SetActive(false); }},
        {"image disabled",
         [](HeadlessWorld&, GameObject& badge) {
             // Two changes before the same frame still cost a single pass.
             badge.SetActive(true);
             badge.GetComponent<Image>()->SetEnabled(false);
         }},
    };
    GameObject& badge = *world.FindObject("Canvas/Badge");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t before = ui.LayoutPasses();
        c.change(world, badge);
        // One of these frames does the layout; the other two would expose a change that keeps
        // counting as new.
        Frame(3);
        EXPECT_EQ(ui.LayoutPasses(), before + 1);
    }

    // The screen grew and the scale doubled: the badge keeps its corner, 20 x 40 pixels in.
    badge.GetComponent<Image>()->SetEnabled(true);
    Frame();
    Vector2 corners[4];
    badge.GetComponent<UiRect>()->ScreenCorners(corners);
    // The factor is 1920 / 960 = 2, so the offsets of 10 and 20 units become 20 and 40 pixels:
    // 1920 - 20 and 1080 - 40. The smaller badge size has no effect on this corner, because the
    // pivot is there.
    EXPECT_NEAR(corners[2].x, 1900.0f, 1e-3f);
    EXPECT_NEAR(corners[2].y, 1040.0f, 1e-3f);
    for (const UiDrawItem& item : ui.DrawList()) {
        if (item.object->Name() == "Score") {
            EXPECT_NEAR(item.alpha, 0.5f, 1e-6f);
        }
    }
}
