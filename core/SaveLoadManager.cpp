#include "core/SaveLoadManager.h"

#include <filesystem>

#include "core/save/GameDataCodec.h"
#include "core/save/SaveFileIO.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

std::string SaveLoadManager::FilePath()
{
    return Paths::PersistentDataPath() + "/" + fileName;
}

bool SaveLoadManager::SaveDate(const GameData& data)
{
    const std::vector<std::uint8_t> bytes = EncodeGameData(data);
    std::string error;
    if (!WriteFileAtomically(FilePath(), bytes, error)) {
        Log::Error("the save file could not be written: %s", error.c_str());
        return false;
    }
    return true;
}

bool SaveLoadManager::SaveDefualtData(const GameData& data)
{
    std::error_code ec;
    if (std::filesystem::exists(FilePath(), ec))
        return true;
    return SaveDate(data);
}

std::optional<GameData> SaveLoadManager::LoadData()
{
    const ReadFileResult file = ReadFile(FilePath());
    if (file.status == ReadStatus::Missing) {
        Log::Write(LogLevel::Error, "No Data File Saved");
        return std::nullopt;
    }
    if (!file.Ok()) {
        Log::Error("the save file could not be read: %s", file.error.c_str());
        return std::nullopt;
    }
    DecodeResult result = DecodeGameData(file.bytes);
    switch (result.status) {
    case DecodeStatus::Ok:
        for (const std::string& note : result.notes)
            Log::Warning("save file: %s", note.c_str());
        return std::move(result.data);
    case DecodeStatus::NotGameData: return std::nullopt;
    case DecodeStatus::Damaged:
    case DecodeStatus::Unsupported:
        Log::Error("the save file is damaged and was not loaded: %s", result.error.c_str());
        return std::nullopt;
    }
    return std::nullopt;
}
