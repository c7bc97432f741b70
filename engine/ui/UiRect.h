#pragma once
// The layout rectangle of a UI element: where it sits inside its parent's rectangle
// (anchors, pivot, anchored position) and how big it is. Scale and rotation are the
// object's own local scale and rotation; its local position is the pivot's position
// relative to the parent's pivot, kept in step with the anchored position.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

class UiRect;
class Canvas;

// The anchored position as scene data writes it; resolved against the parent once
// the object tree exists.
struct UiAnchoredPosition
{
    Vector2 value;
    UiRect* rect = nullptr;
};

template <>
struct FieldTraits<UiAnchoredPosition>
{
    static bool Read(const Json& v, UiAnchoredPosition& out, LoadContext& ctx);
    static Json Write(const UiAnchoredPosition& value, SaveContext& ctx);
};

struct UiRectArea
{
    Vector2 min, max;  // local units relative to the pivot
    Vector2 Size() const { return max - min; }
    bool Contains(Vector2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

class UiRect : public Component
{
public:
    UiRect() { anchoredPosition.rect = this; }

    Vector2 anchorMin{0.5f, 0.5f};  // 0..1 of the parent's rectangle
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};            // 0..1 of this rectangle
    Vector2 sizeDelta{100.0f, 100.0f};    // size beyond the anchors' span, in canvas units
    UiAnchoredPosition anchoredPosition;  // pivot relative to the anchors' reference point

    Vector2 AnchoredPosition();
    void SetAnchoredPosition(Vector2 p);
    void SetAnchoredY(float y);
    // Width and height in canvas units.
    Vector2 Size() const;
    void SetSize(Vector2 size);
    UiRectArea LocalArea() const;
    // Screen corners in pixels: bottom-left, top-left, top-right, bottom-right.
    void ScreenCorners(Vector2 out[4]) const;
    bool ContainsScreenPoint(Vector2 pixels) const;
    Vector2 ScreenToLocal(Vector2 pixels) const;
    UiRect* ParentRect() const;

    // Brings the object's local position in line: a direct move of the object (or a
    // new parent) becomes the anchored position; otherwise the anchored position is
    // re-applied against the parent's current size.
    void Sync();
    void MarkLoaded();  // scene data set the anchored position

    Handle<Canvas> canvas;  // set when this is a canvas's own rectangle

protected:
    void OnAlive() override { Sync(); }
    void OnEnabled() override;  // an element shown or hidden needs a layout pass
    void OnDisabled() override;

private:
    Vector2 AnchorReference() const;

    Vector3 lastLocal;
    Handle<GameObject> lastParent;
    bool synced = false;
};
