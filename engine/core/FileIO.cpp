/*
 * Replaces a file through a temporary sibling, using POSIX descriptors directly. The order carries
 * the guarantee: the bytes are synced before the rename, so the target name never points to
 * unsynced data, and the folder is synced after it. Failures come back as false with a text in
 * error, built before any cleanup can change errno. A hook can end the sequence after each stage
 * and leaves the disk as it is at that point.
 */
#include "engine/core/FileIO.h"

#include <cerrno>
#include <cstring>
#include <exception>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Repeats because write may take only part of the bytes: of 10 bytes the first call may take 6,
// and the next starts at offset 6 with 4 left. An empty span succeeds without a call.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes, int& err)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A signal came before anything was written, so the same range is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A return of 0 sets no errno, so EIO is reported in its place.
            err = n < 0 ? errno : EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

const char* StageName(WriteStage stage)
{
    switch (stage) {
    case WriteStage::TempOpened: return "temporary file opened";
    case WriteStage::TempWritten: return "temporary file written";
    case WriteStage::TempSynced: return "temporary file synced";
    case WriteStage::Renamed: return "renamed";
    }
    return "unknown stage";
}

// True means the caller must return false at once, without cleanup. A null hook lets the write go
// on.
bool Stop(WriteStageHook hook, WriteStage stage, std::string& error)
{
    if (!hook || hook(stage))
        return false;
    error = std::string("write stopped after: ") + StageName(stage);
    return true;
}
}  // namespace

int FileHandle::Close()
{
    int result = 0;
    if (fd >= 0)
        result = ::close(fd);
    // Cleared even when close fails: the number may already belong to another file, and the
    // destructor must not close it again.
    fd = -1;
    return result;
}

std::string FileErrorText(const char* what, const std::filesystem::path& path, int err)
{
    return std::string(what) + " '" + path.string() + "': " + std::strerror(err);
}

bool SyncFolderOf(const std::filesystem::path& file, std::string& error)
{
    std::filesystem::path folder = file.parent_path();
    // A bare name such as "save.dat" has no parent path; its folder is the current one.
    if (folder.empty())
        folder = ".";
    FileHandle dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.Valid() || ::fsync(dir.Get()) != 0) {
        error = FileErrorText("cannot flush the folder", folder, errno);
        return false;
    }
    return true;
}

std::filesystem::path AtomicWriteTempPath(const std::filesystem::path& target)
{
    // Appended to the full name, "save.dat" to "save.dat.tmp", so both lie in one folder and
    // rename need not cross file systems. The name is fixed, so two writes to one target must not
    // overlap.
    std::filesystem::path temp = target;
    temp += ".tmp";
    return temp;
}

bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string& error,
                         WriteStageHook hook)
{
    // Path building can only fail on memory; that is reported like any other failure.
    try {
        const std::filesystem::path temp = AtomicWriteTempPath(path);
        // A fixed temporary name: a leftover from an interrupted write is simply truncated and reused.
        FileHandle file(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
        if (!file.Valid()) {
            error = FileErrorText("cannot create", temp, errno);
            return false;
        }
        if (Stop(hook, WriteStage::TempOpened, error))
            return false;
        // Takes the error number by value, as Close and unlink may overwrite errno. The later
        // destructor finds the handle already closed.
        auto abandon = [&](const char* what, int err) {
            error = FileErrorText(what, temp, err);
            file.Close();
            ::unlink(temp.c_str());
            return false;
        };
        int err = 0;
        if (!WriteAll(file.Get(), bytes, err))
            return abandon("cannot write", err);
        if (Stop(hook, WriteStage::TempWritten, error))
            return false;
        if (::fsync(file.Get()) != 0)
            return abandon("cannot flush", errno);
        // Some file systems report a failed write only at close, so this result is checked while
        // the old file is still in place.
        if (file.Close() != 0)
            return abandon("cannot close", errno);
        if (Stop(hook, WriteStage::TempSynced, error))
            return false;
        if (::rename(temp.c_str(), path.c_str()) != 0) {
            // Saved before unlink, which may set errno itself.
            err = errno;
            ::unlink(temp.c_str());
            error = FileErrorText("cannot rename the temporary file over", path, err);
            return false;
        }
        if (Stop(hook, WriteStage::Renamed, error))
            return false;
        // The rename is only durable once the folder's entry list is on disk too.
        return SyncFolderOf(path, error);
    } catch (const std::exception& e) {
        error = std::string("cannot write '") + path.string() + "': " + e.what();
        return false;
    }
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error,
                         WriteStageHook hook)
{
    // A view of the same memory, not a copy.
    const std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return WriteFileAtomically(path, raw, error, hook);
}
