/*
 * Describes the item record and the three interactable classes to the type registry, tying each
 * data key to a member. The classes form a chain in which each one adds its own fields and reaches
 * the rest through its base. Keys are matched as text, so they have to stay in step with the data
 * even if a member is renamed.
 */
#include "interaction/InteractionTypes.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/Assets.h"
#include "engine/core/EventList.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Texture.h"
#include "interaction/InstructionObject.h"
#include "interaction/InteractObject.h"
#include "interaction/Item.h"
#include "interaction/ItemPickup.h"

void RegisterInteractionTypes()
{
    // "type" names the record type in data, so the item's kind is "itemType".
    RegisterRecord<Item>("Item")
        .Field("itemType", &Item::type)
        .Field("itemID", &Item::itemID)
        .Field("idColor", &Item::idColor)
        .Field("image", &Item::image)
        .Field("itemIndex", &Item::itemIndex);

    // Derived types find their bases' fields and operations through Base.
    RegisterComponent<InteractObject>("InteractObject")
        .Field("itemData", &InteractObject::itemData)
        .Field("interactClip", &InteractObject::interactClip)
        .Field("amount", &InteractObject::amount)
        .Field("lifeTime", &InteractObject::lifeTime)
        .Field("interactTitle", &InteractObject::interactTitle)
        .Field("interactInfo", &InteractObject::interactInfo)
        .Field("interactImage", &InteractObject::interactImage)
        .Method("Interact", &InteractObject::Interact);
    // PickUpObject has two overloads, so a plain member pointer would be ambiguous; the lambda
    // selects the one without arguments. The call inside it is still virtual, so a subclass
    // override runs.
    RegisterComponent<ItemPickup>("ItemPickup")
        .Base<InteractObject>()
        .Field("pickEffect", &ItemPickup::pickEffect)
        .Field("destroyOnPick", &ItemPickup::destroyOnPick)
        .Method("PlayEffect", &ItemPickup::PlayEffect)
        .Method("PickUpObject", [](ItemPickup& self) { self.PickUpObject(); });
    // Naming ItemPickup is enough to reach itemData and the other InteractObject fields, because
    // ItemPickup names that base itself.
    RegisterComponent<InstructionObject>("InstructionObject")
        .Base<ItemPickup>()
        .Field("OnInstruction", &InstructionObject::OnInstruction)
        .Field("InstructionMsg", &InstructionObject::InstructionMsg)
        .Field("tutorialImg", &InstructionObject::tutorialImg);
}
