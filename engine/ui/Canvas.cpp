/*
 * Lays a canvas object over the screen and works out how many pixels one canvas unit takes.
 * OnAlive ties the canvas to a UiRect and a scaler on its object, then Place centres the object
 * and scales it by ScaleFactor. Size divides the screen by the same factor, so size times scale
 * gives the screen again. Enabling the canvas adds it to the world's UiSystem, and disabling or
 * destroying it takes it out.
 */
#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Serialization.h"
#include "engine/core/World.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"

void Canvas::OnAlive()
{
    UiRect* own = Owner().GetComponent<UiRect>();
    if (!own)
        own = &Owner().AddComponent<UiRect>();
    rect = own;
    own->canvas = this;
    // Place puts the object at the screen's centre, so the pivot must be the middle for the
    // rectangle to cover the screen evenly.
    own->pivot = {0.5f, 0.5f};
    scaler = Owner().GetComponent<CanvasScaler>();
    if (Owner().Parent())
        Log::Warning("Canvas on '%s' is not a root object; it is still laid over the whole screen",
                     Owner().Name().c_str());
    Place();
}

void Canvas::OnEnabled()
{
    UiSystem::Of(GetWorld()).AddCanvas(*this);
}

void Canvas::OnDisabled()
{
    if (UiSystem* ui = GetWorld().FindSystem<UiSystem>())
        ui->RemoveCanvas(*this);
}

void Canvas::OnDestroyed()
{
    OnDisabled();
    if (UiRect* r = rect.Get())
        r->canvas.Reset();
}

float Canvas::ScaleFactor() const
{
    const CanvasScaler* s = scaler ? scaler.Get() : Owner().GetComponent<CanvasScaler>();
    if (!s || !s->Enabled())
        return 1.0f;
    return s->ScaleFactorFor({float(UiScreen::Width()), float(UiScreen::Height())});
}

Vector2 Canvas::Size() const
{
    const float f = ScaleFactor();
    return {UiScreen::Width() / f, UiScreen::Height() / f};
}

// Running OnAlive again also looks up the scaler and places the object anew.
UiRect& Canvas::Rect()
{
    // A rectangle destroyed under the canvas is replaced, as at the start.
    if (!rect)
        OnAlive();
    return *rect.Get();
}

void Canvas::Place()
{
    const float f = ScaleFactor();
    GameObject& o = Owner();
    o.SetLocalPosition({UiScreen::Width() * 0.5f, UiScreen::Height() * 0.5f, 0.0f});
    o.SetLocalRotation(Quaternion::Identity());
    o.SetLocalScale({f, f, 1.0f});
}

float CanvasScaler::ScaleFactorFor(Vector2 screen) const
{
    // A zero, negative or non-finite factor falls back to 1, since Size divides by it.
    if (scaleMode == CanvasScaleMode::ConstantPixelSize)
        return scaleFactor > 0.0f && std::isfinite(scaleFactor) ? scaleFactor : 1.0f;
    // Written as !(x > 0) so that NaN fails too; log2 below needs a ratio above 0.
    if (!(referenceResolution.x > 0.0f) || !(referenceResolution.y > 0.0f) || !(screen.x > 0.0f) ||
        !(screen.y > 0.0f)) {
        Log::WarningOnce(this, "CanvasScaler: reference resolution and screen must be above 0; scale 1 is used");
        return 1.0f;
    }
    // Blend in log space, so that a match of 0.5 treats doubling and halving alike.
    const float m = Mathf::Clamp01(matchWidthOrHeight);
    // For an 800x600 reference and a 1600x600 screen, w is 1 and h is 0: match 0 gives 2, match 1
    // gives 1 and match 0.5 gives about 1.41.
    const float w = std::log2(screen.x / referenceResolution.x);
    const float h = std::log2(screen.y / referenceResolution.y);
    return std::exp2(w + (h - w) * m);
}

namespace
{
const char* const SCALE_MODES[] = {"ConstantPixelSize", "ScaleWithScreenSize"};
}

bool FieldTraits<CanvasScaleMode>::Read(const Json& v, CanvasScaleMode& out, LoadContext& ctx)
{
    for (int i = 0; i < 2; ++i)
        if ((v.is_string() && v.get<std::string>() == SCALE_MODES[i]) || (v.is_number_integer() && v.get<int>() == i)) {
            out = static_cast<CanvasScaleMode>(i);
            return true;
        }
    ctx.Problem(LogLevel::Warning, "scale mode is \"ConstantPixelSize\" or \"ScaleWithScreenSize\", got %s",
                JsonFile::Preview(v).c_str());
    return false;
}

Json FieldTraits<CanvasScaleMode>::Write(const CanvasScaleMode& value, SaveContext&)
{
    // The mask keeps the index inside the two-entry table, so a stray value of 2 is written as
    // ConstantPixelSize.
    return SCALE_MODES[static_cast<int>(value) & 1];
}
