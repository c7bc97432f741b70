#pragma once
// The mission controller of a level scene. For now it holds the scene's characters (all
// of them, and the enemies among them) and the pause flag that the HUD reads; the
// mission's flow (countdown, completion, failure, reward) grows here.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

class CharacterMotor;

class GameManager : public Component
{
public:
    static constexpr const char* NO_MANAGER = "There Is No Game Manager In The Scene";

    bool pause = false;
    std::vector<Handle<CharacterMotor>> AICharacters;     // every character, whatever its team
    std::vector<Handle<CharacterMotor>> enemyCharacters;  // team 0 among them

    // The registered controller, else the scene's; none (with its fixed error line, once
    // per scene) without one.
    static GameManager* Instance();

    // Rebuilds both lists from the characters on active objects of the loaded scenes.
    void GetAllCharacters();
    // The player's side may act at once; enemies stand still until something wakes them.
    void CharacterActive();

protected:
    void OnAlive() override;
    void OnDestroyed() override;

private:
    std::vector<CharacterMotor*> found;  // the scene search's reused buffer
};
