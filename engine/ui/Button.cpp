#include "engine/ui/Button.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

void Button::OnAlive()
{
    if (!targetGraphic)
        targetGraphic = Owner().GetComponent<Graphic>();
}

bool Button::IsInteractable() const
{
    return interactable && IsActiveAndEnabled() && CanvasGroup::InteractableAbove(Owner());
}

Color Button::StateTint() const
{
    if (!IsInteractable())
        return disabledColor;
    return pressed ? pressedColor : normalColor;
}

void Button::Press()
{
    // A button whose calls press it again (itself, or through another button) would recurse
    // without end; the outer press still runs its calls.
    if (pressing) {
        Log::WarningOnce(this, "Button on '%s': pressed again from its own onClick; the nested press is skipped",
                         Owner().Name().c_str());
        return;
    }
    if (!IsInteractable())
        return;
    pressing = true;
    onClick.Invoke();
    pressing = false;
}

void Button::OnPointerDown(const PointerEvent&)
{
    pressed = IsInteractable();
}

void Button::OnPointerUp(const PointerEvent&)
{
    pressed = false;
}

void Button::OnPointerClick(const PointerEvent&)
{
    Press();
}
