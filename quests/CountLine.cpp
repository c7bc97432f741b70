#include "quests/CountLine.h"

#include <charconv>
#include <cstdint>

namespace QuestSystem
{
namespace
{
void AppendInt(std::string& out, long long value, int minDigits = 1)
{
    char buffer[24];
    std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value < 0 ? -value : value);
    const int digits = int(r.ptr - buffer);
    if (value < 0)
        out.push_back('-');
    for (int i = digits; i < minDigits; ++i)
        out.push_back('0');
    out.append(buffer, size_t(digits));
}

// Whole seconds towards zero, kept inside a sane range for any float (NaN gives 0).
long long WholeSeconds(float t)
{
    if (!(t == t))
        return 0;
    if (t > 9.2e18f)
        return INT64_MAX / 2;
    if (t < -9.2e18f)
        return -(INT64_MAX / 2);
    return static_cast<long long>(t);
}

void AppendClock(std::string& out, float t)
{
    const long long seconds = WholeSeconds(t);
    // Integer division and modulo truncate towards zero, so a negative time reads -mm:-ss.
    AppendInt(out, seconds / 60, 2);
    out.push_back(':');
    AppendInt(out, seconds % 60, 2);
}
}  // namespace

void WriteCountLine(std::string& out, const std::string& name, bool showCount, int current, int target)
{
    out.assign(name);
    if (!showCount)
        return;
    out.append(" <size=30><color=red>");
    AppendInt(out, current);
    out.push_back('/');
    AppendInt(out, target);
    out.append("</color></size>");
}

void WriteTimeLine(std::string& out, const std::string& name, float elapsed, float required)
{
    out.assign(name);
    out.push_back(' ');
    AppendClock(out, elapsed);
    out.push_back('/');
    AppendClock(out, required);
}
}  // namespace QuestSystem
