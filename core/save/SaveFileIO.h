#pragma once

// Whole-file reads and crash-safe whole-file writes for the save file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "core/save/Nrbf.h"

inline constexpr std::size_t MAX_SAVE_FILE_BYTES = nrbf::MAX_STREAM_BYTES;

// The points an atomic write passes; a hook may stop it at one of them to play a crash there.
enum class WriteStage
{
    TempOpened,    // the temporary file exists, empty
    TempWritten,   // all bytes written, not yet flushed to disk
    TempSynced,    // flushed and fsynced, not yet renamed
    Renamed,       // renamed over the target, directory not yet fsynced
};

// Returns false to stop the write at `stage` the way a crash would: nothing is cleaned up.
using WriteStageHook = bool (*)(WriteStage stage);

// The sibling temporary file a write to `target` goes through.
std::filesystem::path AtomicWriteTempPath(const std::filesystem::path& target);

// Writes `bytes` to the temporary file next to `path`, flushes and fsyncs it, renames it over
// `path` and fsyncs the folder, so an interrupted save leaves the previous file whole.
// On failure returns false with a one-line reason; the previous file is untouched.
bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         std::string& error, WriteStageHook hook = nullptr);

enum class ReadStatus
{
    Ok,
    Missing,   // no file at the path
    Failed,    // not readable, not a regular file, or larger than the cap
};

// The bytes of a whole file, or why they could not be read.
struct ReadFileResult
{
    ReadStatus status = ReadStatus::Failed;
    std::vector<std::uint8_t> bytes;
    std::string error;   // one line, when not Ok

    bool Ok() const { return status == ReadStatus::Ok; }
};

// Reads a whole regular file of at most `maxBytes` bytes.
ReadFileResult ReadFile(const std::filesystem::path& path, std::size_t maxBytes = MAX_SAVE_FILE_BYTES);
