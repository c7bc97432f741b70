#pragma once
// A bar with a value between a minimum and a maximum (health bars, settings, a gun's damage and rate bars).
// The fill rectangle's right anchor follows the value; dragging sets it when interactable.

#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/input/PointerEvents.h"

class UiRect;

class Slider : public Component, public PointerHandler
{
public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    float value = 0.0f;
    bool wholeNumbers = false;
    bool interactable = true;
    EventList onValueChanged;   // bound calls get the new value as their argument
    Handle<UiRect> fillRect;    // its anchorMax.x (or .y when vertical) shows the value
    Handle<UiRect> handleRect;  // its anchors sit at the value
    bool vertical = false;

    float Value() const { return value; }
    // Clamped to min..max (rounded when whole numbers); calls onValueChanged when it changed.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    void SetMinValue(float v);
    void SetMaxValue(float v);
    // 0..1 along the bar; 0 when min equals max.
    float NormalizedValue() const;
    void SetNormalizedValue(float t);
    bool IsInteractable() const;

    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerDrag(const PointerEvent& e) override;

protected:
    void OnAlive() override;

private:
    float Constrain(float v) const;
    void Set(float v, bool notify);
    void UpdateVisuals();
    void DragTo(const PointerEvent& e);
};
