#pragma once
// Writes what the input sources fed, frame by frame, as an input script (by frame) that
// ScriptedInput replays: keys and pointer buttons with every edge, the pointer and where
// each press began, pointer motion and wheel, named axes and buttons fed by sources, game
// controllers, fingers, what the game sees of the network and the frame time (`--record-input FILE`).
//
// Capture runs once per frame after every source has fed and before the frame's updates;
// the replay feeds the same calls at the same point, so the frame reads the same input.
// Each frame's lines go out at its end, with the end of the document after them, so that
// the file replays even when the run is killed.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/core/Math.h"
#include "engine/input/Input.h"
#include "engine/input/TouchControls.h"

class InputRecorder
{
public:
    InputRecorder() = default;
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;
    ~InputRecorder();

    // False (and a logged reason) when the file cannot be written.
    bool Open(const std::string& path);
    bool IsOpen() const { return file != nullptr; }
    void Capture(uint64_t frame, float frameTime);
    // Closes the file; false when a write failed on the way.
    bool Close();

private:
    struct Named
    {
        char name[24] = {};
        float value = 0.0f;  // axis value; buttons: 1 while fed
    };
    // Takes the slot's new value; true when it differs from the one last written. A slot
    // that now names another input starts again from 0.
    static bool Moved(Named& was, const char* name, float v);
    struct FingerState
    {
        Vector2 at;
        bool held = false;
    };

    void Seal();
    void Begin(uint64_t frame);
    void Raw(const char* text);
    void Number(double value);
    void Point(Vector2 p);
    void Name(const char* text);
    void End();
    void EmitEdges(uint64_t frame, const Input::Sources::EdgeState& s, bool key, int index);
    void EmitPointer(uint64_t frame, Vector2 at);

    FILE* file = nullptr;
    std::string path;
    bool failed = false;
    size_t written = 0;
    char line[160] = {};
    size_t used = 0;
    float frameTime = 0.0f;
    int reachability = -1;
    Vector2 pointer;
    std::array<Named, Input::Sources::MAX_NAMES> axes{}, buttons{};
    std::array<float, Input::Sources::CONTROLLER_AXES> controllerAxes{};
    std::array<bool, Input::Sources::CONTROLLER_BUTTONS> controllerButtons{};
    std::array<FingerState, Touches::MAX_FINGERS> fingers{};
};
