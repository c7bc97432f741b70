/*
 * Checks that scripted and touch input reach game code through the same Input calls a component
 * makes in its Update. The scripted tests load JSON events, then Run hands the script the number
 * and start time of the coming frame before Frame steps the world and ends the input frame.
 * InputProbe records what it read in each frame, so the expected strings and vectors are
 * timelines. The touch tests load a canvas of on-screen controls and feed fingers or the mouse
 * between frames. Input state is global, which is why the fixture resets it around each test.
 */
#include "UiTestKit.h"
#include "engine/input/ScriptedInput.h"
#include "engine/input/TouchControls.h"
#include "engine/ui/UiRect.h"
#include "support/TempDir.h"

namespace
{
// Writes what the named inputs read in each frame's Update.
class InputProbe : public Component
{
public:
    // Index i belongs to frame i + 1 when the probe is spawned before the first frame, so a press
    // at frame 2 shows up at index 1.
    std::string downs, helds, ups;  // one character per frame: '1' or '.'
    std::vector<float> horizontal;
    std::vector<bool> keyDown;
    std::vector<float> lookX;

protected:
    void Update(float) override
    {
        downs += Input::GetButtonDown("Fire1") ? '1' : '.';
        helds += Input::GetButton("Fire1") ? '1' : '.';
        ups += Input::GetButtonUp("Fire1") ? '1' : '.';
        horizontal.push_back(Input::GetAxisRaw("Horizontal"));
        keyDown.push_back(Input::GetKeyDown(KeyCode::R));
        lookX.push_back(Input::GetAxisRaw("Mouse X"));
    }
};

class Scripted : public UiTest
{
protected:
    void Run(ScriptedInput& script, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            // Apply comes first because the frame's Update must already see the input. Frame 1
            // gets time 0 and frame 13 gets 12/60 = 0.2, the start of the frame and not its end.
            script.Apply(world.Time().frameCount + 1, world.Time().time);
            Frame();
        }
    }
};
}  // namespace

TEST_F(Scripted, PressesHoldsAndTapsHaveOneFrameEdges)
{
    ScriptedInput script;
    ASSERT_TRUE(script.LoadText(R"({"events":[
        {"frame":2,"press":"Fire1"},
        {"frame":4,"release":"Fire1"},
        {"frame":6,"tap":"Fire1"},
        {"frame":8,"hold":"Fire1","frames":3},
        {"time":0.2,"press":"Fire1"},
        {"time":0.25,"release":"Fire1"}]})",
                                "edges"));
    InputProbe& probe = world.Spawn<InputProbe>();
    Run(script, 16);
    // At 60 fps game time 0.2 starts frame 13 and 0.25 frame 16.
    EXPECT_EQ(probe.downs, ".1...1.1....1...");
    // The up edge falls on the first frame that is no longer held: the tap at 6 is held for that
    // frame and up at 7, the hold of 3 covers 8, 9 and 10 and is up at 11.
    EXPECT_EQ(probe.helds, ".11..1.111..111.");
    EXPECT_EQ(probe.ups, "...1..1...1....1");
    EXPECT_TRUE(script.Finished());
}

TEST_F(Scripted, AxesKeysAndClicks)
{
    ScriptedInput script;
    // The events are not in frame order; each still takes effect at its own frame.
    ASSERT_TRUE(script.LoadText(R"({"events":[
        {"frame":2,"axis":"Horizontal","value":1},
        {"frame":4,"axis":"Horizontal","value":-0.5,"frames":2},
        {"frame":3,"key":"R"},
        {"frame":5,"key":"R","down":true},
        {"frame":1,"click":[10,20]}]})",
                                "mixed"));
    InputProbe& probe = world.Spawn<InputProbe>();
    Run(script, 7);
    // The first axis event has no length, so 1 lasts until frame 4 replaces it. The second covers
    // frames 4 and 5, after which the axis falls to 0 and not back to 1.
    const std::vector<float> h = {0, 1, 1, -0.5f, -0.5f, 0, 0};
    EXPECT_EQ(probe.horizontal, h);
    // Without "down" a key event is a tap: R must have gone up again after frame 3, or frame 5
    // could not show a new down edge.
    const std::vector<bool> r = {false, false, true, false, true, false, false};
    EXPECT_EQ(probe.keyDown, r);
    EXPECT_TRUE(Input::GetKey(KeyCode::R));  // pressed with "down": true, never released
    EXPECT_EQ(Input::MousePosition(), Vector2(10, 20));
    EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(Scripted, ClicksReachUiButtons)
{
    // The button is centred on the 1280 x 720 screen, so it spans 560 to 720 by 340 to 380. The
    // click at 640, 360 hits its middle and the one at 10, 10 misses.
    Load(R"({"objects":[{"name":"Canvas","components":[{"type":"Canvas"}],"children":[
      {"name":"Play","components":[{"type":"UiRect","sizeDelta":[160,40]},{"type":"Image"},
        {"type":"Button","onClick":[{"target":"hits","call":"Bump"}]}]}]},
      {"name":"Hits","id":"hits","components":[{"type":"ClickCounter"}]}]})");
    ScriptedInput script;
    ASSERT_TRUE(script.LoadText(R"({"events":[{"frame":3,"click":[640,360]},{"frame":6,"click":[10,10]}]})", "clicks"));
    Run(script, 3);
    EXPECT_EQ(Find<ClickCounter>("Hits").clicks, 0);  // pressed; the click comes with the release
    // Run numbers frames from the world's counter, so this goes on with frames 4 to 8: the release
    // of the first click and the whole of the second, which must not count.
    Run(script, 5);
    EXPECT_EQ(Find<ClickCounter>("Hits").clicks, 1);
}

TEST_F(Scripted, BadScriptsAreRefusedWithTheReason)
{
    struct Case
    {
        const char* text;
        // Part of the message the log has to carry; event numbers in it count from 0.
        const char* mention;
    };
    const Case cases[] = {
        {R"({"events":[{"frame":1,"press":"Fire1"},{"press":"Jump"}]})", "event 1: needs exactly one of"},
        {R"({"events":[{"frame":1,"time":2,"press":"Jump"}]})", "event 0: needs exactly one of"},
        {R"({"events":[{"frame":-3,"press":"Jump"}]})", "\"frame\" must be a whole number"},
        {R"({"events":[{"frame":1.5,"press":"Jump"}]})", "\"frame\" must be a whole number"},
        {R"({"events":[{"time":-1,"press":"Jump"}]})", "\"time\" must be seconds"},
        {R"({"events":[{"frame":1}]})", "needs an action"},
        {R"({"events":[{"frame":1,"press":"A","release":"A"}]})", "one action per event"},
        {R"({"events":[{"frame":1,"press":""}]})", "input name of 1 to 23"},
        {R"({"events":[{"frame":1,"key":"Banana"}]})", "unknown key"},
        {R"({"events":[{"frame":1,"axis":"Horizontal"}]})", "numeric \"value\""},
        {R"({"events":[{"frame":1,"hold":"Fire1"}]})", "a hold needs"},
        {R"({"events":[{"frame":1,"hold":"Fire1","frames":0}]})", "\"frames\" must be"},
        {R"({"events":[{"frame":1,"tap":"Fire1","frames":2}]})", "unknown field \"frames\""},
        {R"({"events":[{"frame":1,"click":[1]}]})", "takes [x, y]"},
        {R"({"events":[{"frame":1,"press":"Fire1","hoId":2}]})", "unknown field \"hoId\""},
        {R"({"events":[7]})", "event 0: an event is an object"},
        {R"({"steps":[]})", "expected {\"events\""},
        {"{\"events\":[\n  {\"frame\":1,}\n]}", "bad.json:2:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Capture and script are new for each case, so the single error counted below belongs to
        // this text alone.
        LogCapture log;
        ScriptedInput script;
        EXPECT_FALSE(script.LoadText(c.text, "bad.json"));
        // Loading is all or nothing: in the first case event 0 is valid, yet it is not kept.
        EXPECT_EQ(script.EventCount(), 0u);
        EXPECT_TRUE(log.Mentions(c.mention)) << log.Dump();
        EXPECT_EQ(log.CountAt(LogLevel::Error), 1);
    }
}

TEST_F(Scripted, LoadsFromAFileAndNamesItInErrors)
{
    TempDir dir;
    const std::string good = dir.Write("good.json", R"({"events":[{"frame":1,"press":"Jump"}]})");
    ScriptedInput script;
    EXPECT_TRUE(script.Load(good));
    EXPECT_EQ(script.EventCount(), 1u);

    const std::string broken = dir.Write("broken.json", "{\"events\": [\n");
    LogCapture log;
    EXPECT_FALSE(script.Load(broken));
    EXPECT_TRUE(log.Mentions("broken.json:")) << log.Dump();
    EXPECT_FALSE(script.Load(dir.path + "/missing.json"));
    // The event from good.json is gone too: a failed load does not leave the earlier script in
    // place.
    EXPECT_EQ(script.EventCount(), 0u);
}

namespace
{
// A stick (200 x 200 at the lower left), a fire button and a look pad on the right.
const char* const TOUCH_KIT = R"({"objects":[{"name":"Canvas","components":[{"type":"Canvas"}],"children":[
  {"name":"Stick","components":[{"type":"UiRect","anchorMin":[0,0],"anchorMax":[0,0],"pivot":[0,0],"sizeDelta":[200,200]},
     {"type":"Image"},{"type":"TouchStick","knob":{"ref":"knob"}}],
   "children":[{"name":"Knob","id":"knob","components":[{"type":"UiRect","sizeDelta":[40,40]},{"type":"Image"}]}]},
  {"name":"Fire","components":[{"type":"UiRect","anchorMin":[1,0],"anchorMax":[1,0],"pivot":[1,0],"sizeDelta":[100,100]},
     {"type":"Image"},{"type":"TouchButton","button":"Fire1","key":"R"}]},
  {"name":"Look","components":[{"type":"UiRect","anchorMin":[0.5,0.5],"anchorMax":[1,1],"sizeDelta":[0,0]},
     {"type":"TouchLookPad","sensitivity":0.5}]}]}]})";
}  // namespace

TEST_F(UiTest, TouchKitFeedsTheNamedInputs)
{
    Load(TOUCH_KIT);
    InputProbe& probe = world.Spawn<InputProbe>();
    Frame();
    // Finger 0 pushes the stick past its right edge; the mouse presses fire.
    Touches::Feed(0, {100, 100}, true);
    // The fire button fills the 100 x 100 pixels at the lower right, x from 1180 to 1280, so this
    // point is inside it.
    Input::Feed::SetMousePosition({1230, 50});
    Input::Feed::SetMouseButton(0, true);
    Frame();
    // This is 300 pixels from the stick's centre and outside its square. The stick keeps following
    // the finger that started on it and reads 1.
    Touches::Feed(0, {400, 100}, true);
    Frame();
    Touches::Feed(0, {400, 100}, false);
    Input::Feed::SetMouseButton(0, false);
    Frame();
    Frame();
    EXPECT_EQ(probe.downs, ".1...");
    EXPECT_EQ(probe.helds, ".11..");
    EXPECT_EQ(probe.keyDown[1], true);
    // Index 1 is 0 because the finger lands on the stick's centre; the deflection starts with the
    // move one frame later.
    const std::vector<float> h = {0, 0, 1, 0, 0};
    EXPECT_EQ(probe.horizontal, h);
    // The knob went to the rim and came back to the centre.
    EXPECT_EQ(Find<UiRect>("Canvas/Stick/Knob").AnchoredPosition(), Vector2(0, 0));

    // A drag on the look pad: 10 pixels to the right read as 5 units of "Mouse X".
    Touches::Feed(2, {1000, 600}, true);
    // Five frames are already recorded, so the touch lands at index 5, the drag at 6 and the
    // release at 7.
    Frame();
    Touches::Feed(2, {1010, 600}, true);
    Frame();
    Touches::Feed(2, {1010, 600}, false);
    Frame();
    EXPECT_FLOAT_EQ(probe.lookX[6], 5.0f);
    EXPECT_FLOAT_EQ(probe.lookX[7], 0.0f);
}

TEST_F(UiTest, HiddenTouchButtonLetsGo)
{
    Load(TOUCH_KIT);
    Frame();
    Touches::Feed(0, {1230, 50}, true);
    Frame();
    EXPECT_TRUE(Input::GetButton("Fire1"));
    // The finger is still down here. Hiding the button has to release Fire1 itself, or the input
    // would stay held.
    world.FindObject("Canvas/Fire")->SetActive(false);
    Frame();
    EXPECT_FALSE(Input::GetButton("Fire1"));
}
