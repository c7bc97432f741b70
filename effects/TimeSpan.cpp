/*
 * Converts time spans between seconds, text and JSON, with a signed count of ticks as the common
 * form. The text is an optional minus, optional days and a point, then hours, minutes, seconds and
 * a fraction of up to seven digits. Format writes that form and Parse reads it, also accepting
 * text without seconds. The JSON functions build on these two and take a plain number as seconds.
 */
#include "effects/TimeSpan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/JsonFile.h"
#include "engine/core/Serialization.h"

namespace
{
// The largest whole millisecond count that can be multiplied into ticks without overflowing.
constexpr int64_t MAX_MILLISECONDS = INT64_MAX / TimeSpan::TICKS_PER_MILLISECOND;

// Digits at `at`, at most `maxDigits` of them; false when there are none.
bool ReadNumber(std::string_view text, size_t& at, int maxDigits, int64_t& out)
{
    const size_t start = at;
    out = 0;
    // Stopping at maxDigits leaves extra digits unread for the caller to trip over: in "12:345"
    // the minutes are 34 and the 5 makes Parse fail.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && int(at - start) < maxDigits)
        out = out * 10 + (text[at++] - '0');
    return at > start;
}
}  // namespace

TimeSpan TimeSpan::FromSeconds(double seconds)
{
    // Rounds to the nearest millisecond, with the half following the sign because the cast cuts
    // towards zero: 1.2346 s gives 1235 ms and -1.2346 s gives -1235.
    const double ms = seconds * 1000.0 + (seconds >= 0.0 ? 0.5 : -0.5);
    // Infinite, undefined and oversized input becomes a zero span; casting such a value to an
    // integer would be undefined.
    if (!std::isfinite(ms) || std::fabs(ms) >= static_cast<double>(MAX_MILLISECONDS))
        return {};
    return {static_cast<int64_t>(ms) * TICKS_PER_MILLISECOND};
}

size_t TimeSpan::Format(char* out, size_t size) const
{
    if (size == 0)
        return 0;
    // The magnitude's parts; the most negative count has no positive twin, so it is
    // taken apart through an unsigned value.
    const uint64_t magnitude = ticks < 0 ? 0 - static_cast<uint64_t>(ticks) : static_cast<uint64_t>(ticks);
    const uint64_t days = magnitude / TICKS_PER_DAY;
    const uint64_t inDay = magnitude % TICKS_PER_DAY;
    const unsigned h = unsigned(inDay / (TICKS_PER_SECOND * 3600));
    const unsigned m = unsigned(inDay / (TICKS_PER_SECOND * 60) % 60);
    const unsigned s = unsigned(inDay / TICKS_PER_SECOND % 60);
    const unsigned fraction = unsigned(inDay % TICKS_PER_SECOND);
    char text[48];
    int n = 0;
    if (ticks < 0)
        text[n++] = '-';
    if (days > 0)
        n += std::snprintf(text + n, sizeof text - n, "%llu.", static_cast<unsigned long long>(days));
    n += std::snprintf(text + n, sizeof text - n, "%02u:%02u:%02u", h, m, s);
    if (fraction > 0)
        n += std::snprintf(text + n, sizeof text - n, ".%07u", fraction);
    // A short buffer cuts the text but still gets its terminator: 6 bytes hold "12:30" of
    // "12:30:00", and 5 is returned.
    const size_t length = std::min(static_cast<size_t>(n), size - 1);
    std::copy(text, text + length, out);
    out[length] = '\0';
    return length;
}

bool TimeSpan::Parse(std::string_view text, TimeSpan& out)
{
    size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        ++at;
    int64_t first = 0, days = 0, hours = 0, minutes = 0, seconds = 0, fraction = 0;
    if (!ReadNumber(text, at, 8, first))
        return false;
    // The first number is days only if a point follows: "1.02:03:04" is 1 day and 2 hours, "12:30"
    // is 12 hours.
    if (at < text.size() && text[at] == '.') {
        days = first;
        ++at;
        if (!ReadNumber(text, at, 2, hours))
            return false;
    } else {
        hours = first;
    }
    if (at >= text.size() || text[at] != ':' || !ReadNumber(text, ++at, 2, minutes))
        return false;
    if (at < text.size() && text[at] == ':') {
        if (!ReadNumber(text, ++at, 2, seconds))
            return false;
        if (at < text.size() && text[at] == '.') {
            const size_t start = ++at;
            if (!ReadNumber(text, at, 7, fraction))
                return false;
            // Fills the fraction up to seven places so that it counts ticks: ".25" reads as 25 and
            // becomes 2500000.
            for (size_t digits = at - start; digits < 7; ++digits)
                fraction *= 10;
        }
    }
    if (at != text.size() || hours > 23 || minutes > 59 || seconds > 59 || days > 10675199)
        return false;
    const int64_t ticks = ((days * 24 + hours) * 3600 + minutes * 60 + seconds) * TICKS_PER_SECOND + fraction;
    // The sign covers the whole span, so "-1.02:00:00" is minus 26 hours. Only here is out
    // written, so failed text leaves it alone.
    out.ticks = negative ? -ticks : ticks;
    return true;
}

bool FieldTraits<TimeSpan>::Read(const Json& v, TimeSpan& out, LoadContext& ctx)
{
    if (v.is_number()) {
        const double seconds = v.get<double>();
        // Tested before FromSeconds, which would turn an oversized number into zero without a
        // report.
        if (std::fabs(seconds) * 1000.0 < static_cast<double>(MAX_MILLISECONDS)) {
            out = TimeSpan::FromSeconds(seconds);
            return true;
        }
    } else if (v.is_string() && TimeSpan::Parse(v.get<std::string>(), out)) {
        return true;
    }
    ctx.Problem(LogLevel::Warning, "expected a time like \"12:30:00\" or a number of seconds, got %s; default kept",
                JsonFile::Preview(v).c_str());
    return false;
}

Json FieldTraits<TimeSpan>::Write(const TimeSpan& value, SaveContext&)
{
    // The longest text takes 26 characters: a sign, eight digits of days, a point, eight for the
    // clock and eight for the fraction.
    char text[48];
    value.Format(text, sizeof text);
    return text;
}
