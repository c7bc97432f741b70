#pragma once
// The only code that touches the save file "RaceGameData" in the data folder: writes
// the progress graph whole, writes the default graph on first start, reads it back. Each
// save keeps the file it replaces as the last good copy "RaceGameData.bak"; a save file the
// game cannot read is moved aside as "RaceGameData.damaged-N", never written over.

#include <optional>
#include <string>

#include "core/GameData.h"

class SaveLoadManager
{
public:
    static constexpr const char* fileName = "RaceGameData";
    static constexpr const char* backupFileName = "RaceGameData.bak";

    static std::string FilePath();
    static std::string BackupFilePath();
    // Writes the whole graph (through a temporary file renamed over the old one, so a
    // crash mid-save keeps the previous progress). The file it replaces becomes the last
    // good copy; a file in its place that cannot be read is moved aside first, and when
    // even that fails nothing is written. False, logged, when it could not write.
    static bool SaveDate(const GameData& data);
    // Writes `data` only when no save file exists yet.
    static bool SaveDefualtData(const GameData& data);
    // The saved graph; none when there is no file ("No Data File Saved"), when the file's
    // root is not a GameData, or when the file is damaged (the reason is logged).
    static std::optional<GameData> LoadData();
    // Once at start-up, before the first load: a save file that cannot be read or decoded is
    // moved aside and the last good copy is put in its place (so too when the save file is
    // missing but a good copy is there), with a warning. Returns the last good copy's graph
    // when it stands in for the save; none when the save is fine or there is no good copy.
    static std::optional<GameData> RecoverSave();

    SaveLoadManager() = delete;
};
