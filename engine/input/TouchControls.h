#pragma once
// The on-screen touch-control kit: buttons, a movement stick and a look pad placed on a
// UI canvas. They feed the same named inputs as the keyboard, mouse and controllers
// ("Fire1", "Jump", "Horizontal", "Vertical", "Mouse X", "Mouse Y", keys), and work with
// the mouse on a desktop. Each needs a UiRect on its object (an Image brings one).

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/input/Input.h"
#include "engine/input/PointerEvents.h"

// Fingers on a touch screen, fed by the window (the mouse comes through Input). The UI
// routes each finger like a pointer, so touch controls and buttons take them.
namespace Touches
{
constexpr int MAX_FINGERS = 10;
struct Finger
{
    Vector2 position;  // pixels, origin bottom-left
    bool held = false;
    bool downEdge = false, upEdge = false;  // since the UI last routed the fingers
};
void Feed(int finger, Vector2 pixels, bool down);
void Reset();
// For the UI's pointer routing: the finger's state, and clearing its edges once routed.
const Finger& Get(int finger);
void ClearEdges(int finger);
}  // namespace Touches

// Holds a named button (and optionally a key) while a finger or the mouse presses it.
class TouchButton : public Component, public PointerHandler
{
public:
    std::string button = "Fire1";  // empty: no button
    std::string key;               // a key name as the bindings file spells it ("R", "H"); empty: none

    bool IsHeld() const { return held; }

    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;

protected:
    void OnAlive() override;
    void OnDisabled() override;

private:
    void Feed(bool down);

    KeyCode keyCode = KeyCode::None;
    bool held = false;
};

// A thumb stick: the offset of the finger from the stick's centre, over `radius`,
// becomes two axes (-1..1). The knob object follows the finger and springs back.
class TouchStick : public Component, public PointerHandler
{
public:
    std::string horizontalAxis = "Horizontal";
    std::string verticalAxis = "Vertical";
    float radius = 0.0f;    // canvas units; 0: half the rectangle's smaller side
    float deadZone = 0.1f;  // 0..1 of the radius read as centred
    Handle<GameObject> knob;

    Vector2 Value() const { return value; }

    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerDrag(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;

private:
    void Track(const PointerEvent& e);

    Vector2 value;
};

// A drag area for looking around: finger motion feeds "Mouse X" and "Mouse Y".
class TouchLookPad : public Component, public PointerHandler
{
public:
    std::string xAxis = "Mouse X";
    std::string yAxis = "Mouse Y";
    float sensitivity = 0.1f;  // axis units per pixel of motion

    void OnPointerDrag(const PointerEvent& e) override;
};

// Registered by RegisterUiTypes(); callable on its own.
void RegisterTouchControlTypes();
