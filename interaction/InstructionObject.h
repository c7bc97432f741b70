#pragma once
// An instruction point: walking into it shows its message (and picture) on the HUD's
// instruction panel, every time the player enters, whatever its item kind.

#include <string>

#include "engine/core/EventList.h"
#include "interaction/ItemPickup.h"

class InstructionObject : public ItemPickup
{
public:
    EventList OnInstruction;  // raised each time the player enters
    std::string InstructionMsg;
    Texture* tutorialImg = nullptr;  // optional picture shown with the message

protected:
    void OnTriggerEnter(Collider& other) override;
};
