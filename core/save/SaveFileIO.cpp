/*
 * Reads a whole file into memory under a size cap, and renames a damaged file to a free numbered
 * name beside it. ReadFile opens, inspects and reads through one descriptor and hands over bytes
 * only after the end of the file was reached within the cap. MoveAside tries numbers in turn and
 * relies on RenameNoReplace reporting EEXIST for a taken name. Standard exceptions are turned into
 * error texts in both.
 */
#include "core/save/SaveFileIO.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

std::string Quoted(const std::filesystem::path& path)
{
    std::string text(1, '\'');
    text += path.string();
    text += '\'';
    return text;
}

// Renames without ever replacing `to`; false with errno set (EEXIST when `to` is taken).
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // These two codes mean the flag or the call is not supported; other errors, EEXIST among them,
    // go to the caller as they are.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: look first. Nothing else renames in the data folder.
    struct stat info
    {};
    // lstat does not follow links, so even a link that points nowhere counts as a taken name.
    if (::lstat(to.c_str(), &info) == 0) {
        // Set by hand so that MoveAside sees the same code as from renameat2 and tries the next
        // number.
        errno = EEXIST;
        return false;
    }
    if (errno != ENOENT)
        return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

std::filesystem::path MoveAside(const std::filesystem::path& path, std::string& error)
{
    try {
        for (int n = 1; n <= MAX_DAMAGED_COPIES; ++n) {
            std::filesystem::path aside = path;
            aside += ".damaged-" + std::to_string(n);
            if (!RenameNoReplace(path, aside)) {
                // Only a taken name leads on to the next number: with copies 1 and 2 present, the
                // file becomes number 3. Other errors would not go away with a new name.
                if (errno == EEXIST)
                    continue;
                error = FileErrorText("cannot move aside", path, errno);
                return {};
            }
            // Renamed all the same if this fails; only a crash in the next moments could undo it.
            SyncFolderOf(path, error);
            return aside;
        }
        error = "cannot move aside " + Quoted(path) + ": " + std::to_string(MAX_DAMAGED_COPIES) +
                " damaged copies are already kept";
        return {};
    } catch (const std::exception& e) {
        error = std::string("cannot move aside ") + Quoted(path) + ": " + e.what();
        return {};
    }
}

ReadFileResult ReadFile(const std::filesystem::path& path, std::size_t maxBytes)
{
    ReadFileResult result;
    try {
        FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (!file.Valid()) {
            // Saved at once, because later calls may change errno.
            const int err = errno;
            result.status = err == ENOENT ? ReadStatus::Missing : ReadStatus::Failed;
            result.error = FileErrorText("cannot open", path, err);
            return result;
        }
        struct stat info
        {};
        // Asks the open descriptor, not the path, so the answer is about the very file that is
        // read below.
        if (::fstat(file.Get(), &info) != 0) {
            result.error = FileErrorText("cannot inspect", path, errno);
            return result;
        }
        if (!S_ISREG(info.st_mode)) {
            result.error = Quoted(path) + " is not a regular file";
            return result;
        }
        if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
            result.error = Quoted(path) + " is larger than the " + std::to_string(maxBytes) + " byte limit";
            return result;
        }
        // Read up to one byte past the cap rather than trusting the size: the file may grow.
        std::vector<std::uint8_t> bytes(std::min<std::size_t>(static_cast<std::size_t>(info.st_size), maxBytes) + 1);
        std::size_t done = 0;
        for (;;) {
            // A full buffer means the file may have more. With a cap of 1000 and a size of 600 the
            // buffer starts at 601 and grows to 1001; filling that proves the file is over the
            // cap.
            if (done == bytes.size()) {
                if (done > maxBytes)
                    break;
                bytes.resize(std::min(bytes.size() * 2, maxBytes + 1));
            }
            const ssize_t n = ::read(file.Get(), bytes.data() + done, bytes.size() - done);
            // A signal interrupted the read before data arrived; try again.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                result.error = FileErrorText("cannot read", path, errno);
                return result;
            }
            if (n == 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        if (done > maxBytes) {
            result.error = Quoted(path) + " is larger than the " + std::to_string(maxBytes) + " byte limit";
            return result;
        }
        // Cuts off the unused tail, at least the one spare byte.
        bytes.resize(done);
        result.bytes = std::move(bytes);
        result.status = ReadStatus::Ok;
        return result;
    } catch (const std::exception& e) {
        result.status = ReadStatus::Failed;
        result.error = std::string("cannot read the save: ") + e.what();
        return result;
    }
}
