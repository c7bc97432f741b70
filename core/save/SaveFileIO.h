#pragma once

// Whole-file reads for the save file and setting a damaged one aside; writes go through
// WriteFileAtomically.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "core/save/Nrbf.h"
#include "engine/core/FileIO.h"

inline constexpr std::size_t MAX_SAVE_FILE_BYTES = nrbf::MAX_STREAM_BYTES;

enum class ReadStatus
{
    Ok,
    Missing,  // no file at the path
    Failed,   // not readable, not a regular file, or larger than the cap
};

// The bytes of a whole file, or why they could not be read.
struct ReadFileResult
{
    ReadStatus status = ReadStatus::Failed;
    std::vector<std::uint8_t> bytes;
    std::string error;  // one line, when not Ok

    bool Ok() const { return status == ReadStatus::Ok; }
};

// Reads a whole regular file of at most `maxBytes` bytes.
ReadFileResult ReadFile(const std::filesystem::path& path, std::size_t maxBytes = MAX_SAVE_FILE_BYTES);

inline constexpr int MAX_DAMAGED_COPIES = 999;

// Renames `path` to "<path>.damaged-N" with the first N from 1 (up to MAX_DAMAGED_COPIES)
// whose name is free, never over an earlier one, and makes the rename durable. Returns the
// new path, or an empty one with a one-line reason when the file stays where it is. A moved
// file whose folder could not be flushed comes back with its new path and the reason in `error`.
std::filesystem::path MoveAside(const std::filesystem::path& path, std::string& error);
