#pragma once
// The developer log: debug lines, warnings and errors, written to standard error
// with their level, or into a capture sink that tests read back.

#include <cstdint>
#include <string>
#include <vector>

class Object;

enum class LogLevel
{
    Debug,
    Warning,
    Error
};

class LogSink
{
public:
    virtual ~LogSink() = default;
    virtual void Write(LogLevel level, const char* text) = 0;
};

namespace Log
{
void Debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
// For faults that would repeat every frame. With an object, each object reports its
// first time with this format (a later object in a reused slot counts as a new one);
// without one, the format is reported once for the whole run.
void WarningOnce(const Object* who, const char* format, ...) __attribute__((format(printf, 2, 3)));
void WarningOnce(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same for faults of a resource that is no scene object (a clip, a mixer), keyed by its address.
void WarningOnceFor(const void* resource, const char* format, ...) __attribute__((format(printf, 2, 3)));
// True the first time `key` is seen, for lines that should appear once per case. The
// record is a fixed table: once it is full, new keys answer false (and one warning says so).
bool FirstTime(uint64_t key);
// Keys for FirstTime: mixes the parts into one well-spread value.
uint64_t OnceKey(uint64_t a, uint64_t b);
// Writes a fixed text as it stands (no formatting), for the game's fixed messages.
void Write(LogLevel level, const char* text);

// Lines below this level are dropped before formatting (the stderr sink only).
void SetMinLevel(LogLevel level);
void SetSink(LogSink* sink);  // nullptr restores standard error
LogSink* CurrentSink();
const char* LevelName(LogLevel level);
}  // namespace Log

// Collects every line while alive (and still passes nothing to standard error).
class LogCapture : public LogSink
{
public:
    struct Line
    {
        LogLevel level;
        std::string text;
    };

    LogCapture();
    ~LogCapture() override;
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void Write(LogLevel level, const char* text) override;

    // True when some line equals `text` exactly.
    bool Has(const std::string& text) const;
    bool HasAt(LogLevel level, const std::string& text) const;
    // True when some line contains `part`.
    bool Mentions(const std::string& part) const;
    int Count(const std::string& text) const;
    int CountAt(LogLevel level) const;
    const std::vector<Line>& Lines() const { return lines; }
    void Clear() { lines.clear(); }
    std::string Dump() const;  // all lines, for failure messages

private:
    std::vector<Line> lines;
    LogSink* previous = nullptr;
};
