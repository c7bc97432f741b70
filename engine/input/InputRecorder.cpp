/*
 * Turns the input fed in each frame into JSON events, writing levels only when they change and
 * motion only when there is some. Capture reads the sources, the fingers and the network state,
 * and builds each event in `line` through Begin, the value writers and End, which sends it to the
 * file. Seal then ends the document and steps back, so that the next event overwrites the ending.
 * A failed write is remembered in `failed` until Close reports it. The order of events within a
 * frame matters, since the replay runs them in file order.
 */
#include "engine/input/InputRecorder.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "engine/core/Application.h"
#include "engine/core/Log.h"

InputRecorder::~InputRecorder()
{
    Close();
}

bool InputRecorder::Open(const std::string& to)
{
    // A recording may still be running, so its file is finished before the handle is replaced.
    Close();
    file = std::fopen(to.c_str(), "wb");
    if (!file) {
        Log::Error("input recording: cannot write '%s': %s", to.c_str(), std::strerror(errno));
        return false;
    }
    path = to;
    failed = false;
    // The remembered values go back to their starting state, so that nothing from an earlier
    // recording hides a change in this one. A reachability of -1 stands for none written yet.
    written = 0;
    frameTime = 0.0f;
    reachability = -1;
    pointer = {};
    axes = {};
    buttons = {};
    controllerAxes = {};
    controllerButtons = {};
    fingers = {};
    failed = std::fputs("{\"events\": [", file) < 0;
    // Sealing at once makes a recording without events a complete document too: {"events": []}.
    Seal();
    return true;
}

bool InputRecorder::Close()
{
    // With no file open this only repeats the last outcome, so a second Close gives the same
    // answer as the first.
    if (!file)
        return !failed;
    failed |= std::fseek(file, 0, SEEK_END) != 0;
    failed |= std::fclose(file) != 0;
    file = nullptr;
    if (failed)
        Log::Error("input recording: writing '%s' failed; the recording is incomplete", path.c_str());
    return !failed;
}

// The end of the document goes out after each frame that wrote something, and the next
// frame writes over it: a run that is killed still leaves a script that replays.
void InputRecorder::Seal()
{
    // The ending is 4 characters long once an event is out and 3 before that. Stepping back by its
    // length puts the next event on top of it, and an event is longer than either ending, so
    // nothing of the old one is left behind.
    const char* tail = written ? "\n]}\n" : "]}\n";
    const long length = long(std::strlen(tail));
    failed |= std::fputs(tail, file) < 0;
    failed |= std::fflush(file) != 0;
    failed |= std::fseek(file, -length, SEEK_CUR) != 0;
}

void InputRecorder::Begin(uint64_t frame)
{
    // Starts the one event that `line` holds; End must send it before the next Begin drops it. The
    // comma goes in front of every event but the first, so the list never ends in one.
    used = 0;
    Raw(written ? ",\n  {\"frame\": " : "\n  {\"frame\": ");
    Number(double(frame));
}

void InputRecorder::Raw(const char* text)
{
    const size_t n = std::strlen(text);
    // A piece goes in whole or not at all, which keeps `used` below the size of `line`.
    if (used + n < sizeof(line)) {
        std::memcpy(line + used, text, n);
        used += n;
    }
}

// Every float goes out as the double it widens to, in the shortest text that reads back
// as that double: the replay gets the very same bits.
void InputRecorder::Number(double value)
{
    char buffer[32];
    // The last byte is kept for the terminator. The shortest form of a double takes at most 24
    // characters, so 31 are enough; 0.1f goes out as 0.10000000149011612.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer) - 1, value);
    *(ec == std::errc() ? end : buffer) = '\0';
    Raw(buffer);
}

void InputRecorder::Point(Vector2 p)
{
    Raw("[");
    Number(double(p.x));
    Raw(", ");
    Number(double(p.y));
    Raw("]");
}

void InputRecorder::Name(const char* text)
{
    Raw("\"");
    char one[8];
    for (const char* c = text; *c; ++c) {
        const unsigned char u = static_cast<unsigned char>(*c);
        if (u == '"' || u == '\\')
            std::snprintf(one, sizeof(one), "\\%c", *c);
        else if (u < 0x20)
            std::snprintf(one, sizeof(one), "\\u%04x", u);
        else
            one[0] = *c, one[1] = '\0';
        Raw(one);
    }
    Raw("\"");
}

void InputRecorder::End()
{
    Raw("}");
    if (file && std::fwrite(line, 1, used, file) != used)
        failed = true;
    // Counts events, not bytes: Begin and Seal choose the comma and the ending by it, and Capture
    // sees from it whether the frame wrote anything.
    ++written;
}

void InputRecorder::EmitPointer(uint64_t frame, Vector2 at)
{
    // Compares with the last position written, which may be the place of a press earlier in this
    // same frame.
    if (at.x == pointer.x && at.y == pointer.y)
        return;
    pointer = at;
    Begin(frame);
    Raw(", \"pointer\": ");
    Point(at);
    End();
}

// The presses and releases, in order, that take a key or button from where it stood when
// the frame began to where it stands now with the same edges: a tap within one frame is
// down and up, a release and press again is up and down.
void InputRecorder::EmitEdges(uint64_t frame, const Input::Sources::EdgeState& s, bool key, int index)
{
    bool cur = s.start, gotDown = false, gotUp = false;
    // Each step flips the level until it matches `held` and every reported edge has gone out. A
    // key that began up and is now held, with both edges set, gives down, up, down. No mix needs
    // more than three flips.
    for (int step = 0; step < 4 && (cur != s.held || (s.down && !gotDown) || (s.up && !gotUp)); ++step) {
        cur = !cur;
        (cur ? gotDown : gotUp) = true;
        // The replay presses wherever its pointer stands, so the place of the press must go out
        // first. Capture writes the frame's final position after the buttons.
        if (!key && cur)
            EmitPointer(frame, Input::Sources::MousePressPosition(index));
        Begin(frame);
        if (key) {
            Raw(", \"key\": ");
            Name(InputBindings::KeyName(static_cast<KeyCode>(index)));
        } else {
            Raw(", \"mouse\": ");
            Number(index);
        }
        Raw(cur ? ", \"down\": true" : ", \"down\": false");
        End();
    }
}

bool InputRecorder::Moved(Named& was, const char* name, float v)
{
    if (std::strcmp(was.name, name) != 0) {
        std::snprintf(was.name, sizeof(was.name), "%s", name);
        was.value = 0.0f;
    }
    // A free slot has an empty name and writes nothing. A button fed for three frames gives 1, 1,
    // 1 and then 0: only the first 1 and the 0 return true, as its press and its release.
    if (!name[0] || v == was.value)
        return false;
    was.value = v;
    return true;
}

void InputRecorder::Capture(uint64_t frame, float dt)
{
    if (!file)
        return;
    const size_t before = written;
    using namespace Input::Sources;
    // Testing `written` makes the frame time the first event even when the first `dt` is 0, the
    // value `frameTime` starts from.
    if (dt != frameTime || written == 0) {
        frameTime = dt;
        Begin(frame);
        Raw(", \"frameTime\": ");
        Number(double(dt));
        End();
    }
    if (const int r = int(Application::Reachability()); r != reachability) {
        reachability = r;
        Begin(frame);
        Raw(r == int(NetworkReachability::NotReachable) ? ", \"reachability\": \"offline\""
            : r == int(NetworkReachability::ViaCarrier) ? ", \"reachability\": \"carrier\""
                                                        : ", \"reachability\": \"online\"");
        End();
    }
    for (int k = 1; k < int(KeyCode::Count); ++k) {
        const EdgeState s = Key(static_cast<KeyCode>(k));
        // A tap within one frame begins and ends up, so the levels alone would miss it.
        if (s.start != s.held || s.down || s.up)
            EmitEdges(frame, s, true, k);
    }
    for (int b = 0; b < 3; ++b) {
        const EdgeState s = MouseButton(b);
        if (s.start != s.held || s.down || s.up)
            EmitEdges(frame, s, false, b);
    }
    EmitPointer(frame, Input::MousePosition());
    // Motion and wheel are amounts for this frame, not levels, so equal amounts in two frames are
    // written twice.
    if (const Vector2 d = MouseDelta(); d.x != 0.0f || d.y != 0.0f) {
        Begin(frame);
        Raw(", \"mouseMove\": ");
        Point(d);
        End();
    }
    if (const float w = Wheel(); w != 0.0f) {
        Begin(frame);
        Raw(", \"wheel\": ");
        Number(double(w));
        End();
    }
    // Named inputs fed by a source: an axis holds its value until it changes (0 when no
    // source feeds it), a button stays pressed until released.
    for (int i = 0; i < MAX_NAMES; ++i) {
        const char* name = AxisName(i);
        float v = 0.0f;
        // An axis that is no longer fed counts as 0; the one event this writes makes the replay
        // let go of the axis.
        if (!AxisFed(i, v))
            v = 0.0f;
        if (Moved(axes[i], name, v)) {
            Begin(frame);
            Raw(", \"axis\": ");
            Name(name);
            Raw(", \"value\": ");
            Number(double(v));
            End();
        }
    }
    for (int i = 0; i < MAX_NAMES; ++i) {
        const char* name = ButtonName(i);
        const float v = ButtonFed(i) ? 1.0f : 0.0f;
        if (Moved(buttons[i], name, v)) {
            Begin(frame);
            Raw(v != 0.0f ? ", \"press\": " : ", \"release\": ");
            Name(name);
            End();
        }
    }
    for (int a = 0; a < CONTROLLER_AXES; ++a)
        if (const float v = ControllerAxis(a); v != controllerAxes[a]) {
            controllerAxes[a] = v;
            Begin(frame);
            Raw(", \"controllerAxis\": ");
            Number(a);
            Raw(", \"value\": ");
            Number(double(v));
            End();
        }
    for (int b = 0; b < CONTROLLER_BUTTONS; ++b)
        if (const bool v = ControllerButton(b); v != controllerButtons[b]) {
            controllerButtons[b] = v;
            Begin(frame);
            Raw(", \"controllerButton\": ");
            Number(b);
            Raw(v ? ", \"down\": true" : ", \"down\": false");
            End();
        }
    for (int f = 0; f < Touches::MAX_FINGERS; ++f) {
        const Touches::Finger& now = Touches::Get(f);
        FingerState& was = fingers[f];
        // A finger that stays lifted writes nothing, even if its stored position changes. A held
        // one writes each move, and touching or lifting is written with the position at that
        // moment.
        if (now.held == was.held && (!now.held || (now.position.x == was.at.x && now.position.y == was.at.y)))
            continue;
        was.held = now.held;
        was.at = now.position;
        Begin(frame);
        Raw(", \"touch\": ");
        Number(f);
        Raw(", \"at\": ");
        Point(now.position);
        Raw(now.held ? ", \"down\": true" : ", \"down\": false");
        End();
    }
    // A frame without events leaves the file as it is, with its ending in place.
    if (written != before)
        Seal();
}
