#pragma once
// The device's named input: axes ("Horizontal", "Vertical", "Mouse X", "Mouse Y"),
// buttons ("Fire1", "Fire2", "Fire3", "Jump"), keys and the pointer, with pressed-
// this-frame, held and released-this-frame queries. Sources (keyboard, mouse, game
// controllers, the on-screen touch kit, a scripted source) all feed the same names.

#include <string>
#include <string_view>

#include "engine/core/Math.h"

// clang-format off
enum class KeyCode : int
{
    None = 0,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Space, Return, Escape, Tab, Backspace, LeftShift, RightShift, LeftControl, RightControl, LeftAlt,
    UpArrow, DownArrow, LeftArrow, RightArrow,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count
};
// clang-format on

namespace Input
{
// Axes: smoothed towards the raw value (keyboard-style), or the raw value.
float GetAxis(std::string_view name);
float GetAxisRaw(std::string_view name);
bool GetButton(std::string_view name);
bool GetButtonDown(std::string_view name);
bool GetButtonUp(std::string_view name);
bool GetKey(KeyCode key);
bool GetKeyDown(KeyCode key);
bool GetKeyUp(KeyCode key);
// The back key of a phone; Escape on a desktop.
inline bool BackPressed()
{
    return GetKeyDown(KeyCode::Escape);
}
// Pointer buttons 0 (primary) to 2, its position in pixels (origin bottom-left) and the wheel.
bool GetMouseButton(int button);
bool GetMouseButtonDown(int button);
bool GetMouseButtonUp(int button);
Vector2 MousePosition();
float MouseWheel();

// Asked when a pointer button goes down: true when the pointer is over an on-screen control
// (the UI installs it). Such a press belongs to the control and feeds no named button
// ("Fire1" on the left button) until it is released.
using PointerCaptureQuery = bool (*)(void* context, Vector2 pixels);
void SetPointerCaptureQuery(PointerCaptureQuery query, void* context);
void ClearPointerCaptureQuery(void* context);

// Sources write here; the frame loop advances the edges once per frame.
namespace Feed
{
void SetKey(KeyCode key, bool down);
void SetButton(std::string_view name, bool down);
void SetAxis(std::string_view name, float value);  // raw value from a source this frame
void SetMouseButton(int button, bool down);
void SetMousePosition(Vector2 pixels);
void AddMouseWheel(float delta);
void AddMouseDelta(Vector2 pixels);
// Ends the input frame: "down"/"up" edges reset, smoothed axes move on by `dt` real seconds.
void EndFrame(float dt);
void Reset();
}  // namespace Feed

// What the sources fed in this input frame, read back by the input recorder: levels, the
// edges since the last EndFrame and what each held at its start.
namespace Sources
{
constexpr int MAX_NAMES = 32;
constexpr int CONTROLLER_AXES = 8;
constexpr int CONTROLLER_BUTTONS = 24;
struct EdgeState
{
    bool start = false;  // held when the input frame began
    bool held = false;
    bool down = false, up = false;
};
EdgeState Key(KeyCode key);
EdgeState MouseButton(int button);
Vector2 MousePressPosition(int button);  // where the pointer was when the button last went down
Vector2 MouseDelta();
float Wheel();  // added this frame; MouseWheel() reports it on the next
// Named slots: "" for a free one. An axis tells its value when a source fed it this frame.
const char* AxisName(int slot);
bool AxisFed(int slot, float& value);
const char* ButtonName(int slot);
bool ButtonFed(int slot);
float ControllerAxis(int axis);
bool ControllerButton(int button);
}  // namespace Sources
}  // namespace Input

// Which keys, pointer buttons and controller inputs make each named axis and button;
// read from "input.json" in the assets folder, with built-in desktop defaults.
namespace InputBindings
{
struct AxisBinding
{
    KeyCode positive[2] = {KeyCode::None, KeyCode::None};
    KeyCode negative[2] = {KeyCode::None, KeyCode::None};
    int mouseAxis = -1;       // 0: x motion, 1: y motion
    int controllerAxis = -1;  // SDL game controller axis index
    bool invertController = false;
    float sensitivity = 3.0f;  // units per second the smoothed value moves
    float mouseScale = 0.1f;   // axis units per pixel of motion
};
struct ButtonBinding
{
    KeyCode keys[2] = {KeyCode::None, KeyCode::None};
    int mouseButton = -1;
    int controllerButton = -1;  // SDL game controller button index
};
void SetAxis(std::string_view name, const AxisBinding& binding);
void SetButton(std::string_view name, const ButtonBinding& binding);
void LoadDefaults();
// Reads the data file; unknown names or bad entries are logged and skipped.
bool LoadFile(const std::string& path);
KeyCode KeyFromName(std::string_view name);
// The name KeyFromName takes ("R", "Escape", "Up"); "None" for none or out of range.
const char* KeyName(KeyCode key);
// For device backends: controller state goes in through these.
void SetControllerAxis(int axis, float value);
void SetControllerButton(int button, bool down);
}  // namespace InputBindings
