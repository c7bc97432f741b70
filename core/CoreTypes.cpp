#include "core/CoreTypes.h"

#include "characters/CharacterMotor.h"
#include "core/DataHandler.h"
#include "core/EconomyData.h"
#include "core/GameManager.h"
#include "core/RuntimeResources.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Text.h"

void RegisterCoreTypes()
{
    RegisterRuntimeResourcesTypes();
    RegisterComponent<DataHandler>("DataHandler")
        .Order(-1000)  // before the menus and missions that read progress
        .Field("selectedCharacterIndex", &DataHandler::selectedCharacterIndex)
        .Field("selectedWeaponIndex", &DataHandler::selectedWeaponIndex)
        .Field("selectedLevelIndex", &DataHandler::selectedLevelIndex)
        .Method("Save", &DataHandler::Save)
        .Method("Load", &DataHandler::Load)
        .Method("ShowAd", &DataHandler::ShowAd)
        .Method("ShowRewardedAd", &DataHandler::ShowRewardedAd)
        .Method("LogScreen", &DataHandler::LogScreen)
        .Method("LogStart", &DataHandler::LogStart)
        .Method("LogComplete", &DataHandler::LogComplete)
        .Method("LogFailed", &DataHandler::LogFailed);
    RegisterComponent<EconomyData>("EconomyData")
        .Field("cashText", &EconomyData::cashText)
        .Field("brickText", &EconomyData::brickText)
        .Field("scrapMetal", &EconomyData::scrapMetal);
    RegisterComponent<GameManager>("GameManager")
        .Field("pause", &GameManager::pause)
        .Field("AICharacters", &GameManager::AICharacters)
        .Field("enemyCharacters", &GameManager::enemyCharacters)
        .Method("GetAllCharacters", &GameManager::GetAllCharacters)
        .Method("CharacterActive", &GameManager::CharacterActive);
}
