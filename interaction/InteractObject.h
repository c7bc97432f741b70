#pragma once
// The base of the interactables placed in a level: the item the object stands for, the
// sound of picking it, and the texts and picture of the interaction.

#include <string>

#include "engine/core/Component.h"
#include "interaction/IInteractable.h"
#include "interaction/Item.h"

class AudioClip;

class InteractObject : public Component, public IInteractable
{
public:
    Item itemData;
    AudioClip* interactClip = nullptr;  // played where the object is picked
    int amount = 0;                     // what a consumable pick adds to the stored value
    float lifeTime = 20.0f;             // seconds an item pickup lives after its first frame
    std::string interactTitle;
    std::string interactInfo;
    Texture* interactImage = nullptr;

    const std::string& InteractTitle() const override { return interactTitle; }
    void SetInteractTitle(std::string value) override { interactTitle = std::move(value); }
    const std::string& InteractInfo() const override { return interactInfo; }
    void SetInteractInfo(std::string value) override { interactInfo = std::move(value); }
    Texture* InteractImage() const override { return interactImage; }
    void SetInteractImage(Texture* value) override { interactImage = value; }
    void Interact() override {}
};
