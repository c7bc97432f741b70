#pragma once
// The one way data files are read as JSON: parse failures of every kind come back as
// "file:line:column: message", documents nested past a bound are refused before the
// recursive parts of the library see them, and typed reads never throw.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace JsonFile
{
// Deep enough for any hand-written file; a scene's object tree gets more room.
constexpr int MAX_DEPTH = 128;
constexpr int MAX_SCENE_DEPTH = 512;

// `label` names the text in the error (the file it came from).
bool Parse(std::string_view text, const std::string& label, nlohmann::json& out, std::string& error,
           int maxDepth = MAX_DEPTH);
// Regular files only: a FIFO or a device would block or never end.
bool Read(const std::string& path, nlohmann::json& out, std::string& error, int maxDepth = MAX_DEPTH);

// A value as JSON text for a log line, cut to about `maxChars` characters.
std::string Preview(const nlohmann::json& value, size_t maxChars = 60);

// Reads `object[key]` into `out` when it holds the right type; a missing key leaves `out`
// alone silently, and any other type (null too) is a warning "file: where: key: expected
// ..., got ...; the default stays". True when `out` was set.
bool Get(const nlohmann::json& object, const char* key, int& out, std::string_view file, std::string_view where);
bool Get(const nlohmann::json& object, const char* key, float& out, std::string_view file, std::string_view where);
bool Get(const nlohmann::json& object, const char* key, bool& out, std::string_view file, std::string_view where);
bool Get(const nlohmann::json& object, const char* key, std::string& out, std::string_view file,
         std::string_view where);
}  // namespace JsonFile
