#pragma once
// Stored key-value settings (int, float, string), kept in "settings.json" in the
// data folder. Changes are written when the frame ends or on Save().

#include <string>
#include <string_view>

namespace Settings
{
int GetInt(std::string_view key, int fallback = 0);
float GetFloat(std::string_view key, float fallback = 0.0f);
std::string GetString(std::string_view key, std::string_view fallback = "");
void SetInt(std::string_view key, int value);
void SetFloat(std::string_view key, float value);
void SetString(std::string_view key, std::string_view value);
bool HasKey(std::string_view key);
void DeleteKey(std::string_view key);
void DeleteAll();
// Writes pending changes now (atomically); the frame loop calls it when something changed.
void Save();
bool Dirty();
// Forgets what was read, so the next access reads the file of the current data folder.
void Reload();
}  // namespace Settings
