/*
 * Keeps the player's progress on disk as one save file and one backup copy. Saving encodes first,
 * then decodes the file already there to decide its fate: a good one is copied to the backup, an
 * unreadable one is moved aside, and only then is the new data written. Recovery uses the same
 * inspection on both files and may put the backup in the save's place, so it has to run before the
 * first load. No state is held between calls; the files are the only thing shared.
 */
#include "core/SaveLoadManager.h"

#include <filesystem>

#include "core/save/GameDataCodec.h"
#include "core/save/SaveFileIO.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace
{

enum class FileState
{
    Missing,
    Good,        // holds a GameData
    Unreadable,  // cannot be opened or read, or holds no GameData we can decode
};

// What is at a save path, with its bytes and graph when good.
struct SaveFile
{
    FileState state = FileState::Missing;
    std::vector<std::uint8_t> bytes;
    DecodeResult decoded;
    std::string reason;  // why it is unreadable
};

SaveFile Inspect(const std::string& path)
{
    SaveFile file;
    ReadFileResult read = ReadFile(path);
    if (read.status == ReadStatus::Missing)
        return file;
    // Set before the checks below so that each early return already carries the right state; only
    // a full decode turns it into Good.
    file.state = FileState::Unreadable;
    if (!read.Ok()) {
        file.reason = std::move(read.error);
        return file;
    }
    file.decoded = DecodeGameData(read.bytes);
    if (!file.decoded.Ok()) {
        switch (file.decoded.status) {
        case DecodeStatus::NotGameData: file.reason = "not a save: "; break;
        case DecodeStatus::Unsupported: file.reason = "unsupported: "; break;
        default: file.reason = "damaged: "; break;
        }
        file.reason += file.decoded.error;
        return file;
    }
    file.state = FileState::Good;
    // The raw bytes are kept so a backup is an exact copy rather than a re-encoding.
    file.bytes = std::move(read.bytes);
    return file;
}

// Keeps an unreadable save under a name of its own; false when it stays in the way.
bool SetAside(const SaveFile& file)
{
    std::string error;
    const std::filesystem::path aside = MoveAside(SaveLoadManager::FilePath(), error);
    if (aside.empty()) {
        Log::Error("the save file cannot be read (%s) nor moved aside (%s); it is not written over",
                   file.reason.c_str(), error.c_str());
        return false;
    }
    Log::Warning("the save file cannot be read (%s); it is kept as '%s'", file.reason.c_str(),
                 aside.filename().c_str());
    // The move worked, yet a message can still come back with it; it is logged and does not fail
    // the call.
    if (!error.empty())
        Log::Warning("%s", error.c_str());
    return true;
}

}  // namespace

std::string SaveLoadManager::FilePath()
{
    return Paths::PersistentDataPath() + "/" + fileName;
}

std::string SaveLoadManager::BackupFilePath()
{
    return Paths::PersistentDataPath() + "/" + backupFileName;
}

bool SaveLoadManager::SaveDate(const GameData& data)
{
    // Encoding comes before any file is touched, so a failure here leaves the save and its backup
    // as they were.
    const std::vector<std::uint8_t> bytes = EncodeGameData(data);
    if (bytes.empty()) {
        Log::Error("the save file was not written: the progress cannot be encoded");
        return false;
    }
    std::string error;
    const SaveFile current = Inspect(FilePath());
    switch (current.state) {
    case FileState::Missing: break;
    case FileState::Good:
        // A failed copy costs only the fallback; the save itself still goes ahead.
        if (!WriteFileAtomically(BackupFilePath(), current.bytes, error))
            Log::Warning("the last good copy of the save was not kept: %s", error.c_str());
        break;
    case FileState::Unreadable:
        if (!SetAside(current))
            return false;
        break;
    }
    if (!WriteFileAtomically(FilePath(), bytes, error)) {
        Log::Error("the save file could not be written: %s", error.c_str());
        return false;
    }
    Log::Debug("saved '%s' (%zu bytes)", fileName, bytes.size());
    return true;
}

bool SaveLoadManager::SaveDefualtData(const GameData& data)
{
    std::error_code ec;
    // An unreadable save counts as existing and is left alone. If the check itself fails, exists
    // gives false and SaveDate runs, which inspects the file on its own before writing.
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
        // Notes tell of arrays shorter or longer than ours and of null entries; the graph is still
        // usable.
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

std::optional<GameData> SaveLoadManager::RecoverSave()
{
    const SaveFile save = Inspect(FilePath());
    if (save.state == FileState::Good)
        return std::nullopt;
    // SetAside runs only for an unreadable save, so this is true only when such a file could not
    // be moved; a missing save gives false and the copy may be written.
    const bool inTheWay = save.state == FileState::Unreadable && !SetAside(save);
    SaveFile backup = Inspect(BackupFilePath());
    if (backup.state != FileState::Good) {
        // A missing save with no good copy is what a first start looks like, so only an unreadable
        // save is warned about.
        if (save.state == FileState::Unreadable)
            Log::Warning("there is no good copy of the save (%s); the progress starts afresh",
                         backup.state == FileState::Missing ? "none kept" : backup.reason.c_str());
        return std::nullopt;
    }
    std::string error;
    if (inTheWay)
        Log::Warning("the last good copy of the save is loaded; it cannot take the save file's place");
    else if (!WriteFileAtomically(FilePath(), backup.bytes, error))
        Log::Error("the last good copy of the save is loaded but could not be put in its place: %s", error.c_str());
    else
        Log::Warning("the save file %s; the last good copy '%s' is loaded in its place",
                     save.state == FileState::Missing ? "is missing" : "was set aside", backupFileName);
    // The graph is returned even when the copy could not be written to the save path.
    return std::move(backup.decoded.data);
}
