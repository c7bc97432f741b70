/*
 * Turns JSON text into a document, or into one error line that starts with the label, line and
 * column, and reads typed fields out of the result. Read loads the text and hands it to Parse,
 * which scans it once for deep nesting and oversized numbers before the library parses it, so that
 * those two faults also get a position. The Get overloads share one pattern: look the key up,
 * check type and range, then either set the output or log a warning and leave it alone. That
 * warning shows the offending value through Preview, which is bounded so that a huge value can't
 * flood the log. There is no state between calls.
 */
#include "engine/core/JsonFile.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/core/Assets.h"
#include "engine/core/Log.h"

namespace JsonFile
{
namespace
{
// Both numbers count from 1, and columns count bytes, so a two-byte UTF-8 character moves the
// column by two.
struct Position
{
    size_t line = 1;
    size_t column = 1;
};

std::string At(const std::string& label, Position p, std::string_view message)
{
    return label + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) + ": " + std::string(message);
}

// Deliberately loose: a run such as 1-2 counts as one token. Prescan needs just the extent of the
// number; its grammar is left to the parser.
bool NumberChar(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// One pass over the text before the parser sees it, for what the parser either cannot place
// (a number out of range throws without a position) or handles only by recursing later
// (copies, dumps and object trees as deep as the nesting).
bool Prescan(std::string_view text, const std::string& label, int maxDepth, std::string& error)
{
    Position p;
    int depth = 0;
    // Brackets and digits inside a string must not count, so the scan tracks quotes, and a
    // backslash shields the character after it: in "a\"[" the bracket is still text.
    bool inString = false;
    bool escaped = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The count rises before the test, so exactly maxDepth levels pass: with 128, the
            // 129th open bracket is refused, at its own position.
            if (++depth > maxDepth) {
                error = At(label, p, "not valid JSON (nested deeper than " + std::to_string(maxDepth) + " levels)");
                return false;
            }
        } else if (c == ']' || c == '}') {
            // Surplus closing brackets can take this below zero; that is harmless here, since the
            // parser rejects such text.
            --depth;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            size_t end = i;
            while (end < text.size() && NumberChar(text[end]))
                ++end;
            // Only a number too large for a double fails in the parser; one too small reads as 0.
            const std::string token(text.substr(i, end - i));
            char* parsedTo = nullptr;
            // strtod sets errno on failure but doesn't clear it on success, so a stale ERANGE
            // would blame a good number.
            errno = 0;
            const double value = std::strtod(token.c_str(), &parsedTo);
            // ERANGE is also reported for underflow, so the infinity test tells them apart: 1e400
            // is refused, 1e-400 goes on to the parser.
            if (errno == ERANGE && std::isinf(value)) {
                error = At(label, p, "not valid JSON (number out of range: '" + token.substr(0, 40) + "')");
                return false;
            }
            // Columns advance over the whole token; it holds no newline.
            p.column += end - i;
            // The loop's own increment then lands on the first character after the token.
            i = end - 1;
            continue;
        }
        if (c == '\n') {
            ++p.line;
            p.column = 1;
        } else {
            ++p.column;
        }
    }
    return true;
}

Position PositionOf(std::string_view text, size_t offset)
{
    Position p;
    offset = std::min(offset, text.size());
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++p.line;
            p.column = 1;
        } else {
            ++p.column;
        }
    }
    return p;
}

// The library's text without its tag and its own position (ours is in front already).
std::string Reason(const char* what)
{
    std::string s = what;
    if (const size_t pos = s.find("] "); pos != std::string::npos)
        s.erase(0, pos + 2);
    if (s.rfind("parse error at line", 0) == 0)
        if (const size_t pos = s.find(": "); pos != std::string::npos)
            s.erase(0, pos + 2);
    return s;
}

// By default dump throws on invalid UTF-8. Logging a bad value must not throw, so broken bytes are
// replaced.
constexpr auto REPLACE = nlohmann::json::error_handler_t::replace;

// The budget is checked before each value, not inside one, so the output may run past it by a key,
// a value or the closing brackets. Preview makes the final cut.
void PreviewInto(const nlohmann::json& v, size_t budget, std::string& out)
{
    if (out.size() >= budget)
        return;
    if (v.is_array() || v.is_object()) {
        // Depth is bounded by the parser's limit, so this recursion is too.
        out += v.is_array() ? '[' : '{';
        bool first = true;
        for (auto it = v.begin(); it != v.end() && out.size() < budget; ++it) {
            if (!first)
                out += ',';
            first = false;
            if (v.is_object()) {
                // Passing the key through a json string gives it quotes and escapes like any other
                // string.
                out += nlohmann::json(it.key()).dump(-1, ' ', false, REPLACE);
                out += ':';
            }
            PreviewInto(*it, budget, out);
        }
        out += v.is_array() ? ']' : '}';
        return;
    }
    // Cutting before the dump avoids escaping and copying a string of megabytes for a short log
    // line.
    if (v.is_string() && v.get_ref<const std::string&>().size() > budget) {
        // The cut may fall inside a character: its bytes show as U+FFFD instead of throwing.
        out += nlohmann::json(v.get_ref<const std::string&>().substr(0, budget)).dump(-1, ' ', false, REPLACE);
        return;
    }
    out += v.dump(-1, ' ', false, REPLACE);
}

void WrongType(const nlohmann::json& v, const char* key, const char* expected, std::string_view file,
               std::string_view where)
{
    Log::Warning("%.*s: %.*s: %s: expected %s, got %s; the default stays", static_cast<int>(file.size()), file.data(),
                 static_cast<int>(where.size()), where.data(), key, expected, Preview(v).c_str());
}

// A value that is no object counts as one without the key, so the Get overloads stay silent for
// it. The pointer refers into the object and lasts no longer than that element does.
const nlohmann::json* Field(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}
}  // namespace

// A parser failure leaves null in out, while a refusal by Prescan returns before out is touched.
// Callers should rely on the result, not on out.
bool Parse(std::string_view text, const std::string& label, nlohmann::json& out, std::string& error, int maxDepth)
{
    if (!Prescan(text, label, maxDepth, error))
        return false;
    try {
        out = nlohmann::json::parse(text.begin(), text.end());
        return true;
    } catch (const nlohmann::json::parse_error& e) {
        // The library counts bytes from 1, hence the minus one; 0 means it has no position, and
        // the subtraction would wrap around.
        error = At(label, PositionOf(text, e.byte == 0 ? 0 : e.byte - 1), "not valid JSON (" + Reason(e.what()) + ")");
    } catch (const std::exception& e) {
        error = At(label, Position{}, "not valid JSON (" + Reason(e.what()) + ")");
    } catch (...) {
        error = At(label, Position{}, "not valid JSON");
    }
    out = nullptr;
    return false;
}

bool Read(const std::string& path, nlohmann::json& out, std::string& error, int maxDepth)
{
    std::string text;
    if (!Assets::ReadTextFile(path, text, error))
        return false;
    return Parse(text, path, out, error, maxDepth);
}

std::string Preview(const nlohmann::json& value, size_t maxChars)
{
    std::string out;
    PreviewInto(value, maxChars, out);
    if (out.size() > maxChars) {
        // Back to the start of a character, so that the line stays valid UTF-8.
        size_t end = maxChars;
        // Bytes of the form 10xxxxxx continue a character. With a limit of 60 and a three-byte
        // character starting at byte 59, byte 60 is a continuation, so the cut moves back to 59.
        while (end > 0 && (static_cast<unsigned char>(out[end]) & 0xC0) == 0x80)
            --end;
        out.resize(end);
        out += "...";
    }
    return out;
}

// A number written as 3.0 is a float to the library and is refused here, as are integers outside
// the range of int.
bool Get(const nlohmann::json& object, const char* key, int& out, std::string_view file, std::string_view where)
{
    const nlohmann::json* v = Field(object, key);
    if (!v)
        return false;
    if (v->is_number_integer()) {
        // Converting a huge unsigned value straight to long long could wrap: 18446744073709551615
        // would become -1 and pass the range test. Mapping it to one past the maximum makes that
        // test fail.
        const long long wide = v->is_number_unsigned() && v->get<unsigned long long>() > INT32_MAX
                                   ? static_cast<long long>(INT32_MAX) + 1
                                   : v->get<long long>();
        if (wide >= std::numeric_limits<int>::min() && wide <= std::numeric_limits<int>::max()) {
            out = static_cast<int>(wide);
            return true;
        }
    }
    WrongType(*v, key, "an integer", file, where);
    return false;
}

bool Get(const nlohmann::json& object, const char* key, float& out, std::string_view file, std::string_view where)
{
    const nlohmann::json* v = Field(object, key);
    if (!v)
        return false;
    if (v->is_number()) {
        const double d = v->get<double>();
        // The range is checked while the value is still a double, because 1e39 has no finite float
        // to convert to.
        if (std::isfinite(d) && std::abs(d) <= std::numeric_limits<float>::max()) {
            out = static_cast<float>(d);
            return true;
        }
    }
    WrongType(*v, key, "a number", file, where);
    return false;
}

// Takes true and false alone; 0 and 1 are numbers and bring the warning.
bool Get(const nlohmann::json& object, const char* key, bool& out, std::string_view file, std::string_view where)
{
    const nlohmann::json* v = Field(object, key);
    if (!v)
        return false;
    if (v->is_boolean()) {
        out = v->get<bool>();
        return true;
    }
    WrongType(*v, key, "true or false", file, where);
    return false;
}

bool Get(const nlohmann::json& object, const char* key, std::string& out, std::string_view file, std::string_view where)
{
    const nlohmann::json* v = Field(object, key);
    if (!v)
        return false;
    if (v->is_string()) {
        out = v->get<std::string>();
        return true;
    }
    WrongType(*v, key, "a string", file, where);
    return false;
}
}  // namespace JsonFile
