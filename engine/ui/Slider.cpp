/*
 * Keeps a value inside its range and mirrors it in the anchors of the fill and handle rectangles.
 * Value changes from the setters and from dragging go through Set(), which constrains the value,
 * updates the visuals and then notifies.
 */
#include "engine/ui/Slider.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"

void Slider::OnAlive()
{
    // Negated so that a NaN maximum is caught as well.
    if (!(maxValue >= minValue)) {
        Log::Warning("Slider on '%s': maximum %g is below minimum %g; the maximum is raised to it",
                     Owner().Name().c_str(), double(maxValue), double(minValue));
        maxValue = minValue;
    }
    Set(value, false);
}

float Slider::Constrain(float v) const
{
    // NaN and infinities become the minimum before the clamp.
    if (!std::isfinite(v))
        v = minValue;
    // SetMinValue() can lift the minimum above the maximum; the range then shrinks to the minimum
    // alone.
    const float hi = maxValue >= minValue ? maxValue : minValue;
    v = Mathf::Clamp(v, minValue, hi);
    if (wholeNumbers)
        v = std::round(v);
    return v;
}

void Slider::Set(float v, bool notify)
{
    const float next = Constrain(v);
    const bool changed = next != value;
    // Value and visuals are settled before the event, so a bound call that reads the slider sees
    // the new state.
    value = next;
    UpdateVisuals();
    if (changed && notify)
        onValueChanged.Invoke(MessageArg::Of(value));
}

void Slider::SetValue(float v)
{
    Set(v, true);
}
void Slider::SetValueWithoutNotify(float v)
{
    Set(v, false);
}

void Slider::SetMinValue(float v)
{
    if (!std::isfinite(v))
        return;
    minValue = v;
    // Puts the current value through the new range: in 0..10, a value of 2 becomes 5 when the
    // minimum rises to 5, and listeners hear of it.
    Set(value, true);
}

void Slider::SetMaxValue(float v)
{
    if (!std::isfinite(v))
        return;
    maxValue = v;
    Set(value, true);
}

float Slider::NormalizedValue() const
{
    if (!(maxValue > minValue))
        return 0.0f;
    return Mathf::Clamp01((value - minValue) / (maxValue - minValue));
}

void Slider::SetNormalizedValue(float t)
{
    SetValue(minValue + (maxValue - minValue) * Mathf::Clamp01(t));
}

bool Slider::IsInteractable() const
{
    return interactable && IsActiveAndEnabled() && CanvasGroup::InteractableAbove(Owner());
}

void Slider::UpdateVisuals()
{
    const float t = NormalizedValue();
    // A horizontal slider at 0.25 gets anchorMax (0.25, 1), a vertical one (1, 0.25).
    const Vector2 to = vertical ? Vector2{1.0f, t} : Vector2{t, 1.0f};
    UiRect* fill = fillRect.Get();
    UiRect* handle = handleRect.Get();
    // Children laid out against the moved anchors need a pass; an unchanged value needs none.
    if ((fill && fill->anchorMax != to) || (handle && handle->anchorMax != to))
        UiSystem::MarkChanged(*this);
    if (fill) {
        fill->anchorMin = {0.0f, 0.0f};
        fill->anchorMax = to;
    }
    if (handle) {
        handle->anchorMin = vertical ? Vector2{0.0f, t} : Vector2{t, 0.0f};
        handle->anchorMax = to;
    }
}

void Slider::DragTo(const PointerEvent& e)
{
    if (!IsInteractable())
        return;
    const float lo = vertical ? e.rectMin.y : e.rectMin.x;
    const float hi = vertical ? e.rectMax.y : e.rectMax.x;
    const float at = vertical ? e.local.y : e.local.x;
    // A pointer at 150 on a bar from 100 to 300 gives 0.25; a bar without length is skipped, as it
    // would divide by zero.
    if (hi > lo)
        SetNormalizedValue((at - lo) / (hi - lo));
}

void Slider::OnPointerDown(const PointerEvent& e)
{
    DragTo(e);
}
void Slider::OnPointerDrag(const PointerEvent& e)
{
    DragTo(e);
}
