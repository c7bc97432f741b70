#include "UiTestKit.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"

namespace
{
// Two 200 x 200 buttons on a 1280 x 720 canvas: Back spans x 540..740, Front (drawn
// later, so on top) spans x 590..790; both y 260..460. Front holds a label.
const char* const TWO_BUTTONS = R"({"objects":[
  {"name":"Canvas","components":[{"type":"Canvas"}],"children":[
    {"name":"Back","components":[{"type":"UiRect","sizeDelta":[200,200]},{"type":"Image"},
      {"type":"Button","onClick":[{"target":"backHits","call":"Bump"}]}]},
    {"name":"Group","components":[{"type":"UiRect","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]},{"type":"CanvasGroup"}],
     "children":[
      {"name":"Front","components":[{"type":"UiRect","sizeDelta":[200,200],"anchoredPosition":[50,0]},{"type":"Image"},
        {"type":"Button","onClick":[{"target":"frontHits","call":"Bump"}]}],
       "children":[{"name":"Label","components":[{"type":"UiRect","sizeDelta":[100,30]},{"type":"Text","text":"Go","raycastTarget":true}]}]}]}]},
  {"name":"BackHits","id":"backHits","components":[{"type":"ClickCounter"}]},
  {"name":"FrontHits","id":"frontHits","components":[{"type":"ClickCounter"}]}]})";

class PointerRouting : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        Load(TWO_BUTTONS);
        Frame();
    }
    void Click(Vector2 down, Vector2 up)
    {
        Input::Feed::SetMousePosition(down);
        Input::Feed::SetMouseButton(0, true);
        Frame();
        Input::Feed::SetMousePosition(up);
        Frame();
        Input::Feed::SetMouseButton(0, false);
        Frame();
    }
    int BackClicks() { return Find<ClickCounter>("BackHits").clicks; }
    int FrontClicks() { return Find<ClickCounter>("FrontHits").clicks; }
};
}  // namespace

TEST_F(PointerRouting, ClickGoesToTheTopmostButtonUnderThePointer)
{
    struct Case
    {
        Vector2 down, up;
        int back, front;
    };
    const Case cases[] = {
        {{600, 360}, {600, 360}, 0, 1},  // the overlap: Front is on top
        {{560, 360}, {560, 360}, 1, 0},  // only Back
        {{640, 360}, {640, 365}, 0, 1},  // on the label inside Front, moved a little
        {{600, 360}, {560, 360}, 0, 0},  // pressed on Front, released over Back
        {{560, 360}, {900, 360}, 0, 0},  // dragged off
        {{100, 100}, {600, 360}, 0, 0},  // pressed on nothing
    };
    int back = 0, front = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.down.x << "," << c.down.y << " -> " << c.up.x << "," << c.up.y);
        Click(c.down, c.up);
        back += c.back;
        front += c.front;
        EXPECT_EQ(BackClicks(), back);
        EXPECT_EQ(FrontClicks(), front);
    }
}

TEST_F(PointerRouting, GroupsDecideWhatTakesThePointer)
{
    CanvasGroup& group = Find<CanvasGroup>("Canvas/Group");
    // Not interactable but still blocking: Front takes the press and does nothing.
    group.interactable = false;
    Click({600, 360}, {600, 360});
    EXPECT_EQ(FrontClicks(), 0);
    EXPECT_EQ(BackClicks(), 0);
    EXPECT_FALSE(Find<Button>("Canvas/Group/Front").IsInteractable());
    // Blocking nothing: the pointer passes through to Back.
    group.blocksRaycasts = false;
    Click({600, 360}, {600, 360});
    EXPECT_EQ(FrontClicks(), 0);
    EXPECT_EQ(BackClicks(), 1);
    // The button's own flag.
    group.interactable = true;
    group.blocksRaycasts = true;
    Find<Button>("Canvas/Group/Front").interactable = false;
    Click({600, 360}, {600, 360});
    EXPECT_EQ(FrontClicks(), 0);
    EXPECT_EQ(BackClicks(), 1);
}

TEST_F(PointerRouting, RemovingListenersKeepsTheCallsBoundInData)
{
    Button& front = Find<Button>("Canvas/Group/Front");
    int first = 0, second = 0;
    front.onClick.AddListener([&] { ++first; });
    Click({600, 360}, {600, 360});
    EXPECT_EQ(first, 1);
    EXPECT_EQ(FrontClicks(), 1);

    // The shops' confirm button: drop what code attached, attach the latest action.
    front.onClick.RemoveAllListeners();
    front.onClick.AddListener([&] { ++second; });
    Click({600, 360}, {600, 360});
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(FrontClicks(), 2);

    front.onClick.RemoveAllListeners();
    front.Press();
    EXPECT_EQ(second, 1);
    EXPECT_EQ(FrontClicks(), 3);
}

TEST_F(PointerRouting, FingersClickOnTheirOwn)
{
    // Finger 0 holds Back while finger 1 taps Front within one frame.
    Touches::Feed(0, {560, 300}, true);
    Frame();
    Touches::Feed(1, {700, 400}, true);
    Touches::Feed(1, {700, 400}, false);
    Frame();
    EXPECT_EQ(FrontClicks(), 1);
    EXPECT_EQ(BackClicks(), 0);
    EXPECT_TRUE(Find<Button>("Canvas/Back").IsPressed());
    Touches::Feed(0, {560, 300}, false);
    Frame();
    EXPECT_EQ(BackClicks(), 1);
    EXPECT_FALSE(Find<Button>("Canvas/Back").IsPressed());
}

TEST_F(PointerRouting, ADestroyedButtonMidPressIsForgotten)
{
    Input::Feed::SetMousePosition({600, 360});
    Input::Feed::SetMouseButton(0, true);
    Frame();
    world.Destroy(*world.FindObject("Canvas/Group/Front"));
    Frame();
    Input::Feed::SetMouseButton(0, false);
    Frame();
    EXPECT_EQ(FrontClicks(), 0);
    EXPECT_EQ(BackClicks(), 0);
}
