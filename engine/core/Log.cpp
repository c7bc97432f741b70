/*
 * Formats log lines and sends them to the installed sink, or to standard error when there is none.
 * The printf-style functions go through Emit, which fills one shared buffer and passes it to
 * Log::Write, the single point where the destination is chosen. The once-only variants first ask
 * FirstTime, which records hashed keys in a fixed table for the whole run. LogCapture installs
 * itself as the sink while it lives and restores the one before it, so captures must end in the
 * reverse order of their creation.
 */
#include "engine/core/Log.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "engine/core/Object.h"

namespace
{
// Not owned: whoever installs a sink must keep it alive until another one, or null, replaces it.
LogSink* sink = nullptr;
LogLevel minLevel = LogLevel::Debug;

// Formats without touching the heap: one fixed buffer, the log is main-thread only.
void Emit(LogLevel level, const char* format, va_list args)
{
    // The level filter applies to standard error; a sink gets lines of all levels.
    if (!sink && level < minLevel)
        return;
    static char buffer[2048];
    // Longer lines are cut to 2047 characters plus the terminator.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    Log::Write(level, buffer);
}

// Open addressing over a fixed array: no allocation however many faults turn up.
// Kept under three quarters full so probes stay short.
constexpr size_t ONCE_CAPACITY = 8192;
// 6144 entries. Staying below capacity also guarantees a free entry, without which the probe loop
// in FirstTime would not end for an unknown key.
constexpr size_t ONCE_LIMIT = ONCE_CAPACITY / 4 * 3;
uint64_t onceKeys[ONCE_CAPACITY];
size_t onceCount = 0;

// Each step can be undone (a shifted xor, a multiplication by an odd number), so different inputs
// give different outputs. Zero stays zero.
uint64_t Mix(uint64_t x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ull;
    x ^= x >> 33;
    return x;
}

// Uses the address of the format, not its text, so callers should pass string literals; a reused
// buffer would make different messages look the same.
uint64_t FormatKey(const char* format)
{
    return Mix(reinterpret_cast<uintptr_t>(format));
}
}  // namespace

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

// The level is tested here as well as in Emit, since callers may come here directly with fixed
// text.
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

// Mixing b on its own first makes the order of the parts matter. The added constant keeps b = 0
// from mixing to 0 and dropping out.
uint64_t OnceKey(uint64_t a, uint64_t b)
{
    return Mix(a ^ Mix(b + 0x9e3779b97f4a7c15ull));
}

// Linear probing: entries are not removed, so the first free one proves that the key is new.
bool FirstTime(uint64_t key)
{
    if (key == 0)
        key = 1;  // 0 marks a free entry
    size_t i = key % ONCE_CAPACITY;
    for (; onceKeys[i] != 0; i = (i + 1) % ONCE_CAPACITY)
        if (onceKeys[i] == key)
            return false;
    if (onceCount >= ONCE_LIMIT) {
        static bool told = false;
        if (!told) {
            told = true;
            // Goes to Write directly, because WarningOnce would come back into this full table and
            // stay silent.
            Write(LogLevel::Warning, "log: too many different repeating faults; further ones are not reported");
        }
        return false;
    }
    onceKeys[i] = key;
    ++onceCount;
    return true;
}

void WarningOnce(const Object* who, const char* format, ...)
{
    // Slot and generation sit in separate halves: slot 3, generation 2 gives 0x300000002. Null
    // gives 0, the key of the overload without an object.
    const uint64_t object = who ? (uint64_t(who->Slot()) << 32 | who->Generation()) : 0;
    if (!FirstTime(OnceKey(FormatKey(format), object)))
        return;
    va_list args;
    va_start(args, format);
    Emit(LogLevel::Warning, format, args);
    va_end(args);
}

void WarningOnce(const char* format, ...)
{
    if (!FirstTime(OnceKey(FormatKey(format), 0)))
        return;
    va_list args;
    va_start(args, format);
    Emit(LogLevel::Warning, format, args);
    va_end(args);
}

void WarningOnceFor(const void* resource, const char* format, ...)
{
    // The low bit keeps this part from being 0, so even a null resource has a key apart from the
    // plain WarningOnce of the same format.
    if (!FirstTime(OnceKey(FormatKey(format), Mix(reinterpret_cast<uintptr_t>(resource)) | 1)))
        return;
    va_list args;
    va_start(args, format);
    Emit(LogLevel::Warning, format, args);
    va_end(args);
}

void SetMinLevel(LogLevel level)
{
    minLevel = level;
}
void SetSink(LogSink* s)
{
    sink = s;
}
LogSink* CurrentSink()
{
    return sink;
}
}  // namespace Log

// The current sink is remembered before SetSink replaces it; it gets no lines while this capture
// is active.
LogCapture::LogCapture() : previous(Log::CurrentSink())
{
    Log::SetSink(this);
}

LogCapture::~LogCapture()
{
    Log::SetSink(previous);
}

// Stores a copy of the text, which matters because Emit reuses its buffer for the next line.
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
