#pragma once
// Mirrors wallet entries into texts on screens that show money; each text is optional.

#include "engine/core/Component.h"

class Text;

class EconomyData : public Component
{
public:
    Text* cashText = nullptr;    // wallet "balance"
    Text* brickText = nullptr;   // wallet "brick"
    Text* scrapMetal = nullptr;  // wallet "metal"

protected:
    void AfterUpdate(float dt) override;
};
