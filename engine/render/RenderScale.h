#pragma once
// How large the 3D scene is drawn against the window: a fixed share of it, or chosen
// each frame to hold 60 fps. The UI is always drawn at the window's full size.

#include <string_view>

struct RenderScaleSetting
{
    bool automatic = false;
    float scale = 1.0f;  // of the window's width and height; the start value when automatic
};

// Reads "auto" or a share from 0.5 to 1 ("0.75"); false, and `out` untouched, otherwise.
bool ParseRenderScale(std::string_view text, RenderScaleSetting& out);

// Steps the scale down while frames run over budget and back up, more and more
// cautiously, once they keep to it; the waits in between keep it from flickering.
class RenderScaleController
{
public:
    static constexpr float MIN_SCALE = 0.5f;
    static constexpr float MAX_SCALE = 1.0f;
    static constexpr float STEP = 0.1f;
    static constexpr float BUDGET_SECONDS = 1.0f / 60.0f;

    void Set(const RenderScaleSetting& setting);
    bool Automatic() const { return automatic; }
    float Scale() const { return scale; }
    // One frame's wall time, present included; only an automatic scale changes.
    void AddFrame(float seconds);

private:
    bool automatic = false;
    float scale = 1.0f;
    float average = BUDGET_SECONDS;  // smoothed frame time, seconds
    float overFor = 0.0f;            // seconds the average has been over budget
    float withinFor = 0.0f;          // seconds it has kept to the budget
    float upWait = 3.0f;             // seconds within budget before trying a larger scale
    float sinceUp = 1e9f;            // seconds since the last step up
};
