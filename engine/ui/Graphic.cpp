/*
 * Adds a missing UiRect as the element comes alive, so Rect() has one to find, and multiplies
 * colour, tint and group opacity for DrawColor().
 */
#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiRect.h"

void Graphic::OnAlive()
{
    if (!Owner().GetComponent<UiRect>())
        Owner().AddComponent<UiRect>();
}

UiRect* Graphic::Rect() const
{
    return Owner().GetComponent<UiRect>();
}

Color Graphic::DrawColor() const
{
    Color c = color * tint;
    c.a *= Mathf::Clamp01(CanvasGroup::AlphaAbove(Owner()));
    return c;
}
