#include "fuzz/KnownFaults.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

namespace
{
constexpr int DEEP = 400;
constexpr double HUGE_NUMBER = 1e15;

struct Skips
{
    bool overflow = false, deep = false, huge = false;
};

const Skips& Configured()
{
    static const Skips skips = [] {
        Skips s;
        if (const char* env = std::getenv("STREETPAINT_FUZZ_SKIP")) {
            s.overflow = std::strstr(env, "overflow") != nullptr;
            s.deep = std::strstr(env, "deep") != nullptr;
            s.huge = std::strstr(env, "huge") != nullptr;
        }
        return s;
    }();
    return skips;
}

// Walks the text without building it, noting what the skips ask about.
struct Scan
{
    using number_integer_t = nlohmann::json::number_integer_t;
    using number_unsigned_t = nlohmann::json::number_unsigned_t;
    using number_float_t = nlohmann::json::number_float_t;
    using string_t = nlohmann::json::string_t;
    using binary_t = nlohmann::json::binary_t;

    int depth = 0, deepest = 0;
    bool overflow = false, huge = false;

    bool Open()
    {
        deepest = std::max(deepest, ++depth);
        return true;
    }
    bool Big(double v)
    {
        huge = huge || std::fabs(v) > HUGE_NUMBER;
        return true;
    }
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(number_integer_t v) { return Big(double(v)); }
    bool number_unsigned(number_unsigned_t v) { return Big(double(v)); }
    bool number_float(number_float_t v, const string_t&) { return Big(v); }
    bool string(string_t&) { return true; }
    bool binary(binary_t&) { return true; }
    bool start_object(std::size_t) { return Open(); }
    bool key(string_t&) { return true; }
    bool end_object() { return --depth, true; }
    bool start_array(std::size_t) { return Open(); }
    bool end_array() { return --depth, true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e)
    {
        overflow = e.id == 406;
        return false;
    }
};
}  // namespace

bool SkipKnownFault(std::string_view text)
{
    const Skips& skips = Configured();
    if (!skips.overflow && !skips.deep && !skips.huge)
        return false;
    Scan scan;
    nlohmann::json::sax_parse(text.begin(), text.end(), &scan, nlohmann::json::input_format_t::json, false, true);
    return (skips.overflow && scan.overflow) || (skips.deep && scan.deepest > DEEP) || (skips.huge && scan.huge);
}
