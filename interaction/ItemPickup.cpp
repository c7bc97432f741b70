/*
 * Runs a pickup's life: its removal is scheduled on the first frame, and a player touching a
 * consumable picks it earlier. A pick plays the sound and effect, raises the class-wide event,
 * credits a consumable through DataHandler and then removes the owner if asked. Subclasses and
 * data can call the pick directly, which works for any item kind.
 */
#include "interaction/ItemPickup.h"

#include <cmath>

#include "core/DataHandler.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"

namespace
{
// The rotation a template's own root carries in its data ("rotation": Euler degrees).
Quaternion TemplateRotation(const Template& t)
{
    // The key is tested first because a const Json must not be indexed with a missing key. Without
    // it the value is null, which fails the array test below and gives the identity rotation.
    const Json& r = t.root.contains("rotation") ? t.root["rotation"] : Json();
    if (!r.is_array() || r.size() != 3 || !r[0].is_number() || !r[1].is_number() || !r[2].is_number())
        return Quaternion::Identity();
    return Quaternion::Euler(r[0].get<float>(), r[1].get<float>(), r[2].get<float>());
}
}  // namespace

void ItemPickup::OnFirstFrame()
{
    float life = lifeTime;
    // Catches infinity as well as NaN. Only the local copy is replaced, so lifeTime keeps its
    // authored value.
    if (!std::isfinite(life)) {
        Log::Warning("ItemPickup on '%s': lifeTime is not a number; the default of 20 s is used",
                     Owner().Name().c_str());
        life = 20.0f;
    }
    Destroy(Owner(), life);
}

void ItemPickup::OnTriggerEnter(Collider& other)
{
    if (other.Owner().CompareTag("Player") && itemData.type == ItemType::Consumable)
        Interact();
}

void ItemPickup::PlayEffect()
{
    const Vector3 at = Owner().Position();
    if (interactClip)
        AudioSource::PlayClipAtPoint(interactClip, at);
    if (!pickEffect)
        return;
    const Template* effect = pickEffect.Get();
    if (!effect) {
        Log::WarningOnce(this, "ItemPickup on '%s': no pick effect template '%s'; the pick shows no effect",
                         Owner().Name().c_str(), pickEffect.name.c_str());
        return;
    }
    GetWorld().Instantiate(*effect, at, TemplateRotation(*effect));
}

void ItemPickup::Interact()
{
    // A pick after removal was asked for (two colliders of one body in one step) counts once.
    if (!IsAlive())
        return;
    PlayEffect();
    // Listeners hear of the pick before a consumable is credited, so one that reads the stored
    // value here does not yet see this amount.
    OnInteracted.Raise(itemData);
    if (itemData.type == ItemType::Consumable) {
        if (DataHandler* data = DataHandler::Instance())
            data->IncreamentData(itemData.itemID, amount);
        else
            Log::WarningOnce(this, "ItemPickup on '%s': no DataHandler; the pick of '%s' credits nothing",
                             Owner().Name().c_str(), itemData.itemID.c_str());
    }
    // A listener may already have had the owner removed, hence the second check before asking
    // again.
    if (destroyOnPick && Owner().IsAlive())
        Destroy(Owner());
}
