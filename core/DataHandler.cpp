/*
 * Loads the player's progress when the holder comes alive, then serves as the shared live copy
 * that missions change. LogMission turns mission events into a line of text for LogScreen, and the
 * two end-of-mission events request an advert afterwards.
 */
#include "core/DataHandler.h"

#include <cstdint>
#include <cstdio>

#include "core/SaveLoadManager.h"
#include "engine/core/Engine.h"
#include "services/AddsCalling.h"
#include "services/Analytics.h"

DataHandler* DataHandler::Instance()
{
    return Singleton<DataHandler>::Instance();
}

void DataHandler::OnAlive()
{
    // A second holder leaves here, before it can touch the save file or the frame settings.
    if (!Singleton<DataHandler>::Claim(this)) {
        Destroy(Owner());
        return;
    }
    Owner().KeepAcrossScenes();
    Application::SetTargetFrameRate(60);
    Application::SetSleepTimeout(Application::SLEEP_NEVER);
    data = GameData();
    // A damaged save goes aside first, so the default is never written over it.
    std::optional<GameData> lastGood = SaveLoadManager::RecoverSave();
    SaveLoadManager::SaveDefualtData(data);
    // The sources are tried in order: the file, the recovered copy, then the defaults already in
    // data.
    if (std::optional<GameData> saved = SaveLoadManager::LoadData())
        data = std::move(*saved);
    else if (lastGood)
        data = std::move(*lastGood);
}

void DataHandler::IncreamentData(const std::string& key, int amount)
{
    if (int* value = data.playerData.playerDataDic.Find(key)) {
        // Saturates: a reward past the largest balance must not wrap it negative.
        const int64_t next = int64_t(*value) + int64_t(amount);
        *value = static_cast<int>(next > INT32_MAX ? INT32_MAX : next < INT32_MIN ? INT32_MIN : next);
    }
    Save();
}

void DataHandler::DecreamentData(const std::string& key, int amount)
{
    int* value = data.playerData.playerDataDic.Find(key);
    if (!value)
        return;
    // With 200 in the wallet, taking 500 gives -300 and stores 0; the upper clamp matters only for
    // a negative amount, which adds.
    const int64_t next = int64_t(*value) - int64_t(amount);
    *value = next <= 0 ? 0 : static_cast<int>(next > INT32_MAX ? INT32_MAX : next);
}

void DataHandler::Save()
{
    SaveLoadManager::SaveDate(data);
}

// Moving in a new graph invalidates pointers that Find gave into the old wallet.
void DataHandler::Load()
{
    if (std::optional<GameData> saved = SaveLoadManager::LoadData())
        data = std::move(*saved);
}

void DataHandler::ShowAd()
{
    AddsCalling::Show_Ads();
}

void DataHandler::ShowRewardedAd()
{
    AddsCalling::Show_Rewarded_Ads();
}

void DataHandler::LogScreen(std::string_view txt)
{
    if (Analytics* analytics = Analytics::Instance())
        analytics->LogScreen(txt);
    else
        Log::Debug("no analytics hook for the screen hit \"%.*s\"", int(txt.size()), txt.data());
}

void DataHandler::LogMission(const char* suffix)
{
    // The longest text, an 11-character index with "Completed", needs 28 bytes including its
    // terminator.
    char text[64];
    std::snprintf(text, sizeof text, "Level %d %s", selectedLevelIndex, suffix);
    LogScreen(text);
}

void DataHandler::LogStart()
{
    LogMission("Started");
}

void DataHandler::LogComplete()
{
    LogMission("Completed");
    ShowAd();
}

void DataHandler::LogFailed()
{
    LogMission("Failed");
    ShowAd();
}
