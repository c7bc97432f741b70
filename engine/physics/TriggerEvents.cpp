#include "engine/physics/TriggerEvents.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"

namespace
{
constexpr size_t USUAL_OCCUPANTS = 8;  // enough for a squad in a doorway without growing
}

void TriggerEvents::OnAlive()
{
    inside.reserve(USUAL_OCCUPANTS);
}

void TriggerEvents::OnDisabled()
{
    // Switched off, it hears no leave; whoever is still inside enters afresh once it is back on.
    inside.clear();
}

TriggerEvents::Occupant* TriggerEvents::Find(const GameObject& object)
{
    for (Occupant& o : inside)
        if (o.slot == object.Slot() && o.generation == object.Generation())
            return &o;
    return nullptr;
}

void TriggerEvents::OnTriggerEnter(Collider& other)
{
    const GameObject& object = other.Owner();
    if (!tag.empty() && !object.CompareTag(tag))
        return;
    if (Occupant* o = Find(object)) {
        ++o->colliders;
        return;
    }
    if (once && spent)
        return;
    inside.push_back({object.Slot(), object.Generation(), 1});
    spent = true;
    onEnter.Invoke();
}

void TriggerEvents::OnTriggerLeave(Collider& other)
{
    Occupant* o = Find(other.Owner());
    if (!o || --o->colliders > 0)
        return;
    inside.erase(inside.begin() + (o - inside.data()));
    onLeave.Invoke();
}
