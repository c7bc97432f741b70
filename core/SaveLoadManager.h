#pragma once
// The only code that touches the save file "RaceGameData" in the data folder: writes
// the progress graph whole, writes the default graph on first start, reads it back.

#include <optional>
#include <string>

#include "core/GameData.h"

class SaveLoadManager
{
public:
    static constexpr const char* fileName = "RaceGameData";

    static std::string FilePath();
    // Writes the whole graph (through a temporary file renamed over the old one, so a
    // crash mid-save keeps the previous progress). False, logged, when it could not.
    static bool SaveDate(const GameData& data);
    // Writes `data` only when no save file exists yet.
    static bool SaveDefualtData(const GameData& data);
    // The saved graph; none when there is no file ("No Data File Saved"), when the file's
    // root is not a GameData, or when the file is damaged (the reason is logged).
    static std::optional<GameData> LoadData();

    SaveLoadManager() = delete;
};
