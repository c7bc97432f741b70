#include "engine/core/Log.h"

#include <cstdarg>
#include <cstdio>

namespace
{
LogSink* sink = nullptr;
LogLevel minLevel = LogLevel::Debug;

// Formats without touching the heap: one fixed buffer, the log is main-thread only.
void Emit(LogLevel level, const char* format, va_list args)
{
    if (!sink && level < minLevel)
        return;
    static char buffer[2048];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    Log::Write(level, buffer);
}
} // namespace

namespace Log
{
const char* LevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "?";
}

void Write(LogLevel level, const char* text)
{
    if (sink) {
        sink->Write(level, text);
        return;
    }
    if (level < minLevel)
        return;
    std::fprintf(stderr, "[%s] %s\n", LevelName(level), text);
}

void Debug(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Emit(LogLevel::Debug, format, args);
    va_end(args);
}

void Warning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Emit(LogLevel::Warning, format, args);
    va_end(args);
}

void Error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Emit(LogLevel::Error, format, args);
    va_end(args);
}

void WarningOnce(const char* format, ...)
{
    static const char* seen[256];
    static int seenCount = 0;
    for (int i = 0; i < seenCount; ++i)
        if (seen[i] == format)
            return;
    if (seenCount < 256)
        seen[seenCount++] = format;
    va_list args;
    va_start(args, format);
    Emit(LogLevel::Warning, format, args);
    va_end(args);
}

void SetMinLevel(LogLevel level) { minLevel = level; }
void SetSink(LogSink* s) { sink = s; }
LogSink* CurrentSink() { return sink; }
} // namespace Log

LogCapture::LogCapture() : previous(Log::CurrentSink())
{
    Log::SetSink(this);
}

LogCapture::~LogCapture()
{
    Log::SetSink(previous);
}

void LogCapture::Write(LogLevel level, const char* text)
{
    lines.push_back({level, text});
}

bool LogCapture::Has(const std::string& text) const
{
    return Count(text) > 0;
}

bool LogCapture::HasAt(LogLevel level, const std::string& text) const
{
    for (const Line& l : lines)
        if (l.level == level && l.text == text)
            return true;
    return false;
}

bool LogCapture::Mentions(const std::string& part) const
{
    for (const Line& l : lines)
        if (l.text.find(part) != std::string::npos)
            return true;
    return false;
}

int LogCapture::Count(const std::string& text) const
{
    int n = 0;
    for (const Line& l : lines)
        n += l.text == text;
    return n;
}

int LogCapture::CountAt(LogLevel level) const
{
    int n = 0;
    for (const Line& l : lines)
        n += l.level == level;
    return n;
}

std::string LogCapture::Dump() const
{
    std::string out;
    for (const Line& l : lines) {
        out += '[';
        out += Log::LevelName(l.level);
        out += "] ";
        out += l.text;
        out += '\n';
    }
    return out;
}
