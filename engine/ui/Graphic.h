#pragma once
// Base of UI elements that draw something (images and texts): a colour and whether
// the element catches the pointer.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class UiRect;

class Graphic : public Component
{
public:
    Color color = Color::White;
    bool raycastTarget = true;

    UiRect* Rect() const;
    // Colour with the opacity of the groups above and the tint of an owning button.
    Color DrawColor() const;
    // Multiplied into the colour at drawing (a button's pressed or disabled look).
    Color tint = Color::White;

protected:
    void OnAlive() override;
    void OnEnabled() override;  // the draw list gains or loses this element
    void OnDisabled() override;
};
