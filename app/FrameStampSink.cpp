/*
 * Puts itself in front of the current log sink, stamps each line and passes it on.
 */
#include "app/FrameStampSink.h"

#include <cinttypes>
#include <cstdio>

#include "engine/core/World.h"

// The old sink is read before SetSink replaces it; the other way round, next would point at this
// object and Write would call itself without end.
FrameStampSink::FrameStampSink() : next(Log::CurrentSink())
{
    Log::SetSink(this);
}

FrameStampSink::~FrameStampSink()
{
    if (Log::CurrentSink() == this)
        Log::SetSink(next);
}

void FrameStampSink::Write(LogLevel level, const char* text)
{
    // Lines written while the scene loads, before the first frame, read f=0.
    const World* world = World::CurrentOrNull();
    const uint64_t frame = world ? world->Time().frameCount : 0;
    const double time = world ? world->Time().time : 0.0;
    if (!next) {
        std::fprintf(stderr, "[f=%" PRIu64 " t=%.3f] %s: %s\n", frame, time, Log::LevelName(level), text);
        return;
    }
    // The level travels on as its own argument, so only the standard error branch prints its name.
    std::snprintf(line, sizeof line, "[f=%" PRIu64 " t=%.3f] %s", frame, time, text);
    next->Write(level, line);
}
