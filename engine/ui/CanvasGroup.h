#pragma once
// A group over a UI subtree: its opacity multiplies down into every element below it,
// and it can make the buttons below it unclickable or let the pointer pass through.

#include "engine/core/Component.h"

class CanvasGroup : public Component
{
public:
    float alpha = 1.0f;  // stored as written; drawing clamps the product to 0..1
    bool interactable = true;
    bool blocksRaycasts = true;       // false: the pointer passes through the subtree
    bool ignoreParentGroups = false;  // the groups above stop at this one

    // Product of the enabled groups from `object` up to the canvas (or up to a group
    // that ignores its parents), and whether they all allow interaction / block the pointer.
    static float AlphaAbove(const GameObject& object);
    static bool InteractableAbove(const GameObject& object);
    static bool BlocksAbove(const GameObject& object);
};
