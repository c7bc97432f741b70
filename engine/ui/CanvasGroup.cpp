/*
 * Answers what the groups on an object and its ancestors add up to: opacity as a product,
 * interaction and pointer blocking as a logical AND. The three queries share one upward walk, and
 * with no group they return 1 or true.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/core/GameObject.h"

namespace
{
// Walks the enabled groups from `object` upwards; stops after one that ignores its parents.
template <class F>
void ForGroupsAbove(const GameObject& object, F&& visit)
{
    for (const GameObject* o = &object; o; o = o->Parent()) {
        for (Component* c : o->Components()) {
            auto* g = dynamic_cast<CanvasGroup*>(c);
            if (!g || !g->Enabled() || !g->IsAlive())
                continue;
            visit(*g);
            // Leaves the walk at once, so a later group on the same object is skipped too.
            if (g->ignoreParentGroups)
                return;
        }
    }
}
}  // namespace

float CanvasGroup::AlphaAbove(const GameObject& object)
{
    float a = 1.0f;
    ForGroupsAbove(object, [&](const CanvasGroup& g) { a *= g.alpha; });
    return a;
}

bool CanvasGroup::InteractableAbove(const GameObject& object)
{
    bool ok = true;
    ForGroupsAbove(object, [&](const CanvasGroup& g) { ok = ok && g.interactable; });
    return ok;
}

bool CanvasGroup::BlocksAbove(const GameObject& object)
{
    bool ok = true;
    ForGroupsAbove(object, [&](const CanvasGroup& g) { ok = ok && g.blocksRaycasts; });
    return ok;
}
