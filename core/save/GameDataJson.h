#pragma once

// A readable dump of a decoded save stream, for the save tool.

#include <string>

#include "core/save/Nrbf.h"

// Writes the whole graph as indented JSON: {"root": ...}. Each object is spelled out where it
// is first met ({"$id", "$class", "$library", "members"} or {"$id", "$array", "items"});
// later uses read {"$ref": id}. Strings are plain JSON strings. Objects nested too deep to
// spell out in place are listed under "deeper". False with a reason if it cannot be built.
bool GraphToJson(const nrbf::Graph& graph, std::string& json, std::string& error);
