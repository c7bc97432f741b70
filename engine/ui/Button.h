#pragma once
// A clickable element: a press on it and a release over it call onClick. Calls bound in
// scene data stay when code removes its listeners (onClick.RemoveAllListeners()).

#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/core/Math.h"
#include "engine/input/PointerEvents.h"

class Graphic;

class Button : public Component, public PointerHandler
{
public:
    bool interactable = true;  // the clickable flag
    EventList onClick;
    Handle<Graphic> targetGraphic;  // tinted by the state; the object's own graphic when unset
    Color normalColor = Color::White;
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    // Clickable, and no group above forbids interaction.
    bool IsInteractable() const;
    void SetInteractable(bool value) { interactable = value; }
    // A click from code (scripts, keyboard shortcuts): same rules as the pointer's.
    void Press();
    bool IsPressed() const { return pressed; }
    // The tint the target graphic draws with in the current state.
    Color StateTint() const;

    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;
    void OnPointerClick(const PointerEvent& e) override;

protected:
    void OnAlive() override;
    void OnDisabled() override { pressed = false; }

private:
    bool pressed = false;
    bool pressing = false;  // inside onClick
};
