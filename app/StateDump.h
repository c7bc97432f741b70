#pragma once
// What a check from outside reads of a running game at one frame: every object of the
// world, the application's service state, the data handler's live save record and the
// services' request log. The program writes one of these per dump frame.

#include <cstdio>
#include <string>

#include "engine/core/TypeRegistry.h"

class World;

// The world's own dump with the sections "application", "gameData" (null without a data
// handler), "services", and what shapes the frame's look and sound: "render" (settings and
// the shared materials in use), "audio" (listener, mixers, the sounds started since the
// previous dump) and "physics". Each call starts the next dump's list of sounds afresh.
Json StateDump(const World& world);

// A JSON Lines file: one compact document per line, appended and flushed as each is
// written, so a run that stops early keeps the frames it reached.
class DumpFile
{
public:
    DumpFile() = default;
    ~DumpFile();
    DumpFile(const DumpFile&) = delete;
    DumpFile& operator=(const DumpFile&) = delete;

    // Starts the file empty; false when it cannot be created.
    bool Open(const std::string& path);
    bool Append(const Json& document);
    bool IsOpen() const { return file != nullptr; }

private:
    std::FILE* file = nullptr;
};
