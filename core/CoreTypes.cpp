/*
 * Ties string names to member pointers, so that the components' fields and methods are registered
 * under those names. One call does it all: the runtime resource types go first, then each
 * component gets a single chained registration. A member left out of its chain, such as the wallet
 * operations of DataHandler, gets no name here.
 */
#include "core/CoreTypes.h"

#include "characters/CharacterMotor.h"
#include "core/DataHandler.h"
#include "core/EconomyData.h"
#include "core/GameManager.h"
#include "core/MenuPlaceholder.h"
#include "core/RuntimeResources.h"
#include "core/SoundManager.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/TypeRegistry.h"
#include "engine/tween/CutScene.h"
#include "engine/ui/Text.h"

void RegisterCoreTypes()
{
    RegisterRuntimeResourcesTypes();
    // The three selection indices are listed but the data member is not; OnAlive and Load fill
    // that from the save.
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
    // A text handle may stay unset, because Show returns on a null text before it looks at the
    // wallet.
    RegisterComponent<EconomyData>("EconomyData")
        .Field("cashText", &EconomyData::cashText)
        .Field("brickText", &EconomyData::brickText)
        .Field("scrapMetal", &EconomyData::scrapMetal);
    // Some listed fields are working state: OnFirstFrame overwrites timer with levelTime and
    // clears criticalTime, and StartMatch rebuilds both character lists, so values set earlier are
    // lost. The name "StartMatch" must stay equal to the message id that GameManager.cpp uses for
    // its delayed start. Update already calls HandleTime, so an extra call during the countdown
    // takes deltaTime off twice in that frame. CalculateReward pays again when called again,
    // whereas MissionComplete and MissionFailed return once gameover is set.
    RegisterComponent<GameManager>("GameManager")
        .Field("timeLine", &GameManager::timeLine)
        .Field("mainMenuScenName", &GameManager::mainMenuScenName)
        .Field("OnLevelStart", &GameManager::OnLevelStart)
        .Field("OnLevelComplete", &GameManager::OnLevelComplete)
        .Field("OnLevelFailed", &GameManager::OnLevelFailed)
        .Field("mainPlayer", &GameManager::mainPlayer)
        .Field("gameover", &GameManager::gameover)
        .Field("onTimer", &GameManager::onTimer)
        .Field("levelTime", &GameManager::levelTime)
        .Field("pause", &GameManager::pause)
        .Field("AICharacters", &GameManager::AICharacters)
        .Field("enemyCharacters", &GameManager::enemyCharacters)
        .Field("timer", &GameManager::timer)
        .Field("criticalTime", &GameManager::criticalTime)
        .Method("StartMatch", &GameManager::StartMatch)
        .Method("GetAllCharacters", &GameManager::GetAllCharacters)
        .Method("CharacterActive", &GameManager::CharacterActive)
        .Method("HandleTime", &GameManager::HandleTime)
        .Method("StartTimer", &GameManager::StartTimer)
        .Method("StopTimer", &GameManager::StopTimer)
        .Method("MissionComplete", &GameManager::MissionComplete)
        .Method("MissionFailed", &GameManager::MissionFailed)
        .Method("UpdateLevel", &GameManager::UpdateLevel)
        .Method("CalculateReward", &GameManager::CalculateReward)
        .Method("Pause", &GameManager::Pause)
        .Method("RestartLevel", &GameManager::RestartLevel)
        .Method("NextLevel", &GameManager::NextLevel)
        .Method("MainMenu", &GameManager::MainMenu);
    RegisterComponent<MenuPlaceholder>("MenuPlaceholder")
        .Field("fallbackScene", &MenuPlaceholder::fallbackScene)
        .Method("BackToLevel", &MenuPlaceholder::BackToLevel);
    // While the countdown runs, GameManager::HandleTime blends to lowTimeSnapShot on every frame,
    // and it logs a warning when that field is unset.
    RegisterComponent<SoundManager>("SoundManager")
        .Field("transitionSpeed", &SoundManager::transitionSpeed)
        .Field("filterMixer", &SoundManager::filterMixer)
        .Field("normalSnapShot", &SoundManager::normalSnapShot)
        .Field("lowTimeSnapShot", &SoundManager::lowTimeSnapShot)
        .Field("endGameSnapShot", &SoundManager::endGameSnapShot)
        .Field("weights", &SoundManager::weights)
        .Field("gameOverAudio", &SoundManager::gameOverAudio)
        .Field("winSounds", &SoundManager::winSounds)
        .Field("failedSounds", &SoundManager::failedSounds)
        .Method("PlayWinSounds", &SoundManager::PlayWinSounds)
        .Method("PlayFailedSounds", &SoundManager::PlayFailedSounds)
        .Method("TransitionSnapShot", &SoundManager::TransitionSnapShot);
}
