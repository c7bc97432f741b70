/*
 * Keeps one data folder path for the whole process and creates the folder on disk. The path is
 * chosen on the first request unless it was set before, so set it early to avoid creating the
 * default folder.
 */
#include "engine/core/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "engine/core/Log.h"

namespace
{
std::string dataPath;

std::string DefaultDataPath()
{
    // A variable that is set but empty counts as unset and falls through to the next choice.
    if (const char* env = std::getenv("STREETPAINT_DATA_DIR"); env && *env)
        return env;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/streetpaint";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/streetpaint";
    return "streetpaint-data";
}
}  // namespace

namespace Paths
{
const std::string& PersistentDataPath()
{
    if (dataPath.empty()) {
        dataPath = DefaultDataPath();
        EnsureDirectory(dataPath);
    }
    return dataPath;
}

void SetPersistentDataPath(std::string dir)
{
    // The size check keeps the root "/" from being stripped to nothing.
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    dataPath = std::move(dir);
    EnsureDirectory(dataPath);
}

bool EnsureDirectory(const std::string& dir)
{
    if (dir.empty())
        return false;
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        // Searching from pos + 1 skips a leading slash: "/a/b" tries "/a", then the whole path
        // once find returns npos.
        pos = dir.find('/', pos + 1);
        partial = dir.substr(0, pos);
        if (partial.empty())
            continue;
        if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
            Log::Error("cannot create folder '%s': %s", partial.c_str(), std::strerror(errno));
            return false;
        }
    }
    struct stat st
    {};
    // EEXIST also occurs when a plain file has the name, so confirm that the result is a folder.
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace Paths
