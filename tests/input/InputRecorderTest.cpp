// The input recorder: whatever a script (or a device) feeds, the recording replays to the
// same frame-by-frame input, edges and all, and records itself again unchanged.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/InputRecorder.h"
#include "engine/input/ScriptedInput.h"
#include "engine/input/TouchControls.h"
#include "support/TempDir.h"

namespace
{
// Step in seconds for frames whose script sets no frame time. It also places the "time" events:
// frame 1 starts at 0, so the clock reaches 0.2 at the start of frame 13.
constexpr float DT = 1.0f / 60.0f;
// The cases' last numbered event is on frame 20 and their timed ones end by 0.3 s, so a run has an
// idle tail in which a button or axis left stuck by a replay would show.
constexpr int FRAMES = 40;

// Input, touches, reachability and bindings are static state shared by the whole process. Two runs
// can only be compared if both start from this same point.
void ResetAll()
{
    Input::Feed::Reset();
    Touches::Reset();
    Application::ClearForcedReachability();
    InputBindings::LoadDefaults();
}

// Pointer presses left of x = 100 land on an on-screen control.
bool LeftStrip(void*, Vector2 at)
{
    return at.x < 100.0f;
}

// Writes the float in hexadecimal form, which is exact, so two values that differ in their last
// bit give different text. The leading space keeps neighbouring numbers apart, and 32 characters
// hold any float in this form.
void Put(std::string& out, float v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), " %a", double(v));
    out += buffer;
}

// Everything the game can read of one frame's input.
std::string Observe(float dt)
{
    // Besides reading, this clears the finger edges, so it must run once a frame and after the
    // recorder has captured that frame.
    std::string out;
    Put(out, dt);
    for (const char* name : {"Horizontal", "Vertical", "Mouse X", "Mouse Y", "Steer"}) {
        Put(out, Input::GetAxis(name));
        Put(out, Input::GetAxisRaw(name));
    }
    // Three digits per button: held, down edge, up edge. A fresh press reads 110, a press and
    // release inside one frame 011.
    for (const char* name : {"Fire1", "Fire2", "Fire3", "Jump", "Use"})
        out += std::to_string(Input::GetButton(name)) + std::to_string(Input::GetButtonDown(name)) +
               std::to_string(Input::GetButtonUp(name));
    out += " keys";
    for (int k = 1; k < int(KeyCode::Count); ++k) {
        const KeyCode key = static_cast<KeyCode>(k);
        // All three states are checked because a key tapped inside one frame is no longer held but
        // still has both edges. Keys at rest are left out, which keeps a failing trace readable.
        if (Input::GetKey(key) || Input::GetKeyDown(key) || Input::GetKeyUp(key))
            out += std::string(" ") + InputBindings::KeyName(key) + std::to_string(Input::GetKey(key)) +
                   std::to_string(Input::GetKeyDown(key)) + std::to_string(Input::GetKeyUp(key));
    }
    out += " mouse";
    for (int b = 0; b < 3; ++b)
        out += std::to_string(Input::GetMouseButton(b)) + std::to_string(Input::GetMouseButtonDown(b)) +
               std::to_string(Input::GetMouseButtonUp(b));
    Put(out, Input::MousePosition().x);
    Put(out, Input::MousePosition().y);
    Put(out, Input::MouseWheel());
    // Two fingers are enough for the scripts here, which use touch 0 and 1.
    for (int f = 0; f < 2; ++f) {
        const Touches::Finger& finger = Touches::Get(f);
        out += " touch" + std::to_string(finger.held) + std::to_string(finger.downEdge) + std::to_string(finger.upEdge);
        Put(out, finger.position.x);
        Put(out, finger.position.y);
        Touches::ClearEdges(f);  // as the UI's routing does each frame
    }
    out += " net" + std::to_string(int(Application::Reachability()));
    return out + "\n";
}

// Runs a script for FRAMES frames while recording; returns what each frame read.
std::string PlayAndRecord(ScriptedInput& script, const std::string& recordTo, bool captureStrip)
{
    ResetAll();
    // With the strip in place, the order of events inside a frame matters: a press at x = 50
    // followed by a move to x = 600 must replay in that order, or the press would land off the
    // control and feed the named buttons.
    if (captureStrip)
        Input::SetPointerCaptureQuery(&LeftStrip, nullptr);
    InputRecorder recorder;
    EXPECT_TRUE(recorder.Open(recordTo));
    std::string trace;
    double time = 0.0;
    for (uint64_t frame = 1; frame <= FRAMES; ++frame) {
        // The script feeds first, because the frame time asked for below may come from an event of
        // this very frame. The clock passed in is the sum of the earlier frames' times, so a
        // replay with wrong frame times would also shift timed events.
        script.Apply(frame, time);
        const float dt = script.HasFrameTime() ? script.FrameTime() : DT;
        // Capture comes before Observe and EndFrame, while the edges of this frame are still there
        // to be recorded.
        recorder.Capture(frame, dt);
        trace += Observe(dt);
        Input::Feed::EndFrame(dt);
        time += dt;
    }
    EXPECT_TRUE(recorder.Close());
    // The query is static too and has to be removed before the next run. The null context matches
    // the one it was set with.
    Input::ClearPointerCaptureQuery(nullptr);
    return trace;
}

// A file that cannot be opened yields an empty string, not an error.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One script to record and replay. The name serves as the script's name on loading and as the
// parameter's printed form; captureStrip puts LeftStrip in place for both runs.
struct Case
{
    const char* what;
    const char* script;
    bool captureStrip = false;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Case. Without it a failure would print the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.what;
}

// GoogleTest builds a new fixture for each case, so each gets its own folder and recordings of
// different cases cannot mix.
class InputRecorderTest : public testing::TestWithParam<Case>
{
protected:
    void TearDown() override { ResetAll(); }
    TempDir dir;
};
}  // namespace

// Two passes: the script is played and recorded to first.json, then first.json is played and
// recorded to second.json. Equal traces show that the game reads the same input; equal files show
// that recording a replay adds, drops and reorders nothing, which the traces alone could miss.
TEST_P(InputRecorderTest, ReplayReadsTheSameInputAndRecordsItselfAgain)
{
    const Case& c = GetParam();
    ScriptedInput original;
    ASSERT_TRUE(original.LoadText(c.script, c.what));
    const std::string first = dir.path + "/first.json", second = dir.path + "/second.json";
    const std::string played = PlayAndRecord(original, first, c.captureStrip);

    ScriptedInput replay;
    // Stops here if the recording is not a valid script, since the comparisons below would mean
    // nothing. The recording's text goes into the message because its folder is temporary.
    ASSERT_TRUE(replay.Load(first)) << ReadFile(first);
    const std::string replayed = PlayAndRecord(replay, second, c.captureStrip);
    EXPECT_EQ(played, replayed) << ReadFile(first);
    EXPECT_EQ(ReadFile(first), ReadFile(second));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(EachEventKind, InputRecorderTest, testing::Values(
    Case{"buttons", R"({"events": [
        {"frame": 2, "press": "Fire1"}, {"frame": 6, "release": "Fire1"},
        {"frame": 3, "tap": "Jump"}, {"frame": 4, "hold": "Fire2", "frames": 5},
        {"time": 0.2, "hold": "Use", "duration": 0.1},
        {"frame": 9, "press": "Fire3"}, {"frame": 9, "release": "Fire3"}]})"},
    Case{"axes", R"({"events": [
        {"frame": 2, "axis": "Horizontal", "value": 0.1, "frames": 6},
        {"frame": 3, "axis": "Vertical", "value": -1}, {"frame": 12, "axis": "Vertical", "value": 0.3},
        {"frame": 20, "axis": "Vertical", "value": 0},
        {"time": 0.1, "axis": "Steer", "value": 0.7, "duration": 0.2},
        {"frame": 5, "axis": "Mouse X", "value": 2.5, "frames": 3}]})"},
    Case{"keys, with taps and turns inside one frame", R"({"events": [
        {"frame": 2, "key": "R"}, {"frame": 3, "key": "W", "down": true}, {"frame": 10, "key": "W", "down": false},
        {"frame": 4, "key": "Escape", "down": true}, {"frame": 4, "key": "Escape", "down": false},
        {"frame": 5, "key": "H", "down": true}, {"frame": 8, "key": "H", "down": false},
        {"frame": 8, "key": "H", "down": true}, {"frame": 11, "key": "H", "down": false},
        {"frame": 12, "key": "Return", "down": true}, {"frame": 12, "key": "Return", "down": false},
        {"frame": 12, "key": "Return", "down": true}, {"frame": 14, "key": "Return", "down": false},
        {"frame": 15, "key": "LeftControl", "down": true}, {"frame": 18, "key": "LeftControl", "down": false}]})"},
    Case{"pointer, clicks and pointer buttons", R"({"events": [
        {"frame": 2, "pointer": [640.25, 360.125]}, {"frame": 3, "click": [10, 20]},
        {"frame": 5, "mouse": 1, "down": true}, {"frame": 9, "mouse": 1, "down": false},
        {"frame": 6, "mouse": 2}, {"frame": 7, "mouse": 0, "down": true}, {"frame": 7, "mouse": 0, "down": false}]})"},
    Case{"a press over a control, then off it in the same frame", R"({"events": [
        {"frame": 1, "pointer": [600, 300]},
        {"frame": 2, "pointer": [50, 50]}, {"frame": 2, "mouse": 0, "down": true},
        {"frame": 2, "pointer": [600, 300]}, {"frame": 6, "mouse": 0, "down": false},
        {"frame": 7, "pointer": [30, 30]}, {"frame": 8, "pointer": [600, 300]}, {"frame": 8, "mouse": 0, "down": true},
        {"frame": 8, "pointer": [40, 300]}, {"frame": 10, "mouse": 0, "down": false}]})", true},
    Case{"pointer motion and wheel", R"({"events": [
        {"frame": 2, "mouseMove": [3.5, -1]}, {"frame": 2, "mouseMove": [0.1, 0.2]},
        {"frame": 4, "mouseMove": [-7, 0]}, {"frame": 5, "wheel": 1}, {"frame": 5, "wheel": 0.5},
        {"frame": 7, "wheel": -2}]})"},
    Case{"game controller", R"({"events": [
        {"frame": 2, "controllerAxis": 0, "value": 0.75}, {"frame": 6, "controllerAxis": 0, "value": 0.1},
        {"frame": 3, "controllerAxis": 2, "value": -0.5}, {"frame": 9, "controllerAxis": 2, "value": 0},
        {"frame": 4, "controllerButton": 10, "down": true}, {"frame": 8, "controllerButton": 10, "down": false}]})"},
    Case{"fingers", R"({"events": [
        {"frame": 2, "touch": 0, "at": [100, 200], "down": true}, {"frame": 3, "touch": 0, "at": [110, 205.5], "down": true},
        {"frame": 6, "touch": 0, "at": [120, 210], "down": false},
        {"frame": 4, "touch": 1, "at": [900, 100], "down": true}, {"frame": 7, "touch": 1, "at": [900, 100], "down": false}]})"},
    Case{"frame times and the network", R"({"events": [
        {"frame": 1, "frameTime": 0.021}, {"frame": 5, "frameTime": 0.0333}, {"frame": 9, "frameTime": 0},
        {"frame": 10, "frameTime": 1.7}, {"frame": 11, "frameTime": 0.016},
        {"frame": 3, "reachability": "offline"}, {"frame": 6, "reachability": "carrier"},
        {"frame": 8, "reachability": "online"}, {"time": 0.2, "axis": "Horizontal", "value": 1, "duration": 0.1}]})"}),
    [](const testing::TestParamInfo<Case>& info) { return "Case" + std::to_string(info.index); });
// clang-format on

TEST(InputRecorder, RefusesAFileItCannotWrite)
{
    // The capture has to exist before Open is called, or the message would be missed.
    LogCapture log;
    InputRecorder recorder;
    EXPECT_FALSE(recorder.Open("/nonexistent-folder/recording.json"));
    EXPECT_FALSE(recorder.IsOpen());
    EXPECT_TRUE(log.Mentions("input recording: cannot write '/nonexistent-folder/recording.json'")) << log.Dump();
    recorder.Capture(1, DT);  // does nothing
    // Closing a recorder that never opened counts as success, so callers can close without
    // checking IsOpen.
    EXPECT_TRUE(recorder.Close());
}

// No input is fed, yet the recording must still carry the frame time. The inner block ends the
// recorder's life before the file is loaded.
TEST(InputRecorder, WritesAnEmptyRunAsAScriptWithItsFrameTime)
{
    TempDir dir;
    const std::string path = dir.path + "/empty.json";
    {
        ResetAll();
        InputRecorder recorder;
        ASSERT_TRUE(recorder.Open(path));
        recorder.Capture(1, DT);
        recorder.Capture(2, DT);
    }  // closed by its end
    ScriptedInput script;
    ASSERT_TRUE(script.Load(path)) << ReadFile(path);
    // The frame time is an event of frame 1, so it is known only once that frame has been applied.
    script.Apply(1, 0.0);
    EXPECT_TRUE(script.HasFrameTime());
    // Compared exactly on purpose: 1/60 has no finite decimal form, so a recording written with
    // too few digits would fail here.
    EXPECT_EQ(script.FrameTime(), DT);
    ResetAll();
}

// A run killed before it closes its recording (a window shut with Ctrl-C) still leaves a
// whole script, up to the last frame that fed something.
TEST(InputRecorder, AFileNeverClosedStillReplays)
{
    TempDir dir;
    const std::string path = dir.path + "/killed.json";
    ResetAll();
    InputRecorder recorder;
    ASSERT_TRUE(recorder.Open(path));
    ScriptedInput loaded;
    // Opening alone already leaves a loadable script, with no events in it.
    EXPECT_TRUE(loaded.Load(path)) << ReadFile(path);
    EXPECT_EQ(loaded.EventCount(), 0u);
    for (uint64_t frame = 1; frame <= 3; ++frame) {
        if (frame == 2)
            Input::Feed::SetKey(KeyCode::R, true);
        recorder.Capture(frame, DT);
        Input::Feed::EndFrame(DT);
        // The recorder still has the file open, so each Capture must leave complete JSON on disk.
        // Loading into the same object replaces its events, otherwise the counts would add up from
        // frame to frame.
        ASSERT_TRUE(loaded.Load(path)) << ReadFile(path);
        // Frame 1 writes two events and frame 2 adds the key press. Frame 3 adds none, since a key
        // that stays held is not a change.
        EXPECT_EQ(loaded.EventCount(), frame == 1 ? 2u : 3u) << ReadFile(path);  // frame time, network, then R
    }
    EXPECT_TRUE(recorder.Close());
    EXPECT_TRUE(loaded.Load(path));
    EXPECT_EQ(loaded.EventCount(), 3u);
    ResetAll();
}

// Each entry breaks one rule. The numbers 3, 8 and 10 are the first past their ranges, and "down"
// is a known field that a wheel event does not take.
TEST(InputRecorder, NewEventKindsRefuseBadValues)
{
    struct Bad
    {
        const char* event;
        const char* why;
    };
    const Bad cases[] = {
        {R"({"frame": 1, "mouse": 3, "down": true})", "\"mouse\" takes a pointer button from 0 to 2, got 3"},
        {R"({"frame": 1, "mouse": 0, "down": 1})", "\"down\" must be true or false"},
        {R"({"frame": 1, "mouseMove": [1]})", "\"mouseMove\" takes [dx, dy] in pixels"},
        {R"({"frame": 1, "wheel": "up"})", "\"wheel\" takes a number"},
        {R"({"frame": 1, "controllerAxis": 8, "value": 1})", "controller axis from 0 to 7, got 8"},
        {R"({"frame": 1, "controllerAxis": 1})", "a controllerAxis event needs a numeric \"value\""},
        {R"({"frame": 1, "controllerButton": 2})", "a controllerButton event needs \"down\": true or false"},
        {R"({"frame": 1, "touch": 10, "at": [1, 2], "down": true})", "finger from 0 to 9, got 10"},
        {R"({"frame": 1, "touch": 0, "down": true})", "a touch event needs \"at\": [x, y] in pixels"},
        {R"({"frame": 1, "frameTime": -0.1})", "\"frameTime\" takes seconds of 0 or more"},
        {R"({"frame": 1, "reachability": "wifi"})", "\"reachability\" takes \"online\", \"carrier\" or \"offline\""},
        {R"({"frame": 1, "wheel": 1, "down": true})", "unknown field \"down\" for a wheel event"},
    };
    for (const Bad& c : cases) {
        // A new capture for each entry, so that a message from an earlier one cannot satisfy the
        // check.
        LogCapture log;
        ScriptedInput script;
        EXPECT_FALSE(script.LoadText(std::string(R"({"events": [)") + c.event + "]}", "bad.json")) << c.event;
        EXPECT_TRUE(log.Mentions(c.why)) << c.event << "\n" << log.Dump();
        // A refused script keeps no events.
        EXPECT_EQ(script.EventCount(), 0u);
    }
}
