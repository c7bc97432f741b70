/*
 * Keeps the settings as one JSON object in memory, read from disk on first access. Getters return
 * their fallback when a key is missing or holds another kind of value. Setters and deletions
 * change only the memory copy and mark it dirty; Save writes the whole object back, while Reload
 * discards unsaved changes.
 */
#include "engine/core/Settings.h"

#include <nlohmann/json.hpp>

#include "engine/core/Assets.h"
#include "engine/core/FileIO.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace
{
using Json = nlohmann::json;

Json values = Json::object();
bool loaded = false;
bool dirty = false;

std::string FilePath()
{
    return Paths::PersistentDataPath() + "/settings.json";
}

void EnsureLoaded()
{
    if (loaded)
        return;
    // Set before reading, so a missing or damaged file is tried once and not again on each access;
    // the settings then start out empty.
    loaded = true;
    values = Json::object();
    std::string text, error;
    if (!Assets::ReadTextFile(FilePath(), text, error, 1u << 20))
        return;  // no settings yet
    Json parsed;
    if (!Assets::ParseJson(text, FilePath(), parsed, error) || !parsed.is_object()) {
        Log::Warning("settings file is damaged and is ignored (%s)", error.empty() ? "not an object" : error.c_str());
        return;
    }
    values = std::move(parsed);
}

const Json* Find(std::string_view key)
{
    EnsureLoaded();
    auto it = values.find(std::string(key));
    return it == values.end() ? nullptr : &*it;
}

void Put(std::string_view key, Json value)
{
    EnsureLoaded();
    values[std::string(key)] = std::move(value);
    dirty = true;
}
}  // namespace

namespace Settings
{
int GetInt(std::string_view key, int fallback)
{
    const Json* v = Find(key);
    return v && v->is_number_integer() ? v->get<int>() : fallback;
}

float GetFloat(std::string_view key, float fallback)
{
    const Json* v = Find(key);
    // Whole numbers pass too, so a value stored with SetInt can be read here; GetInt refuses one
    // with a fraction.
    return v && v->is_number() ? v->get<float>() : fallback;
}

std::string GetString(std::string_view key, std::string_view fallback)
{
    const Json* v = Find(key);
    return v && v->is_string() ? v->get<std::string>() : std::string(fallback);
}

void SetInt(std::string_view key, int value)
{
    Put(key, value);
}
void SetFloat(std::string_view key, float value)
{
    Put(key, value);
}
void SetString(std::string_view key, std::string_view value)
{
    Put(key, std::string(value));
}

bool HasKey(std::string_view key)
{
    return Find(key) != nullptr;
}

void DeleteKey(std::string_view key)
{
    EnsureLoaded();
    if (values.erase(std::string(key)) > 0)
        dirty = true;
}

void DeleteAll()
{
    // Loading first matters: otherwise the next access would read the file and bring the deleted
    // values back.
    EnsureLoaded();
    values = Json::object();
    dirty = true;
}

bool Dirty()
{
    return dirty;
}

void Save()
{
    if (!dirty)
        return;
    // Cleared before the write, so a failed one is logged once and not repeated until another
    // change sets the flag.
    dirty = false;
    const std::string path = FilePath();
    std::string error;
    if (!WriteFileAtomically(path, values.dump(2), error))
        Log::Error("settings could not be written to '%s' (%s)", path.c_str(), error.c_str());
}

void Reload()
{
    loaded = false;
    dirty = false;
    values = Json::object();
}
}  // namespace Settings
