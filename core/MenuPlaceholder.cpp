/*
 * Sends the player from the menu scene back to a level by trying scene names in order and stopping
 * at the first one that loads.
 */
#include "core/MenuPlaceholder.h"

#include "core/DataHandler.h"
#include "core/GameManager.h"
#include "core/RuntimeResources.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

void MenuPlaceholder::BackToLevel()
{
    World& world = GetWorld();
    if (const std::string& left = GameManager::LastLevelScene(); !left.empty() && world.LoadScene(left).loaded)
        return;
    const DataHandler* data = DataHandler::Instance();
    const RuntimeResources* table = data ? RuntimeResources::Instance() : nullptr;
    // A null table, a null row and a scene that fails to load all fall through to fallbackScene.
    if (const Levels* row = table ? table->Level(data->selectedLevelIndex) : nullptr)
        if (world.LoadScene(row->sceneName).loaded)
            return;
    if (!fallbackScene.empty() && world.LoadScene(fallbackScene).loaded)
        return;
    Log::Error("MenuPlaceholder on '%s': no level scene to go back to", Owner().Name().c_str());
}
