#include "engine/render/RenderScale.h"

#include <charconv>
#include <cmath>

#include "engine/core/Math.h"

namespace
{
constexpr float OVER_BUDGET = RenderScaleController::BUDGET_SECONDS * 1.12f;    // below about 54 fps
constexpr float WITHIN_BUDGET = RenderScaleController::BUDGET_SECONDS * 1.04f;  // vsync keeps frames at the budget
constexpr float DOWN_AFTER = 0.5f;        // seconds over budget before stepping down
constexpr float FIRST_UP_WAIT = 3.0f;     // seconds within budget before stepping up
constexpr float LONGEST_UP_WAIT = 48.0f;  // the wait doubles each time a step up fails
constexpr float FAILED_UP_WINDOW = 4.0f;  // a step down this soon after a step up undoes a failed try
constexpr float SMOOTHING = 0.1f;         // weight of the newest frame in the average
constexpr float LONGEST_FRAME = 0.25f;    // a longer frame is a load or a stall, not the drawing: ignored
}  // namespace

bool ParseRenderScale(std::string_view text, RenderScaleSetting& out)
{
    if (text == "auto") {
        out.automatic = true;
        out.scale = RenderScaleController::MAX_SCALE;
        return true;
    }
    float value = 0.0f;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || !(value >= RenderScaleController::MIN_SCALE) ||
        !(value <= RenderScaleController::MAX_SCALE))
        return false;
    out.automatic = false;
    out.scale = value;
    return true;
}

void RenderScaleController::Set(const RenderScaleSetting& setting)
{
    automatic = setting.automatic;
    scale = std::isfinite(setting.scale) ? Mathf::Clamp(setting.scale, MIN_SCALE, MAX_SCALE) : MAX_SCALE;
    average = BUDGET_SECONDS;
    overFor = withinFor = 0.0f;
    upWait = FIRST_UP_WAIT;
    sinceUp = 1e9f;
}

void RenderScaleController::AddFrame(float seconds)
{
    if (!automatic || !(seconds > 0.0f) || seconds > LONGEST_FRAME)
        return;
    average += (seconds - average) * SMOOTHING;
    sinceUp += seconds;
    overFor = average > OVER_BUDGET ? overFor + seconds : 0.0f;
    withinFor = average <= WITHIN_BUDGET ? withinFor + seconds : 0.0f;

    if (overFor >= DOWN_AFTER && scale > MIN_SCALE + 1e-4f) {
        // Stepping back down soon after a step up: that size is too much, so wait longer
        // before the next try.
        if (sinceUp < FAILED_UP_WINDOW)
            upWait = upWait * 2.0f < LONGEST_UP_WAIT ? upWait * 2.0f : LONGEST_UP_WAIT;
        scale = scale - STEP > MIN_SCALE ? scale - STEP : MIN_SCALE;
        overFor = withinFor = 0.0f;
        // The average still holds the slow frames: start it afresh at the budget.
        average = BUDGET_SECONDS;
    } else if (withinFor >= upWait && scale < MAX_SCALE - 1e-4f) {
        scale = scale + STEP < MAX_SCALE ? scale + STEP : MAX_SCALE;
        overFor = withinFor = 0.0f;
        sinceUp = 0.0f;
    }
}
