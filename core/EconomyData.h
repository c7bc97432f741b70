#pragma once
// Mirrors wallet entries into texts on screens that show money; each text is optional.

#include "engine/core/Component.h"
#include "engine/core/Object.h"

class Text;

class EconomyData : public Component
{
public:
    Handle<Text> cashText;    // wallet "balance"
    Handle<Text> brickText;   // wallet "brick"
    Handle<Text> scrapMetal;  // wallet "metal"

protected:
    void AfterUpdate(float dt) override;
};
