/*
 * Creates a uniquely named directory on construction, lets Write fill it with text files, and
 * deletes the whole tree on destruction.
 */
#pragma once
// A fresh folder under the system's temporary directory, removed with the fixture.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class TempDir
{
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "streetpaint-test-XXXXXX").string();
        // mkdtemp fills in the X's of `pattern` in place; on failure `path` stays empty, which
        // makes the destructor skip the removal.
        path = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
    std::string Write(const std::string& relative, const std::string& text) const
    {
        const std::filesystem::path file = std::filesystem::path(path) / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
        return file.string();
    }
    std::string path;
};
