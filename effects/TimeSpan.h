#pragma once
// A length of time in ticks of 100 ns, as clocks show it: days, hours, minutes, seconds.
// Scene data and the dump write it as its text form ("12:30:00", "1.02:00:00.5").

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/TypeRegistry.h"

struct TimeSpan
{
    static constexpr int64_t TICKS_PER_MILLISECOND = 10000;
    static constexpr int64_t TICKS_PER_SECOND = 10000000;
    static constexpr int64_t TICKS_PER_DAY = TICKS_PER_SECOND * 86400;

    int64_t ticks = 0;

    // Rounded to the nearest millisecond; a value that is no number, or is beyond about
    // 29000 years, gives zero.
    static TimeSpan FromSeconds(double seconds);

    int Days() const { return static_cast<int>(ticks / TICKS_PER_DAY); }
    int Hours() const { return static_cast<int>(ticks / (TICKS_PER_SECOND * 3600) % 24); }
    int Minutes() const { return static_cast<int>(ticks / (TICKS_PER_SECOND * 60) % 60); }
    int Seconds() const { return static_cast<int>(ticks / TICKS_PER_SECOND % 60); }
    double TotalSeconds() const { return static_cast<double>(ticks) / TICKS_PER_SECOND; }

    // The standard text form, "[-][d.]hh:mm:ss[.fffffff]", into `out` (always ended by a
    // zero when size > 0); returns the length written.
    size_t Format(char* out, size_t size) const;
    // Reads that form back, also without seconds ("hh:mm"); false for anything else.
    static bool Parse(std::string_view text, TimeSpan& out);

    bool operator==(const TimeSpan& o) const { return ticks == o.ticks; }
};

// Scene data: the text form, or a number of seconds.
template <>
struct FieldTraits<TimeSpan>
{
    static bool Read(const Json& v, TimeSpan& out, LoadContext& ctx);
    static Json Write(const TimeSpan& value, SaveContext& ctx);
};
