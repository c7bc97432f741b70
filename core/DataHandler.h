#pragma once
// The progress holder: lives for the whole run (it survives every scene load), keeps
// the live GameData, the level, character and gun chosen for the next mission, the
// wallet operations, and is the mission flow's door to adverts and analytics.

#include <string>
#include <string_view>

#include "core/GameData.h"
#include "engine/core/Component.h"

class DataHandler : public Component
{
public:
    GameData data;
    int selectedCharacterIndex = 0;  // 0..5
    int selectedWeaponIndex = 0;     // 0..4
    int selectedLevelIndex = 0;      // 0..9

    static DataHandler* Instance();

    int SelectedCharacterIndex() const { return selectedCharacterIndex; }
    int SelectedWeaponIndex() const { return selectedWeaponIndex; }
    int SelectedLevelIndex() const { return selectedLevelIndex; }
    void SetSelectedCharacterIndex(int index) { selectedCharacterIndex = index; }
    void SetSelectedWeaponIndex(int index) { selectedWeaponIndex = index; }
    void SetSelectedLevelIndex(int index) { selectedLevelIndex = index; }

    // Adds to a wallet entry (when the wallet has the key), saturating at the 32-bit limits,
    // and always saves.
    void IncreamentData(const std::string& key, int amount);
    // Takes from a wallet entry, never below 0; does not save.
    void DecreamentData(const std::string& key, int amount);
    void Save();
    // Replaces `data` with the saved graph; keeps it when the file yields none.
    void Load();

    void ShowAd();
    void ShowRewardedAd();
    void LogScreen(std::string_view txt);
    void LogStart();
    void LogComplete();
    void LogFailed();

protected:
    void OnAlive() override;

private:
    void LogMission(const char* suffix);
};
