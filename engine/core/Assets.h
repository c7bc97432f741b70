#pragma once
// Data files: scenes under assets/scenes/, templates and records ("resources")
// under assets/resources/, loaded by name and cached.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/JsonFile.h"
#include "engine/core/Serialization.h"

namespace Assets
{
// The assets folder: --assets, else $STREETPAINT_ASSETS, else beside the program, else the source tree's.
void SetRoot(std::string dir);
const std::string& Root();
// Names are plain words (letters, digits, space, '_', '-', '.'), never paths.
bool ValidName(std::string_view name);
std::string ScenePath(std::string_view name);
std::string ResourcePath(std::string_view name);
// Reads and parses a JSON file (see JsonFile.h); on failure `error` names the file and the line and column.
bool ReadJsonFile(const std::string& path, Json& out, std::string& error, int maxDepth = JsonFile::MAX_DEPTH);
bool ParseJson(std::string_view text, const std::string& label, Json& out, std::string& error,
               int maxDepth = JsonFile::MAX_DEPTH);
bool ReadTextFile(const std::string& path, std::string& out, std::string& error, size_t maxBytes = 64u << 20);
// True for a plain file. Opening a FIFO blocks until a writer comes and a device may never
// end, so every data file is checked with this before it is opened.
bool IsRegularFile(const std::string& path);
}  // namespace Assets

// A template object ("prefab"): the data of one object tree, copied by World::Instantiate.
struct Template
{
    std::string name;
    std::string file;
    Json root;
};

// A template named in data; loaded when first used.
struct TemplateRef
{
    std::string name;
    const Template* Get() const;
    explicit operator bool() const { return !name.empty(); }
};

template <>
struct FieldTraits<TemplateRef>
{
    static bool Read(const Json& v, TemplateRef& out, LoadContext& ctx);
    static Json Write(const TemplateRef& value, SaveContext& ctx);
};

namespace Resources
{
// Cached; a missing or broken file logs why and yields nullptr (the next call tries again).
const Template* LoadTemplate(std::string_view name);
// A record resource of type T ({"record": {"type": "...", fields}}), loaded once and cached.
std::shared_ptr<void> LoadRecordRaw(std::string_view name, const TypeInfo& type);
template <class T>
T* Load(std::string_view name)
{
    return static_cast<T*>(LoadRecordRaw(name, TypeOf<T>()).get());
}
void ClearCache();
}  // namespace Resources
