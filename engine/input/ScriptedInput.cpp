/*
 * Replays a JSON list of timed events by feeding them in as input. Load and LoadText hand the
 * document to Parse, which checks every event before it accepts any and then sorts their indexes
 * into one list by frame and one by game time. Apply, called with a frame number and game time
 * that move forward, first ends what earlier events started, then passes the due events to Run and
 * last feeds the held axes again. Waiting ends and held axes point into `events`, so that list
 * must not change while a script plays; Clear drops them all together.
 */
#include "engine/input/ScriptedInput.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/Application.h"
#include "engine/core/Assets.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"
#include "engine/input/TouchControls.h"

using Json = nlohmann::json;

namespace
{
constexpr size_t MAX_NAME = 23;  // Input keeps names of up to 23 characters
// The keys that make a field of an event its action. A word added here also needs a branch in
// Parse, because the last branch there takes whatever is left and ends by treating it as an axis.
constexpr const char* ACTIONS[] = {"press",
                                   "release",
                                   "tap",
                                   "hold",
                                   "axis",
                                   "key",
                                   "pointer",
                                   "click",
                                   "mouse",
                                   "mouseMove",
                                   "wheel",
                                   "controllerAxis",
                                   "controllerButton",
                                   "touch",
                                   "frameTime",
                                   "reachability"};

bool ReadPoint(const Json& v, Vector2& out)
{
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
        return false;
    out = {v[0].get<float>(), v[1].get<float>()};
    // Tested after the conversion, because a number such as 1e39 is finite as a double but not as
    // a float.
    return std::isfinite(out.x) && std::isfinite(out.y);
}
}  // namespace

ScriptedInput::ScriptedInput()
{
    // Room for small scripts, so that these lists seldom grow in the middle of a frame. Parse
    // makes `due` larger for longer scripts.
    due.reserve(16);
    pending.reserve(16);
    axes.reserve(8);
}

void ScriptedInput::Clear()
{
    // `byFrame` and `byTime` hold indexes into `events`, and `pending` and `axes` hold pointers
    // into it, so none of them may outlive the events.
    events.clear();
    byFrame.clear();
    byTime.clear();
    nextFrame = nextTime = 0;
    due.clear();
    pending.clear();
    axes.clear();
    frameTime = 0.0f;
    hasFrameTime = false;
}

// On any failure the result is false and an empty script, for which Finished is true at once. The
// script loaded before is gone even when the new one is refused.
bool ScriptedInput::Load(const std::string& path)
{
    Json doc;
    std::string error;
    if (!Assets::ReadJsonFile(path, doc, error)) {
        Log::Error("input script not loaded: %s", error.c_str());
        Clear();
        return false;
    }
    return Parse(&doc, path, events) || (Clear(), false);
}

// Works as Load does, but on text in memory; `label` stands in the log messages where Load has the
// path.
bool ScriptedInput::LoadText(std::string_view text, const std::string& label)
{
    Json doc;
    std::string error;
    if (!Assets::ParseJson(text, label, doc, error)) {
        Log::Error("input script not loaded: %s", error.c_str());
        Clear();
        return false;
    }
    return Parse(&doc, label, events) || (Clear(), false);
}

// `json` must point to a Json, since the cast cannot check it. Both callers pass `events` as
// `out`, and they must: Apply uses the indexes made here to look up `events`.
bool ScriptedInput::Parse(const void* json, const std::string& label, std::vector<Event>& out)
{
    const Json& doc = *static_cast<const Json*>(json);
    Clear();
    if (!doc.is_object() || !doc.contains("events") || !doc["events"].is_array()) {
        Log::Error("input script %s: expected {\"events\": [...]}", label.c_str());
        return false;
    }
    const Json& list = doc["events"];
    // Events gather here and move to `out` only after the last one has passed, so one bad event
    // refuses the whole script and no part of it runs.
    std::vector<Event> parsed;
    parsed.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& node = list[i];
        // Logs the reason and returns false, so that a check can return its result directly. The
        // event number in the message counts from 0.
        auto fail = [&](const std::string& why) {
            Log::Error("input script %s: event %zu: %s", label.c_str(), i, why.c_str());
            return false;
        };
        if (!node.is_object())
            return fail("an event is an object like {\"frame\": 10, \"press\": \"Fire1\"}");
        Event e;
        e.index = i;
        const bool hasFrame = node.contains("frame"), hasTime = node.contains("time");
        // Equal flags mean both or neither, so an event with two moments is refused just like one
        // with none.
        if (hasFrame == hasTime)
            return fail("needs exactly one of \"frame\" or \"time\"");
        if (hasFrame) {
            const Json& f = node["frame"];
            if (!f.is_number_integer() || f.get<int64_t>() < 0)
                return fail("\"frame\" must be a whole number of 0 or more, got " + JsonFile::Preview(f));
            e.frame = f.get<uint64_t>();
        } else {
            const Json& t = node["time"];
            if (!t.is_number() || !std::isfinite(t.get<double>()) || t.get<double>() < 0.0)
                return fail("\"time\" must be seconds of 0 or more, got " + JsonFile::Preview(t));
            e.byTime = true;
            e.time = t.get<double>();
        }
        const char* action = nullptr;
        // The search goes on after a match in order to catch a second action: an event with both
        // "tap" and "press" is refused instead of one of them being dropped silently.
        for (const char* a : ACTIONS)
            if (node.contains(a)) {
                if (action)
                    return fail(std::string("has both \"") + action + "\" and \"" + a + "\"; one action per event");
                action = a;
            }
        if (!action)
            return fail("needs an action: press, release, tap, hold, axis, key, pointer, click, mouse, mouseMove, "
                        "wheel, controllerAxis, controllerButton, touch, frameTime or reachability");
        const std::string act = action;
        const Json& arg = node[act];
        // The optional fields start out forbidden, and each branch below allows the ones its
        // action reads. The check at the end of the loop refuses the others.
        bool allowLength = false, allowValue = false, allowDown = false, allowAt = false;
        // A whole number in [0, count) naming a pointer button, controller input or finger.
        auto readSlot = [&](int count, const char* what) {
            // The range is tested on the 64-bit value before it is narrowed to int, so that
            // 4294967296 cannot pass as slot 0. With a count of 3 the slots 0, 1 and 2 are
            // accepted.
            if (!arg.is_number_integer() || arg.get<int64_t>() < 0 || arg.get<int64_t>() >= count)
                return fail("\"" + act + "\" takes a " + what + " from 0 to " + std::to_string(count - 1) + ", got " +
                            JsonFile::Preview(arg));
            e.slot = int(arg.get<int64_t>());
            return true;
        };
        auto readDown = [&](bool required) {
            // A missing "down" that is not required passes and leaves `e.down` alone; the caller
            // has to look for the field itself to tell the two cases apart.
            if (!node.contains("down")) {
                if (required)
                    return fail("a " + act + " event needs \"down\": true or false");
                return true;
            }
            if (!node["down"].is_boolean())
                return fail("\"down\" must be true or false");
            e.down = node["down"].get<bool>();
            return true;
        };
        if (act == "reachability") {
            const std::string text = arg.is_string() ? arg.get<std::string>() : std::string();
            // The recorder writes "online" for every state other than offline and carrier, and the
            // replay turns it into ViaLocalArea.
            if (text == "online")
                e.slot = int(NetworkReachability::ViaLocalArea);
            else if (text == "carrier")
                e.slot = int(NetworkReachability::ViaCarrier);
            else if (text == "offline")
                e.slot = int(NetworkReachability::NotReachable);
            else
                return fail("\"reachability\" takes \"online\", \"carrier\" or \"offline\", got " +
                            JsonFile::Preview(arg));
            e.action = Action::Reachability;
        } else if (act == "mouse") {
            if (!readSlot(3, "pointer button") || !readDown(false))
                return false;
            allowDown = true;
            // With "down" the event sets the button and leaves it so. Without it the event is a
            // whole tap, whose release Run plans for the next frame.
            e.action = node.contains("down") ? Action::Mouse : Action::MouseTap;
        } else if (act == "mouseMove") {
            if (!ReadPoint(arg, e.point))
                return fail("\"mouseMove\" takes [dx, dy] in pixels, got " + JsonFile::Preview(arg));
            e.action = Action::MouseMove;
        } else if (act == "wheel" || act == "frameTime") {
            if (!arg.is_number() || !std::isfinite(arg.get<double>()))
                return fail("\"" + act + "\" takes a number, got " + JsonFile::Preview(arg));
            e.value = arg.get<float>();
            e.action = act == "wheel" ? Action::Wheel : Action::FrameTime;
            // The value is tested again as a float, since a large finite double can become
            // infinite when narrowed. Writing the test as a negated `>=` refuses NaN as well.
            if (e.action == Action::FrameTime && !(e.value >= 0.0f && std::isfinite(e.value)))
                return fail("\"frameTime\" takes seconds of 0 or more, got " + JsonFile::Preview(arg));
        } else if (act == "controllerAxis") {
            if (!readSlot(Input::Sources::CONTROLLER_AXES, "controller axis"))
                return false;
            allowValue = true;
            e.action = Action::ControllerAxis;
        } else if (act == "controllerButton") {
            if (!readSlot(Input::Sources::CONTROLLER_BUTTONS, "controller button") || !readDown(true))
                return false;
            allowDown = true;
            e.action = Action::ControllerButton;
        } else if (act == "touch") {
            if (!readSlot(Touches::MAX_FINGERS, "finger") || !readDown(true))
                return false;
            // The position is needed for a lift as well as for a touch, because Touches::Feed is
            // given one in both cases.
            if (!node.contains("at") || !ReadPoint(node["at"], e.point))
                return fail("a touch event needs \"at\": [x, y] in pixels");
            allowDown = allowAt = true;
            e.action = Action::Touch;
        } else if (act == "pointer" || act == "click") {
            if (!ReadPoint(arg, e.point))
                return fail("\"" + act + "\" takes [x, y] in pixels, got " + JsonFile::Preview(arg));
            e.action = act == "pointer" ? Action::Pointer : Action::Click;
        } else if (act == "key") {
            // KeyCode::None is the sign of an unknown name, so the name "None" is refused too.
            if (!arg.is_string() || (e.key = InputBindings::KeyFromName(arg.get<std::string>())) == KeyCode::None)
                return fail("unknown key " + JsonFile::Preview(arg) +
                            " (key names as in the bindings file: \"R\", \"Escape\", ...)");
            allowDown = true;
            e.action = Action::KeyTap;
            if (node.contains("down")) {
                if (!node["down"].is_boolean())
                    return fail("\"down\" must be true or false");
                e.action = Action::Key;
                e.down = node["down"].get<bool>();
            }
        } else {
            // The five actions on named inputs end up here. The length is counted in bytes, so a
            // letter outside ASCII takes up more than one of the 23.
            if (!arg.is_string() || arg.get<std::string>().empty() || arg.get<std::string>().size() > MAX_NAME)
                return fail("\"" + act + "\" takes an input name of 1 to 23 characters, got " + JsonFile::Preview(arg));
            e.name = arg.get<std::string>();
            if (act == "press")
                e.action = Action::Press;
            else if (act == "release")
                e.action = Action::Release;
            else if (act == "tap")
                e.action = Action::Tap;
            else if (act == "hold")
                e.action = Action::Hold, allowLength = true;
            else
                e.action = Action::Axis, allowLength = true, allowValue = true;
        }
        if (allowValue) {
            if (!node.contains("value") || !node["value"].is_number() || !std::isfinite(node["value"].get<double>()))
                return fail(std::string(act == "axis" ? "an " : "a ") + act + " event needs a numeric \"value\"");
            e.value = node["value"].get<float>();
        }
        if (allowLength) {
            // A length is in frames or in game seconds. A hold must have one, because its release
            // is planned when it starts. An axis may go without, and then keeps its value until
            // another event for the same name changes it.
            const bool frames = node.contains("frames"), seconds = node.contains("duration");
            if (frames && seconds)
                return fail("give \"frames\" or \"duration\", not both");
            if (frames) {
                const Json& f = node["frames"];
                if (!f.is_number_integer() || f.get<int64_t>() < 1)
                    return fail("\"frames\" must be a whole number of 1 or more, got " + JsonFile::Preview(f));
                e.hasLength = true;
                e.lengthFrames = f.get<uint64_t>();
            } else if (seconds) {
                const Json& d = node["duration"];
                if (!d.is_number() || !std::isfinite(d.get<double>()) || d.get<double>() <= 0.0)
                    return fail("\"duration\" must be seconds above 0, got " + JsonFile::Preview(d));
                e.hasLength = true;
                e.lengthByTime = true;
                e.lengthSeconds = d.get<double>();
            } else if (e.action == Action::Hold) {
                return fail("a hold needs \"frames\" or \"duration\"");
            }
        }
        // An unread field is an error, so that a mistake does not pass unnoticed: "frames" on a
        // tap, or a misspelt "duration" on an axis, would otherwise just have no effect.
        for (auto it = node.begin(); it != node.end(); ++it) {
            const std::string& k = it.key();
            const bool known = k == "frame" || k == "time" || k == act || (allowValue && k == "value") ||
                               (allowLength && (k == "frames" || k == "duration")) || (allowDown && k == "down") ||
                               (allowAt && k == "at");
            if (!known)
                return fail("unknown field \"" + k + "\" for a " + act + " event");
        }
        parsed.push_back(std::move(e));
    }
    out = std::move(parsed);
    // Only indexes are sorted and `out` stays in file order, which lets Apply restore that order
    // later by sorting plain numbers.
    for (uint32_t i = 0; i < out.size(); ++i)
        (out[i].byTime ? byTime : byFrame).push_back(i);
    // The sort is stable, so events for the same frame stay in file order; the same goes for the
    // list by time.
    std::stable_sort(byFrame.begin(), byFrame.end(),
                     [&](uint32_t a, uint32_t b) { return out[a].frame < out[b].frame; });
    std::stable_sort(byTime.begin(), byTime.end(), [&](uint32_t a, uint32_t b) { return out[a].time < out[b].time; });
    // A frame can have at most every event due at once, so `due` never has to grow in Apply.
    due.reserve(out.size());
    return true;
}

void ScriptedInput::SetAxis(const Event& e, float value)
{
    Input::Feed::SetAxis(e.name, value);
    // There is one entry for each name, and a later event takes over the entry of an earlier one.
    // The AxisEnd of the earlier event then finds no entry with its source and does nothing. With
    // "Horizontal" at 1 for 10 frames from frame 0 and at -1 without a length from frame 5, the
    // end at frame 10 leaves the -1 in place.
    for (size_t i = 0; i < axes.size(); ++i)
        if (axes[i].source->name == e.name) {
            // A plain 0 lets go of the axis. A 0 with a length is held like any other value, so
            // that it is fed until its end.
            if (value == 0.0f && !e.hasLength)
                axes.erase(axes.begin() + long(i));
            else
                axes[i].source = &e;
            return;
        }
    // Reached only when the name has no entry yet. A plain 0 has been fed once above and needs
    // none.
    if (value != 0.0f || e.hasLength)
        axes.push_back({&e});
}

void ScriptedInput::Run(const Event& e, uint64_t frame, double gameTime)
{
    // Plans the end of what this event starts. Without a length it comes on the next frame, so a
    // tap on frame 10 is released on frame 11. A length in seconds counts from the moment the
    // event really ran: one set for 1.0 that runs at 1.2 with a duration of 0.5 ends on the first
    // frame at or after 1.7.
    auto later = [&](Pending::Kind kind) {
        Pending p;
        p.kind = kind;
        p.source = &e;
        if (e.hasLength && e.lengthByTime) {
            p.byTime = true;
            p.time = gameTime + e.lengthSeconds;
        } else {
            p.frame = frame + (e.hasLength ? e.lengthFrames : 1);
        }
        pending.push_back(p);
    };
    switch (e.action) {
    case Action::Press: Input::Feed::SetButton(e.name, true); break;
    case Action::Release: Input::Feed::SetButton(e.name, false); break;
    case Action::Tap:
    case Action::Hold:
        Input::Feed::SetButton(e.name, true);
        later(Pending::ButtonUp);
        break;
    case Action::Axis:
        SetAxis(e, e.value);
        if (e.hasLength)
            later(Pending::AxisEnd);
        break;
    case Action::Key: Input::Feed::SetKey(e.key, e.down); break;
    case Action::KeyTap:
        Input::Feed::SetKey(e.key, true);
        later(Pending::KeyUp);
        break;
    case Action::Pointer: Input::Feed::SetMousePosition(e.point); break;
    case Action::Click:
        // The pointer moves before the button goes down, because whether a press belongs to an
        // on-screen control is decided by where the pointer is at that moment.
        Input::Feed::SetMousePosition(e.point);
        Input::Feed::SetMouseButton(0, true);
        later(Pending::MouseUp);
        break;
    case Action::Mouse: Input::Feed::SetMouseButton(e.slot, e.down); break;
    case Action::MouseTap:
        Input::Feed::SetMouseButton(e.slot, true);
        later(Pending::MouseUp);
        break;
    case Action::MouseMove: Input::Feed::AddMouseDelta(e.point); break;
    case Action::Wheel: Input::Feed::AddMouseWheel(e.value); break;
    case Action::ControllerAxis: InputBindings::SetControllerAxis(e.slot, e.value); break;
    case Action::ControllerButton: InputBindings::SetControllerButton(e.slot, e.down); break;
    case Action::Touch: Touches::Feed(e.slot, e.point, e.down); break;
    case Action::Reachability: Application::ForceReachability(static_cast<NetworkReachability>(e.slot)); break;
    case Action::FrameTime:
        // The frame time is not fed to Input but kept here, with a flag that tells a scripted 0
        // from no frame time at all.
        frameTime = e.value;
        hasFrameTime = true;
        break;
    }
}

void ScriptedInput::Apply(uint64_t frame, double gameTime)
{
    constexpr double EPS = 1e-9;  // game time sums frame steps; 2.5 may land a hair below
    // Releases and ends first, so that a new press on the same frame wins. The ones still
    // waiting are packed to the front in one pass: a script can leave many due together.
    size_t kept = 0;
    // `kept` never runs ahead of `i`, so moving a waiting entry forward only overwrites entries
    // that have been dealt with.
    for (size_t i = 0; i < pending.size(); ++i) {
        const Pending& p = pending[i];
        // "At or after" rather than "exactly at", so that an end whose own frame was passed over
        // still comes on the next call.
        const bool ready = p.byTime ? gameTime + EPS >= p.time : frame >= p.frame;
        if (!ready) {
            pending[kept++] = p;
            continue;
        }
        switch (p.kind) {
        case Pending::ButtonUp: Input::Feed::SetButton(p.source->name, false); break;
        case Pending::KeyUp: Input::Feed::SetKey(p.source->key, false); break;
        case Pending::MouseUp: Input::Feed::SetMouseButton(p.source->slot, false); break;
        case Pending::AxisEnd:
            // Taking the entry out is enough, since the loop at the end then no longer feeds the
            // axis. An axis set on frame 10 for 3 frames is fed on frames 10, 11 and 12 and ends
            // on 13. If a later event took over the entry, no source matches and its value stays.
            for (size_t a = 0; a < axes.size(); ++a)
                if (axes[a].source == p.source) {
                    axes.erase(axes.begin() + long(a));
                    break;
                }
            break;
        }
    }
    // The list is cut before Run adds to it, so an end planned in this call is first looked at in
    // the next one, and a tap is held for at least one frame.
    pending.resize(kept);
    due.clear();
    // The two positions only move forward, so each event runs once. Events for frames that were
    // passed over are picked up here as well.
    while (nextFrame < byFrame.size() && events[byFrame[nextFrame]].frame <= frame)
        due.push_back(byFrame[nextFrame++]);
    while (nextTime < byTime.size() && events[byTime[nextTime]].time <= gameTime + EPS)
        due.push_back(byTime[nextTime++]);
    // Puts the events from both lists into file order, so that an event by time written above one
    // by frame runs first when both are due.
    std::sort(due.begin(), due.end());
    for (uint32_t index : due)
        Run(events[index], frame, gameTime);
    // Fed axes last one frame; keep feeding the ones that hold a value.
    for (const HeldAxis& a : axes)
        Input::Feed::SetAxis(a.source->name, a.source->value);
}

bool ScriptedInput::Finished() const
{
    // Held axes are not counted: an axis with a length still has its end in `pending`, while one
    // without a length would keep the script from ever finishing.
    return nextFrame == byFrame.size() && nextTime == byTime.size() && pending.empty();
}
