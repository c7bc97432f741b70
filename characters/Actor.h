#pragma once
// A character's team, display name and kill count. Team 1 is the player's side, 0 the
// enemies; characters never target, and bullets never damage, their own team.

#include <string>

#include "engine/core/Component.h"

class Actor : public Component
{
public:
    int actorID = 0;
    std::string actorName;
    int kills = 0;

    // Called on the shooter by the bullet that killed someone: counts it and tells the
    // character's own components ("OnKill").
    void KillUpdate();

protected:
    void OnFirstFrame() override;
};
