#pragma once
// Crash-safe whole-file writes, shared by the save file, the settings and the navigation
// cache. Kept free of the rest of the engine so the save codec can link it alone.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

// The points an atomic write passes; a hook may stop it at one of them to play a crash there.
enum class WriteStage
{
    TempOpened,   // the temporary file exists, empty
    TempWritten,  // all bytes written, not yet flushed to disk
    TempSynced,   // flushed and fsynced, not yet renamed
    Renamed,      // renamed over the target, directory not yet fsynced
};

// Returns false to stop the write at `stage` the way a crash would: nothing is cleaned up.
using WriteStageHook = bool (*)(WriteStage stage);

// A file descriptor, closed on every path out of a function.
class FileHandle
{
public:
    explicit FileHandle(int fd) : fd(fd) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { Close(); }

    int Get() const { return fd; }
    bool Valid() const { return fd >= 0; }
    int Close();  // the result of close(2); 0 when already closed

private:
    int fd;
};

// "<what> '<path>': <the system's reason>", the one-line reason the file helpers give.
std::string FileErrorText(const char* what, const std::filesystem::path& path, int err);

// Flushes the entry list of the folder holding `file`, so a rename there survives a crash.
bool SyncFolderOf(const std::filesystem::path& file, std::string& error);

// The sibling temporary file a write to `target` goes through.
std::filesystem::path AtomicWriteTempPath(const std::filesystem::path& target);

// Writes `bytes` to the temporary file next to `path`, flushes and fsyncs it, renames it over
// `path` and fsyncs the folder, so an interrupted write leaves the previous file whole.
// On failure returns false with a one-line reason naming the file; the previous file is untouched.
bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string& error,
                         WriteStageHook hook = nullptr);
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error,
                         WriteStageHook hook = nullptr);
