/*
 * Picks a width-or-height match from the screen's aspect ratio and writes it to every canvas
 * scaler, then lays the canvases out again. It runs when the component comes alive and again
 * whenever setCanvasScalers is called by name.
 */
#include "menus/ScreenResolutionHandler.h"

#include <cmath>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"

void ScreenResolutionHandler::OnAlive()
{
    Instance = this;
    setCanvasScalers();
}

float ScreenResolutionHandler::MatchFor(float a) const
{
    // Written as a negation so that a NaN ratio also leaves the scalers alone. With the default
    // reference of 1.5, 4:3 gives -1, 16:10 gives 0, 16:9 (about 1.78) gives 0.8 and 2:1 gives
    // 0.9.
    if (!(a > referenceAspectRatio))
        return -1.0f;
    if (a >= 2.0f)
        return 0.9f;
    if (a > 1.7f)
        return 0.8f;
    return 0.0f;
}

void ScreenResolutionHandler::setCanvasScalers()
{
    const int w = UiScreen::Width(), h = UiScreen::Height();
    if (w <= 0 || h <= 0) {
        Log::Warning("ScreenResolutionHandler on '%s': the screen is %d x %d; the canvas scalers are left alone",
                     Owner().Name().c_str(), w, h);
        return;
    }
    if (!std::isfinite(referenceAspectRatio)) {
        Log::Warning("ScreenResolutionHandler on '%s': referenceAspectRatio is not a number; 1.5 used",
                     Owner().Name().c_str());
        referenceAspectRatio = 1.5f;
    }
    const float m = MatchFor(static_cast<float>(w) / static_cast<float>(h));
    // Only a negative match means no change; 0 is a real match and is written.
    if (m < 0.0f)
        return;
    std::vector<CanvasScaler*> scalers;
    GetWorld().FindAll(scalers, true);
    for (CanvasScaler* s : scalers)
        s->matchWidthOrHeight = m;
    // Canvases laid out before the change take the new scale now, not at the next resize.
    std::vector<Canvas*> canvases;
    GetWorld().FindAll(canvases, true);
    for (Canvas* c : canvases)
        c->Place();
}
