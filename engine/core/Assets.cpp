/*
 * Finds the assets folder, turns plain names into file paths and loads templates and records from
 * JSON into two caches keyed by name. Both loaders take the same path: look in the cache, check
 * the name, read the file, check its shape, then store the result. Failures are not stored, so a
 * corrected file loads on the next request. The caches own what they hold, and ClearCache ends the
 * life of every template handed out.
 */
#include "engine/core/Assets.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/core/JsonFile.h"

#ifndef STREETPAINT_DEFAULT_ASSETS
// A build may define its own fallback; this one is relative to the working directory.
#define STREETPAINT_DEFAULT_ASSETS "assets"
#endif

namespace
{
// Empty until it is set or first asked for.
std::string root;

bool IsDirectory(const std::string& path)
{
    struct stat st
    {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ExecutableDir()
{
    char buffer[PATH_MAX];
    // readlink adds no terminating zero, so the path is built from the returned length. Where the
    // link cannot be read, the working directory stands in.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return ".";
    std::string path(buffer, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string FindRoot()
{
    // Taken as given, without looking for a scenes folder; a variable set to nothing counts as
    // unset.
    if (const char* env = std::getenv("STREETPAINT_ASSETS"); env && *env)
        return env;
    const std::string exe = ExecutableDir();
    // The scenes subfolder is the proof that a candidate is the right one. For a program in
    // /opt/game/bin the second try is /opt/game/bin/../assets.
    for (const char* rel : {"/assets", "/../assets", "/../share/streetpaint/assets"})
        if (IsDirectory(exe + rel + "/scenes"))
            return exe + rel;
    return STREETPAINT_DEFAULT_ASSETS;
}

std::unordered_map<std::string, std::unique_ptr<Template>> templates;
struct RecordEntry
{
    // The record is held as void, so this key is what makes the cast back in Resources::Load
    // correct.
    TypeKey type;
    std::shared_ptr<void> record;
};
std::unordered_map<std::string, RecordEntry> records;
}  // namespace

namespace Assets
{
void SetRoot(std::string dir)
{
    // The caches are keyed by name, not by folder: what was loaded before the change is still
    // returned until ClearCache. An empty string makes the next Root call search again.
    root = std::move(dir);
}

const std::string& Root()
{
    if (root.empty())
        root = FindRoot();
    return root;
}

bool ValidName(std::string_view name)
{
    if (name.empty() || name.size() > 128 || name.front() == '.' || name.front() == ' ')
        return false;
    for (char c : name) {
        // A slash is not in this set, so a name cannot point outside its folder.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == ' ' || c == '.';
        if (!ok)
            return false;
    }
    // "a.b" passes, "a..b" does not.
    return name.find("..") == std::string_view::npos;
}

std::string ScenePath(std::string_view name)
{
    return Root() + "/scenes/" + std::string(name) + ".json";
}

std::string ResourcePath(std::string_view name)
{
    return Root() + "/resources/" + std::string(name) + ".json";
}

bool IsRegularFile(const std::string& path)
{
    struct stat st
    {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ReadTextFile(const std::string& path, std::string& out, std::string& error, size_t maxBytes)
{
    struct stat st
    {};
    if (stat(path.c_str(), &st) != 0) {
        error = path + ": no such file";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = path + ": not a regular file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": could not be opened";
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // A failed tellg gives -1, which must be caught before the cast to an unsigned size.
    if (size < 0 || static_cast<size_t>(size) > maxBytes) {
        error = path + ": too large to be a data file";
        return false;
    }
    in.seekg(0);
    out.assign(static_cast<size_t>(size), '\0');
    in.read(out.data(), size);
    // A file that shrank after it was measured gives a short read, which sets the fail state. An
    // empty file passes and yields empty text.
    if (!in) {
        error = path + ": could not be read";
        return false;
    }
    return true;
}

bool ParseJson(std::string_view text, const std::string& label, Json& out, std::string& error, int maxDepth)
{
    return JsonFile::Parse(text, label, out, error, maxDepth);
}

bool ReadJsonFile(const std::string& path, Json& out, std::string& error, int maxDepth)
{
    return JsonFile::Read(path, out, error, maxDepth);
}
}  // namespace Assets

const Template* TemplateRef::Get() const
{
    return name.empty() ? nullptr : Resources::LoadTemplate(name);
}

bool FieldTraits<TemplateRef>::Read(const Json& v, TemplateRef& out, LoadContext& ctx)
{
    // Null is a valid "no template". A bad value is reported and leaves `out` as it was. Whether
    // the file exists shows only when Get loads it.
    if (v.is_null()) {
        out.name.clear();
        return true;
    }
    if (!v.is_string() || !Assets::ValidName(v.get<std::string>())) {
        ctx.Problem(LogLevel::Warning, "expected a template name, got %s", JsonFile::Preview(v).c_str());
        return false;
    }
    out.name = v.get<std::string>();
    return true;
}

Json FieldTraits<TemplateRef>::Write(const TemplateRef& value, SaveContext&)
{
    return value.name.empty() ? Json(nullptr) : Json(value.name);
}

namespace Resources
{
const Template* LoadTemplate(std::string_view name)
{
    const std::string key(name);
    // Looking here before the name check is fine, since only checked names get stored.
    if (auto it = templates.find(key); it != templates.end())
        return it->second.get();
    if (!Assets::ValidName(name)) {
        Log::Error("template name '%s' is not a plain name", key.c_str());
        return nullptr;
    }
    Json doc;
    std::string error;
    if (!Assets::ReadJsonFile(Assets::ResourcePath(name), doc, error)) {
        Log::Error("cannot load template '%s': %s", key.c_str(), error.c_str());
        return nullptr;
    }
    // contains comes first because operator[] on a non-const Json would add the missing key.
    if (!doc.is_object() || !doc.contains("object") || !doc["object"].is_object()) {
        Log::Error("cannot load template '%s': a template file holds one \"object\"", key.c_str());
        return nullptr;
    }
    auto t = std::make_unique<Template>();
    t->name = key;
    t->file = "resources/" + key + ".json";
    // Moves the object tree out of the document instead of copying it, as doc is not used again.
    t->root = std::move(doc["object"]);
    const Template* raw = t.get();
    templates.emplace(key, std::move(t));
    return raw;
}

std::shared_ptr<void> LoadRecordRaw(std::string_view name, const TypeInfo& type)
{
    const std::string key(name);
    // The first load settles the type: asking for the same name as another type returns null
    // without a log line.
    if (auto it = records.find(key); it != records.end())
        return it->second.type == type.key ? it->second.record : nullptr;
    if (!Assets::ValidName(name)) {
        Log::Error("resource name '%s' is not a plain name", key.c_str());
        return nullptr;
    }
    Json doc;
    std::string error;
    if (!Assets::ReadJsonFile(Assets::ResourcePath(name), doc, error)) {
        Log::Error("cannot load resource '%s': %s", key.c_str(), error.c_str());
        return nullptr;
    }
    if (!doc.is_object() || !doc.contains("record") || !doc["record"].is_object()) {
        Log::Error("cannot load resource '%s': a resource file holds one \"record\"", key.c_str());
        return nullptr;
    }
    const Json& body = doc["record"];
    // The "type" entry may be left out; when present it must be a string equal to the requested
    // type's name.
    if (const auto t = body.find("type"); t != body.end() && (!t->is_string() || t->get<std::string>() != type.name)) {
        Log::Error("resource '%s' is a %s, not a %s", key.c_str(), JsonFile::Preview(*t).c_str(), type.name.c_str());
        return nullptr;
    }
    if (!type.createRecord) {
        Log::Error("resource '%s': type %s cannot be made from data", key.c_str(), type.name.c_str());
        return nullptr;
    }
    std::shared_ptr<void> record = type.createRecord();
    LoadContext ctx("resources/" + key + ".json");
    ReadRecordFields(type, record.get(), body, ctx);
    ctx.RunFixups();
    // Stored only after the fields are read and the fixups have run, so a later call never finds a
    // half-filled record.
    records[key] = {type.key, record};
    return record;
}

void ClearCache()
{
    // Template pointers from LoadTemplate dangle after this. A record lives on only while someone
    // holds its shared_ptr; the raw pointer from Load does not keep it.
    templates.clear();
    records.clear();
}
}  // namespace Resources
