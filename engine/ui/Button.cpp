#include "engine/ui/Button.h"

#include "engine/core/GameObject.h"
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
    if (IsInteractable())
        onClick.Invoke();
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
