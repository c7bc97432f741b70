#pragma once
// An interactable that is picked: it plays its sound and effect, tells every listener of
// the class-wide `OnInteracted` which item was picked, credits a consumable to the
// player's stored values and can remove itself. Walking into it picks consumables only;
// the weapon pickup, the paint station and the instruction point pick in their own way.

#include "engine/core/Assets.h"
#include "engine/core/Events.h"
#include "interaction/InteractObject.h"

class WeaponHandler;

class ItemPickup : public InteractObject
{
public:
    using Interacted = Event<const Item&>;
    static inline Interacted OnInteracted;  // raised on every pick by any item pickup

    TemplateRef pickEffect;  // optional: a copy is made where the item is picked
    bool destroyOnPick = false;

    // The pick: effect, `OnInteracted`, a consumable's credit, removal when `destroyOnPick`.
    void Interact() override;
    // Sound and effect of a pick, at the object.
    void PlayEffect();
    // Offered to the weapon pickup; nothing here.
    virtual void PickUpObject() {}
    virtual void PickUpObject(WeaponHandler* wh) { (void)wh; }

protected:
    // Schedules the object's removal `lifeTime` seconds on; subclasses that stay replace it.
    void OnFirstFrame() override;
    // The player walking into a consumable picks it.
    void OnTriggerEnter(Collider& other) override;
};
