/*
 * Keeps the state of keys, mouse and controller and works out named axes and buttons from it. Feed
 * and the controller setters store device changes and mark the named values dirty; the next named
 * query calls Refresh, which combines bindings, devices and fed values. Key and mouse queries read
 * the device state directly. Within a frame the order is feed, then query, then one
 * Feed::EndFrame, which clears the edges, eases the axes and drops the pointer motion. All state
 * is shared at file scope with no locking, so it belongs to one thread.
 */
#include "engine/input/Input.h"

#include <array>
#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

#include "engine/core/Assets.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"

namespace
{
constexpr int MAX_NAMES = 32;
constexpr int KEY_COUNT = static_cast<int>(KeyCode::Count);
constexpr int CONTROLLER_AXES = 8;
constexpr int CONTROLLER_BUTTONS = 24;

// Tracks one on/off input across a frame. Down and up stay set until EndFrame, so a press and
// release within one frame leaves both true with held false. Setting the same value again makes no
// new edge.
struct Edge
{
    bool held = false, down = false, up = false;
    bool start = false;  // held when the input frame began
    void Set(bool value)
    {
        if (value && !held)
            down = true;
        if (!value && held)
            up = true;
        held = value;
    }
    void EndFrame()
    {
        down = up = false;
        start = held;
    }
};

// Named entries live in fixed slots; names are compared as text, no allocation per query.
struct NamedAxis
{
    // Holds at most 23 characters and the closing zero. An empty name marks a free slot.
    char name[24] = {};
    InputBindings::AxisBinding binding;
    bool bound = false;
    float fed = 0.0f;  // from a source this frame (touch stick, script)
    bool fedThisFrame = false;
    float raw = 0.0f;
    float smoothed = 0.0f;
};
struct NamedButton
{
    char name[24] = {};
    InputBindings::ButtonBinding binding;
    bool bound = false;
    bool fed = false;
    Edge state;
};

std::array<NamedAxis, MAX_NAMES> axes;
std::array<NamedButton, MAX_NAMES> buttons;
std::array<Edge, KEY_COUNT> keys;
std::array<Edge, 3> mouse;
std::array<float, CONTROLLER_AXES> controllerAxes{};
std::array<bool, CONTROLLER_BUTTONS> controllerButtons{};
Vector2 mousePosition;
Vector2 mouseDelta;
// Scrolling gathers in the first value; EndFrame moves it to the second, which MouseWheel answers
// during the next frame.
float wheel = 0.0f, wheelThisFrame = 0.0f;
bool defaultsLoaded = false;
bool dirty = true;  // a device or source changed since the named values were worked out
Input::PointerCaptureQuery captureQuery = nullptr;
void* captureContext = nullptr;
std::array<bool, 3> mouseCaptured{};  // pressed over an on-screen control
std::array<Vector2, 3> mousePressAt{};
// Code outside loops over slots, axes and buttons with the public constants, so they must equal
// the array sizes here.
static_assert(Input::Sources::MAX_NAMES == MAX_NAMES && Input::Sources::CONTROLLER_AXES == CONTROLLER_AXES &&
              Input::Sources::CONTROLLER_BUTTONS == CONTROLLER_BUTTONS);

// Finds a slot by exact name and, with create, takes the first free one. Answers null for an
// unknown name without create, for an empty or too long name, and when the slots are full; only
// the last case is logged. Slots are freed by Feed::Reset alone, so a found slot keeps its place
// until then.
template <class T>
T* FindNamed(std::array<T, MAX_NAMES>& list, std::string_view name, bool create)
{
    for (T& e : list)
        if (e.name[0] && name == e.name)
            return &e;
    if (!create || name.empty() || name.size() >= sizeof(T::name))
        return nullptr;
    for (T& e : list)
        if (!e.name[0]) {
            std::memcpy(e.name, name.data(), name.size());
            e.name[name.size()] = '\0';
            return &e;
        }
    Log::WarningOnce("input: more than %d named inputs; '%.*s' is ignored", MAX_NAMES, int(name.size()), name.data());
    return nullptr;
}

void EnsureDefaults()
{
    if (!defaultsLoaded)
        InputBindings::LoadDefaults();
}

bool KeyHeld(KeyCode k)
{
    // None stands for an unused place in a binding, so it must not count as held.
    return k != KeyCode::None && keys[static_cast<int>(k)].held;
}

// The raw value of a bound axis from the devices, before sources that feed it directly.
float DeviceAxis(const NamedAxis& a)
{
    const auto& b = a.binding;
    float v = 0.0f;
    // Either of the two keys gives the full step, and both together still give 1. Opposite
    // directions held together cancel to 0.
    if (KeyHeld(b.positive[0]) || KeyHeld(b.positive[1]))
        v += 1.0f;
    if (KeyHeld(b.negative[0]) || KeyHeld(b.negative[1]))
        v -= 1.0f;
    if (b.mouseAxis == 0)
        v += mouseDelta.x * b.mouseScale;
    if (b.mouseAxis == 1)
        v += mouseDelta.y * b.mouseScale;
    if (b.controllerAxis >= 0 && b.controllerAxis < CONTROLLER_AXES) {
        float c = controllerAxes[b.controllerAxis];
        // Values past the dead zone are not rescaled: 0.14 gives 0, while 0.2 stays 0.2.
        if (std::fabs(c) < 0.15f)
            c = 0.0f;  // dead zone
        v += b.invertController ? -c : c;
    }
    return v;
}

bool DeviceButton(const NamedButton& n)
{
    const auto& b = n.binding;
    if (KeyHeld(b.keys[0]) || KeyHeld(b.keys[1]))
        return true;
    // A press captured by an on-screen control does not work the named button, though
    // GetMouseButton still reports it as held.
    if (b.mouseButton >= 0 && b.mouseButton < 3 && mouse[b.mouseButton].held && !mouseCaptured[b.mouseButton])
        return true;
    return b.controllerButton >= 0 && b.controllerButton < CONTROLLER_BUTTONS && controllerButtons[b.controllerButton];
}

// Current raw values, refreshed whenever a query comes after a device change.
void Refresh()
{
    EnsureDefaults();
    if (!dirty)
        return;
    dirty = false;
    for (NamedAxis& a : axes) {
        if (!a.name[0])
            continue;
        float v = a.bound ? DeviceAxis(a) : 0.0f;
        if (a.fedThisFrame)
            v += a.fed;
        // Key, stick and fed values are summed before the clamp, so a held key plus a stick at 0.5
        // gives 1 and not 1.5. Axes bound to the mouse stay unclamped, since their value is a
        // distance moved and can be larger than 1.
        a.raw = a.binding.mouseAxis >= 0 ? v : std::fmax(-1.0f, std::fmin(1.0f, v));
    }
    for (NamedButton& b : buttons) {
        if (!b.name[0])
            continue;
        // Edges of a named button come from comparing this result with the last one. With two keys
        // bound, pressing the second while the first is held gives no new down, and up comes only
        // when no source holds it.
        b.state.Set((b.bound && DeviceButton(b)) || b.fed);
    }
}

// clang-format off
const char* const KEY_NAMES[] = {
    "None", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U",
    "V", "W", "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "Space", "Return", "Escape", "Tab",
    "Backspace", "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt", "Up", "Down", "Left", "Right",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
// clang-format on
static_assert(sizeof(KEY_NAMES) / sizeof(KEY_NAMES[0]) == KEY_COUNT);
}  // namespace

namespace Input
{
float GetAxis(std::string_view name)
{
    Refresh();
    const NamedAxis* a = FindNamed(axes, name, false);
    if (!a)
        return 0.0f;
    // Pointer and stick motion is already smooth; keys ease in and out.
    return a->binding.mouseAxis >= 0 ? a->raw : a->smoothed;
}

float GetAxisRaw(std::string_view name)
{
    Refresh();
    const NamedAxis* a = FindNamed(axes, name, false);
    return a ? a->raw : 0.0f;
}

bool GetButton(std::string_view name)
{
    Refresh();
    const NamedButton* b = FindNamed(buttons, name, false);
    return b && b->state.held;
}

bool GetButtonDown(std::string_view name)
{
    Refresh();
    const NamedButton* b = FindNamed(buttons, name, false);
    return b && b->state.down;
}

bool GetButtonUp(std::string_view name)
{
    Refresh();
    const NamedButton* b = FindNamed(buttons, name, false);
    return b && b->state.up;
}

bool GetKey(KeyCode key)
{
    return key > KeyCode::None && key < KeyCode::Count && keys[int(key)].held;
}
bool GetKeyDown(KeyCode key)
{
    return key > KeyCode::None && key < KeyCode::Count && keys[int(key)].down;
}
bool GetKeyUp(KeyCode key)
{
    return key > KeyCode::None && key < KeyCode::Count && keys[int(key)].up;
}
bool GetMouseButton(int button)
{
    return button >= 0 && button < 3 && mouse[button].held;
}
bool GetMouseButtonDown(int button)
{
    return button >= 0 && button < 3 && mouse[button].down;
}
bool GetMouseButtonUp(int button)
{
    return button >= 0 && button < 3 && mouse[button].up;
}
Vector2 MousePosition()
{
    return mousePosition;
}

void SetPointerCaptureQuery(PointerCaptureQuery query, void* context)
{
    captureQuery = query;
    captureContext = context;
}

// Clears the query only for the context that registered last, so an owner going away late cannot
// remove the query of the one that replaced it.
void ClearPointerCaptureQuery(void* context)
{
    if (captureContext == context) {
        captureQuery = nullptr;
        captureContext = nullptr;
    }
}
float MouseWheel()
{
    return wheelThisFrame;
}

namespace Feed
{
void SetKey(KeyCode key, bool down)
{
    dirty = true;
    if (key > KeyCode::None && key < KeyCode::Count)
        keys[int(key)].Set(down);
}

// Unlike a fed axis, a fed button stays on over the following frames until it is fed false. The
// name needs no binding: an unknown one takes a free slot and works from the feed alone.
void SetButton(std::string_view name, bool down)
{
    dirty = true;
    EnsureDefaults();
    if (NamedButton* b = FindNamed(buttons, name, true))
        b->fed = down;
}

void SetAxis(std::string_view name, float value)
{
    dirty = true;
    EnsureDefaults();
    // The clamp in Refresh would not stop a NaN: fmin passes over it and the axis would read 1.
    if (!std::isfinite(value))
        return;
    if (NamedAxis* a = FindNamed(axes, name, true)) {
        // A later feed in the same frame replaces the earlier one; they are not added up.
        a->fed = value;
        a->fedThisFrame = true;
    }
}

void SetMouseButton(int button, bool down)
{
    dirty = true;
    if (button < 0 || button >= 3)
        return;
    // Capture is decided once, at the press, from the last position fed, so the position has to be
    // fed before the button. Dragging off the control does not change it. The test must come
    // before Set, which changes held.
    if (down && !mouse[button].held) {
        mouseCaptured[button] = captureQuery && captureQuery(captureContext, mousePosition);
        mousePressAt[button] = mousePosition;
    }
    mouse[button].Set(down);
    if (!down)
        mouseCaptured[button] = false;
}

void SetMousePosition(Vector2 pixels)
{
    // Leaves the named values alone, since no binding reads the position; motion for the mouse
    // axes comes through AddMouseDelta.
    mousePosition = pixels;
}
void AddMouseWheel(float delta)
{
    wheel += delta;
}
void AddMouseDelta(Vector2 pixels)
{
    dirty = true;
    mouseDelta += pixels;
}

void EndFrame(float dt)
{
    // Brings raw up to date while this frame's fed values and pointer motion are still there; the
    // steps below clear them.
    Refresh();
    for (NamedAxis& a : axes) {
        if (!a.name[0])
            continue;
        // Moves toward the raw value by sensitivity per second: with a sensitivity of 3 and a dt
        // of 0.1, an axis at 0 with raw 1 goes to 0.3. This is the only place smoothed changes, so
        // GetAxis gives the same eased value throughout a frame.
        a.smoothed = Mathf::MoveTowards(a.smoothed, a.raw, a.binding.sensitivity * dt);
        a.fedThisFrame = false;
    }
    for (NamedButton& b : buttons)
        b.state.EndFrame();
    for (Edge& k : keys)
        k.EndFrame();
    for (Edge& m : mouse)
        m.EndFrame();
    mouseDelta = {};
    dirty = true;  // fed values and pointer motion were for this frame only
    wheelThisFrame = wheel;
    wheel = 0.0f;
}

// Drops bindings along with the device state, so the next named query loads the defaults again and
// bindings from a file have to be loaded anew. The pointer capture query stays registered.
void Reset()
{
    dirty = true;
    axes = {};
    buttons = {};
    keys = {};
    mouse = {};
    controllerAxes = {};
    controllerButtons = {};
    mouseDelta = {};
    mousePosition = {};
    wheel = wheelThisFrame = 0.0f;
    defaultsLoaded = false;
    mouseCaptured = {};
    mousePressAt = {};
}
}  // namespace Feed

namespace Sources
{
namespace
{
EdgeState Read(const Edge& e)
{
    // The values go in by position, so their order must follow EdgeState.
    return {e.start, e.held, e.down, e.up};
}
}  // namespace

EdgeState Key(KeyCode key)
{
    return key > KeyCode::None && key < KeyCode::Count ? Read(keys[int(key)]) : EdgeState{};
}
EdgeState MouseButton(int button)
{
    return button >= 0 && button < 3 ? Read(mouse[button]) : EdgeState{};
}
Vector2 MousePressPosition(int button)
{
    return button >= 0 && button < 3 ? mousePressAt[button] : Vector2{};
}
Vector2 MouseDelta()
{
    return mouseDelta;
}
float Wheel()
{
    // Gives the scroll gathered so far in this frame, which MouseWheel shows only after EndFrame.
    return wheel;
}
const char* AxisName(int slot)
{
    return slot >= 0 && slot < MAX_NAMES ? axes[slot].name : "";
}
bool AxisFed(int slot, float& value)
{
    // When nothing was fed to the slot this frame, value is left as the caller had it.
    if (slot < 0 || slot >= MAX_NAMES || !axes[slot].name[0] || !axes[slot].fedThisFrame)
        return false;
    value = axes[slot].fed;
    return true;
}
const char* ButtonName(int slot)
{
    return slot >= 0 && slot < MAX_NAMES ? buttons[slot].name : "";
}
bool ButtonFed(int slot)
{
    return slot >= 0 && slot < MAX_NAMES && buttons[slot].name[0] && buttons[slot].fed;
}
float ControllerAxis(int axis)
{
    return axis >= 0 && axis < CONTROLLER_AXES ? controllerAxes[axis] : 0.0f;
}
bool ControllerButton(int button)
{
    return button >= 0 && button < CONTROLLER_BUTTONS && controllerButtons[button];
}
}  // namespace Sources
}  // namespace Input

namespace InputBindings
{
void SetAxis(std::string_view name, const AxisBinding& binding)
{
    dirty = true;
    if (NamedAxis* a = FindNamed(axes, name, true)) {
        a->binding = binding;
        a->bound = true;
    }
}

void SetButton(std::string_view name, const ButtonBinding& binding)
{
    dirty = true;
    if (NamedButton* b = FindNamed(buttons, name, true)) {
        b->binding = binding;
        b->bound = true;
    }
}

// Replaces the bindings of the names listed here and leaves other names as they are.
void LoadDefaults()
{
    defaultsLoaded = true;
    AxisBinding h;
    h.positive[0] = KeyCode::D;
    h.positive[1] = KeyCode::RightArrow;
    h.negative[0] = KeyCode::A;
    h.negative[1] = KeyCode::LeftArrow;
    h.controllerAxis = 0;
    SetAxis("Horizontal", h);
    AxisBinding v;
    v.positive[0] = KeyCode::W;
    v.positive[1] = KeyCode::UpArrow;
    v.negative[0] = KeyCode::S;
    v.negative[1] = KeyCode::DownArrow;
    v.controllerAxis = 1;
    // Turns the sign of the stick only, not of the keys: a stick at -1 reads as 1 here, the same
    // as holding W.
    v.invertController = true;
    SetAxis("Vertical", v);
    AxisBinding mx;
    mx.mouseAxis = 0;
    // The stick adds to the mouse motion on this axis. As the axis has a mouse binding, the sum is
    // not clamped and GetAxis returns it without easing.
    mx.controllerAxis = 2;
    SetAxis("Mouse X", mx);
    AxisBinding my;
    my.mouseAxis = 1;
    my.controllerAxis = 3;
    my.invertController = true;
    SetAxis("Mouse Y", my);
    ButtonBinding fire1;
    fire1.keys[0] = KeyCode::LeftControl;
    fire1.mouseButton = 0;
    fire1.controllerButton = 10;  // right shoulder
    SetButton("Fire1", fire1);
    ButtonBinding fire2;
    fire2.keys[0] = KeyCode::LeftAlt;
    fire2.mouseButton = 1;
    fire2.controllerButton = 9;  // left shoulder
    SetButton("Fire2", fire2);
    ButtonBinding fire3;
    fire3.keys[0] = KeyCode::LeftShift;
    fire3.mouseButton = 2;
    fire3.controllerButton = 2;  // X
    SetButton("Fire3", fire3);
    ButtonBinding jump;
    jump.keys[0] = KeyCode::Space;
    jump.controllerButton = 0;  // A
    SetButton("Jump", jump);
}

const char* KeyName(KeyCode key)
{
    return key > KeyCode::None && key < KeyCode::Count ? KEY_NAMES[int(key)] : "None";
}

// The place in KEY_NAMES is the key's number, so the table must keep the order of KeyCode; the
// static_assert checks only the count. The match is exact and case matters. The search starts at
// 1, so the text "None" ends at the same answer as an unknown name.
KeyCode KeyFromName(std::string_view name)
{
    for (int i = 1; i < KEY_COUNT; ++i)
        if (name == KEY_NAMES[i])
            return static_cast<KeyCode>(i);
    return KeyCode::None;
}

bool LoadFile(const std::string& path)
{
    // Defaults go in first, so that the file's entries replace them. Loaded later, by the first
    // query, they would overwrite the file's bindings.
    EnsureDefaults();
    nlohmann::json doc;
    std::string error;
    if (!Assets::ReadJsonFile(path, doc, error)) {
        Log::Warning("input bindings not loaded: %s; the defaults stay", error.c_str());
        return false;
    }
    auto keyList = [&](const nlohmann::json& node, KeyCode* out, const std::string& where) {
        // A missing list arrives here as a null value and simply leaves the keys unset.
        if (!node.is_array())
            return;
        // A binding has room for two keys, so further entries are ignored. An unknown name warns
        // and becomes None, which never counts as held.
        for (size_t i = 0; i < node.size() && i < 2; ++i) {
            const KeyCode k = node[i].is_string() ? KeyFromName(node[i].get<std::string>()) : KeyCode::None;
            if (k == KeyCode::None)
                Log::Warning("%s: %s: unknown key %s", path.c_str(), where.c_str(), JsonFile::Preview(node[i]).c_str());
            out[i] = k;
        }
    };
    // A field of the wrong type keeps its default and says so; the rest of the binding stays.
    if (doc.contains("axes") && doc["axes"].is_object())
        for (auto it = doc["axes"].begin(); it != doc["axes"].end(); ++it) {
            // Calling value() on something that is not an object throws, so such entries are
            // passed over first.
            if (!it->is_object())
                continue;
            const std::string where = "axis '" + it.key() + "'";
            // Starts from an empty binding, not from the one the name already has. An entry for
            // "Horizontal" that lists only positive keys therefore loses the default negative keys
            // and the stick.
            AxisBinding b;
            keyList(it->value("positive", nlohmann::json()), b.positive, it.key());
            keyList(it->value("negative", nlohmann::json()), b.negative, it.key());
            JsonFile::Get(*it, "mouseAxis", b.mouseAxis, path, where);
            JsonFile::Get(*it, "controllerAxis", b.controllerAxis, path, where);
            JsonFile::Get(*it, "invertController", b.invertController, path, where);
            JsonFile::Get(*it, "sensitivity", b.sensitivity, path, where);
            JsonFile::Get(*it, "mouseScale", b.mouseScale, path, where);
            SetAxis(it.key(), b);
        }
    if (doc.contains("buttons") && doc["buttons"].is_object())
        for (auto it = doc["buttons"].begin(); it != doc["buttons"].end(); ++it) {
            if (!it->is_object())
                continue;
            const std::string where = "button '" + it.key() + "'";
            ButtonBinding b;
            keyList(it->value("keys", nlohmann::json()), b.keys, it.key());
            JsonFile::Get(*it, "mouseButton", b.mouseButton, path, where);
            JsonFile::Get(*it, "controllerButton", b.controllerButton, path, where);
            SetButton(it.key(), b);
        }
    return true;
}

void SetControllerAxis(int axis, float value)
{
    dirty = true;
    // The value stays until the next call, as EndFrame does not clear it. A value that is not
    // finite is dropped and the last good one remains; the dead zone is applied later, in
    // DeviceAxis.
    if (axis >= 0 && axis < CONTROLLER_AXES && std::isfinite(value))
        controllerAxes[axis] = value;
}

void SetControllerButton(int button, bool down)
{
    dirty = true;
    if (button >= 0 && button < CONTROLLER_BUTTONS)
        controllerButtons[button] = down;
}
}  // namespace InputBindings
