#pragma once
// A scripted input source: timed presses, holds, releases, taps, axis values, keys and
// pointer clicks read from a JSON file, fed into Input::Feed before each frame. Drives
// tests and the autoplay (`--input-script FILE`).
//
// {"events": [
//   {"frame": 10, "press": "Fire1"},               held until released
//   {"time": 2.5, "release": "Fire1"},
//   {"frame": 12, "tap": "Jump"},                  down on that frame, up on the next
//   {"frame": 20, "hold": "Fire2", "frames": 30},  or "duration": seconds
//   {"frame": 30, "axis": "Horizontal", "value": 1},           fed every frame until changed
//   {"frame": 30, "axis": "Vertical", "value": 1, "frames": 60},  back to 0 afterwards
//   {"frame": 40, "key": "R", "down": true},       without "down": a tap
//   {"frame": 50, "pointer": [640, 360]},          moves the pointer (pixels, bottom-left)
//   {"frame": 51, "click": [640, 360]},            pointer there, button 0 down, up next frame
//   {"frame": 52, "mouse": 1, "down": true},       pointer button 0 to 2; without "down": a tap
//   {"frame": 53, "mouseMove": [4, -2]},           pointer motion this frame (pixels, up positive)
//   {"frame": 54, "wheel": 1},                     wheel steps
//   {"frame": 55, "controllerAxis": 2, "value": 0.5},   game controller axis (-1..1), held
//   {"frame": 56, "controllerButton": 10, "down": true},
//   {"frame": 57, "touch": 0, "at": [100, 200], "down": true},   finger 0 to 9
//   {"frame": 1, "reachability": "online"},        what the game sees of the network from now on
//                                                  ("online", "carrier" or "offline")
//   {"frame": 1, "frameTime": 0.016}               the frame step (seconds, 0 or more) from this frame on
// ]}
// "frame" counts the frames the runner has started (the first is 1); "time" is the game
// time at the start of the frame, in seconds. Events that fall due together run in file order.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Input.h"

class ScriptedInput
{
public:
    ScriptedInput();

    // The whole file is checked first: a bad event (its index and why) or bad JSON
    // (file:line:column) is logged as an error and nothing of the file is kept.
    bool Load(const std::string& path);
    bool LoadText(std::string_view text, const std::string& label);

    // Feeds everything due by this frame and game time; call once before each frame.
    void Apply(uint64_t frame, double gameTime);
    // The frame step the script sets ("frameTime", as a recording has), once it has set one.
    bool HasFrameTime() const { return hasFrameTime; }
    float FrameTime() const { return frameTime; }

    size_t EventCount() const { return events.size(); }
    // Every event has run and nothing is still held or timed.
    bool Finished() const;
    void Clear();

private:
    enum class Action : uint8_t
    {
        Press,
        Release,
        Tap,
        Hold,
        Axis,
        Key,
        KeyTap,
        Pointer,
        Click,
        Mouse,
        MouseTap,
        MouseMove,
        Wheel,
        ControllerAxis,
        ControllerButton,
        Touch,
        FrameTime,
        Reachability
    };
    struct Event
    {
        bool byTime = false;
        uint64_t frame = 0;
        double time = 0.0;
        Action action = Action::Press;
        std::string name;
        KeyCode key = KeyCode::None;
        bool down = true;
        float value = 0.0f;
        Vector2 point;
        int slot = 0;            // pointer button, controller axis or button, finger
        bool hasLength = false;  // hold and axis: how long
        bool lengthByTime = false;
        uint64_t lengthFrames = 0;
        double lengthSeconds = 0.0;
        size_t index = 0;  // position in the file
    };
    // Something that ends later: a release after a tap or hold, an axis that lasts.
    struct Pending
    {
        enum Kind : uint8_t
        {
            ButtonUp,
            KeyUp,
            MouseUp,
            AxisEnd
        } kind = ButtonUp;
        const Event* source = nullptr;
        bool byTime = false;
        uint64_t frame = 0;
        double time = 0.0;
    };
    struct HeldAxis
    {
        const Event* source = nullptr;  // name and value
    };

    bool Parse(const void* json, const std::string& label, std::vector<Event>& out);
    void Run(const Event& e, uint64_t frame, double gameTime);
    void SetAxis(const Event& e, float value);

    std::vector<Event> events;
    std::vector<uint32_t> byFrame;  // indexes, sorted by frame
    std::vector<uint32_t> byTime;   // indexes, sorted by time
    size_t nextFrame = 0, nextTime = 0;
    std::vector<uint32_t> due;
    std::vector<Pending> pending;
    std::vector<HeldAxis> axes;
    float frameTime = 0.0f;
    bool hasFrameTime = false;
};
