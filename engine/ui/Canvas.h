#pragma once
// A screen overlay that holds UI elements: its rectangle covers the screen, scaled by
// the canvas scaler on the same object. Canvases draw by ascending sort order.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

class UiRect;
class CanvasScaler;

class Canvas : public Component
{
public:
    int sortOrder = 0;  // higher draws on top and takes the pointer first

    // Canvas units per pixel inverse: pixels per canvas unit.
    float ScaleFactor() const;
    // Screen size in canvas units.
    Vector2 Size() const;
    UiRect& Rect();
    // Puts the canvas object over the screen (position, scale, no rotation).
    void Place();

protected:
    void OnAlive() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    Handle<UiRect> rect;
    Handle<CanvasScaler> scaler;
};

enum class CanvasScaleMode
{
    ConstantPixelSize = 0,
    ScaleWithScreenSize = 1,
};

template <>
struct FieldTraits<CanvasScaleMode>
{
    static bool Read(const Json& v, CanvasScaleMode& out, LoadContext& ctx);
    static Json Write(const CanvasScaleMode& value, SaveContext& ctx);
};

// How a canvas follows the screen size: with ScaleWithScreenSize the canvas keeps the
// reference resolution's width (match 0), height (match 1) or a blend in between.
class CanvasScaler : public Component
{
public:
    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    Vector2 referenceResolution{800.0f, 600.0f};  // pixels the layout was made for
    float matchWidthOrHeight = 0.0f;              // 0 follows width, 1 follows height
    float scaleFactor = 1.0f;                     // ConstantPixelSize only

    // Pixels per canvas unit for a screen of that size.
    float ScaleFactorFor(Vector2 screenPixels) const;
};
