/*
 * Turns pointer events on three on-screen controls into the named buttons, keys and axes of
 * Input::Feed, and keeps a table of raw finger states. Touches::Feed fills that table, and the UI
 * reads a finger with Get and then calls ClearEdges. The controls do not read the table
 * themselves: they act on the PointerEvents handed to them.
 */
#include "engine/input/TouchControls.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Serialization.h"

namespace
{
Touches::Finger fingers[Touches::MAX_FINGERS];
const Touches::Finger NO_FINGER{};
}  // namespace

namespace Touches
{
void Feed(int finger, Vector2 pixels, bool down)
{
    if (finger < 0 || finger >= MAX_FINGERS)
        return;
    Finger& f = fingers[finger];
    f.position = pixels;
    // Edges are set here and cleared elsewhere, so a finger that goes down and up between two
    // routings ends with held false but both edges true, and the tap is not lost.
    if (down && !f.held)
        f.downEdge = true;
    if (!down && f.held)
        f.upEdge = true;
    f.held = down;
}

void Reset()
{
    for (Finger& f : fingers)
        f = {};
}

const Finger& Get(int finger)
{
    // An index out of range yields a shared idle finger, so the returned reference is valid for
    // whatever number is passed.
    return finger >= 0 && finger < MAX_FINGERS ? fingers[finger] : NO_FINGER;
}

void ClearEdges(int finger)
{
    if (finger >= 0 && finger < MAX_FINGERS)
        fingers[finger].downEdge = fingers[finger].upEdge = false;
}
}  // namespace Touches

void TouchButton::OnAlive()
{
    if (!key.empty()) {
        // The name is resolved once here, so a later change to `key` has no effect until OnAlive
        // runs again.
        keyCode = InputBindings::KeyFromName(key);
        if (keyCode == KeyCode::None)
            Log::Warning("TouchButton on '%s': unknown key '%s'; the button feeds no key", Owner().Name().c_str(),
                         key.c_str());
    }
}

void TouchButton::Feed(bool down)
{
    held = down;
    if (!button.empty())
        Input::Feed::SetButton(button, down);
    if (keyCode != KeyCode::None)
        Input::Feed::SetKey(keyCode, down);
}

void TouchButton::OnPointerDown(const PointerEvent&)
{
    Feed(true);
}
void TouchButton::OnPointerUp(const PointerEvent&)
{
    Feed(false);
}

void TouchButton::OnDisabled()
{
    // A button hidden under a finger must not stay held.
    if (held)
        Feed(false);
}

void TouchStick::Track(const PointerEvent& e)
{
    const Vector2 centre = (e.rectMin + e.rectMax) * 0.5f;
    const Vector2 size = e.rectMax - e.rectMin;
    // With radius 0, a rectangle of 200 x 120 gives r = 60.
    const float r = radius > 0.0f ? radius : 0.5f * std::min(size.x, size.y);
    Vector2 offset = e.local - centre;
    if (r > 0.0f) {
        // Clamped to the circle: with r = 50, an offset of (60, 80) is 100 long, becomes (30, 40)
        // and reads as (0.6, 0.8).
        const float length = offset.Magnitude();
        if (length > r)
            offset = offset * (r / length);
        value = offset / r;
    } else {
        value = {};
    }
    // Only the value is zeroed; the knob below still follows the finger inside the dead zone.
    if (value.Magnitude() < deadZone)
        value = {};
    if (GameObject* k = knob.Get())
        k->SetLocalPosition({centre.x + offset.x, centre.y + offset.y, k->LocalPosition().z});
    Input::Feed::SetAxis(horizontalAxis, value.x);
    Input::Feed::SetAxis(verticalAxis, value.y);
}

void TouchStick::OnPointerDown(const PointerEvent& e)
{
    Track(e);
}
void TouchStick::OnPointerDrag(const PointerEvent& e)
{
    Track(e);
}

void TouchStick::OnPointerUp(const PointerEvent& e)
{
    value = {};
    if (GameObject* k = knob.Get()) {
        const Vector2 centre = (e.rectMin + e.rectMax) * 0.5f;
        k->SetLocalPosition({centre.x, centre.y, k->LocalPosition().z});
    }
}

void TouchLookPad::OnPointerDrag(const PointerEvent& e)
{
    // Not clamped: a drag of 20 pixels at 0.1 feeds 2.
    Input::Feed::SetAxis(xAxis, e.delta.x * sensitivity);
    Input::Feed::SetAxis(yAxis, e.delta.y * sensitivity);
}

void RegisterTouchControlTypes()
{
    RegisterComponent<TouchButton>("TouchButton").Field("button", &TouchButton::button).Field("key", &TouchButton::key);
    RegisterComponent<TouchStick>("TouchStick")
        .Field("horizontalAxis", &TouchStick::horizontalAxis)
        .Field("verticalAxis", &TouchStick::verticalAxis)
        .Field("radius", &TouchStick::radius)
        .Field("deadZone", &TouchStick::deadZone)
        .Field("knob", &TouchStick::knob);
    RegisterComponent<TouchLookPad>("TouchLookPad")
        .Field("xAxis", &TouchLookPad::xAxis)
        .Field("yAxis", &TouchLookPad::yAxis)
        .Field("sensitivity", &TouchLookPad::sensitivity);
}
