#pragma once
// What the UI's pointer routing tells the element it hit: presses, drags, releases and
// clicks, for the mouse and for each finger. Kept with input, below the UI, so that the
// touch-control kit takes pointer events while the UI routes them without a cycle.

#include "engine/core/Math.h"

struct PointerEvent
{
    int pointerId = 0;         // 0: the mouse, 1..: fingers
    Vector2 position;          // pixels, origin bottom-left
    Vector2 delta;             // pixels moved since the last event of this press
    Vector2 pressPosition;     // where the press began
    Vector2 local;             // `position` in the handler's rectangle, relative to its pivot
    Vector2 rectMin, rectMax;  // the handler's rectangle in the same local units
};

// Implemented by components that react to the pointer (buttons, sliders, touch controls).
// The handler found for a hit is the first one on the hit element or above it.
class PointerHandler
{
public:
    virtual ~PointerHandler() = default;
    virtual void OnPointerDown(const PointerEvent& e) {}
    // Every frame while the press lasts, moved or not.
    virtual void OnPointerDrag(const PointerEvent& e) {}
    virtual void OnPointerUp(const PointerEvent& e) {}
    // Released over the same handler that took the press.
    virtual void OnPointerClick(const PointerEvent& e) {}
};
