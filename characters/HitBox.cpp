#include "characters/HitBox.h"

#include "characters/Actor.h"
#include "characters/CharacterMotor.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"

void HitBox::OnAlive()
{
    states = Owner().FindInParents<CharacterMotor>();
    coll = GetComponent<Collider>();
    if (!coll)
        Log::Warning("HitBox on '%s': no Collider on its object", Owner().Name().c_str());
}

void HitBox::ActiveCollider()
{
    if (Collider* c = coll.Get())
        c->SetEnabled(true);
}

void HitBox::DisableCollider()
{
    if (Collider* c = coll.Get())
        c->SetEnabled(false);
}

void HitBox::OnTriggerEnter(Collider& other)
{
    // The melee hit itself is not part of the game: the volume only finds who it touched.
    [[maybe_unused]] const Actor* touched = other.Owner().GetComponent<Actor>();
}
