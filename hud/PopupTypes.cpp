/*
 * Binds the popup text and its pool to names in the type registry, so data can fill their fields
 * and call PopupBackToPool. The quoted strings are the keys, so changing one cuts off data that
 * uses it.
 */
#include "hud/PopupTypes.h"

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "hud/PopupText.h"
#include "hud/PopupTextPool.h"

void RegisterPopupTypes()
{
    RegisterComponent<PopupText>("PopupText")
        .Field("text", &PopupText::text)
        .Field("anim", &PopupText::anim)
        .Field("length", &PopupText::length)
        .Field("startFont", &PopupText::startFont)
        .Method("PopupBackToPool", &PopupText::PopupBackToPool);
    RegisterComponent<PopupTextPool>("PopupTextPool")
        .Field("textPool", &PopupTextPool::textPool)
        .Field("count", &PopupTextPool::count)
        .Field("canvas", &PopupTextPool::canvas);
}
