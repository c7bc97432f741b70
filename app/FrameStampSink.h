#pragma once
// Prefixes each log line with the current world's frame and game time, as
// "[f=120 t=2.000] warning: text", so a line can be tied to the frame (and the dump)
// that wrote it. Installed for its lifetime; lines go on to the sink it replaced, or to
// standard error when there was none.

#include "engine/core/Log.h"

class FrameStampSink : public LogSink
{
public:
    FrameStampSink();
    ~FrameStampSink() override;
    FrameStampSink(const FrameStampSink&) = delete;
    FrameStampSink& operator=(const FrameStampSink&) = delete;

    void Write(LogLevel level, const char* text) override;

private:
    LogSink* next = nullptr;
    char line[2304];  // the log's longest line and the stamp; reused for every line
};
