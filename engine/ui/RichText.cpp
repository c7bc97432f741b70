/*
 * Splits marked-up text into plain characters and runs of equal look. ParseRichText walks the
 * markup once, hands the body of each bracketed piece to State::Apply and copies what Apply
 * refuses as ordinary text. State keeps one stack for sizes, one for colours and a counter each
 * for bold and italic, so tags of different kinds may close in any order. State::Current()
 * combines them into the look of the next character.
 */
#include "engine/ui/RichText.h"

#include <charconv>
#include <cmath>

namespace
{
constexpr int MAX_DEPTH = 16;

struct NamedColor
{
    const char* name;
    uint32_t rgb;
};
constexpr NamedColor NAMED_COLORS[] = {
    {"aqua", 0x00ffff},      {"black", 0x000000},   {"blue", 0x0000ff},    {"brown", 0xa52a2a},  {"cyan", 0x00ffff},
    {"darkblue", 0x0000a0},  {"fuchsia", 0xff00ff}, {"gray", 0x808080},    {"green", 0x008000},  {"grey", 0x808080},
    {"lightblue", 0xadd8e6}, {"lime", 0x00ff00},    {"magenta", 0xff00ff}, {"maroon", 0x800000}, {"navy", 0x000080},
    {"olive", 0x808000},     {"orange", 0xffa500},  {"purple", 0x800080},  {"red", 0xff0000},    {"silver", 0xc0c0c0},
    {"teal", 0x008080},      {"white", 0xffffff},   {"yellow", 0xffff00},
};

std::string_view Unquote(std::string_view v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// The whole value has to be a finite number above 0 and at most 1000: "24" passes, "24px" fails
// because characters are left over. out is written only on success.
bool ParseSize(std::string_view v, float& out)
{
    v = Unquote(v);
    float value = 0.0f;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    if (ec != std::errc() || end != v.data() + v.size() || !std::isfinite(value) || value <= 0.0f || value > 1000.0f)
        return false;
    out = value;
    return true;
}

struct Look
{
    float size;
    Color color;
    bool bold, italic;
    bool operator==(const Look& o) const
    {
        return size == o.size && color.r == o.color.r && color.g == o.color.g && color.b == o.color.b &&
               color.a == o.color.a && bold == o.bold && italic == o.italic;
    }
};

struct State
{
    float sizes[MAX_DEPTH];
    Color colors[MAX_DEPTH];
    int sizeDepth = 0, colorDepth = 0, boldDepth = 0, italicDepth = 0;
    float baseSize;
    Color baseColor;

    Look Current() const
    {
        return {sizeDepth ? sizes[sizeDepth - 1] : baseSize, colorDepth ? colors[colorDepth - 1] : baseColor,
                boldDepth > 0, italicDepth > 0};
    }

    // Applies a tag's body (between the angle brackets); false leaves it as plain text.
    bool Apply(std::string_view tag)
    {
        if (tag == "b")
            return ++boldDepth, true;
        if (tag == "i")
            return ++italicDepth, true;
        if (tag == "/b")
            return boldDepth > 0 ? (--boldDepth, true) : false;
        if (tag == "/i")
            return italicDepth > 0 ? (--italicDepth, true) : false;
        if (tag == "/size")
            return sizeDepth > 0 ? (--sizeDepth, true) : false;
        if (tag == "/color")
            return colorDepth > 0 ? (--colorDepth, true) : false;
        if (tag.starts_with("size=")) {
            float s = 0.0f;
            // A full stack refuses the tag before the push, which keeps the index inside the
            // array.
            if (sizeDepth == MAX_DEPTH || !ParseSize(tag.substr(5), s))
                return false;
            sizes[sizeDepth++] = s;
            return true;
        }
        if (tag.starts_with("color=")) {
            Color c;
            if (colorDepth == MAX_DEPTH || !ParseMarkupColor(Unquote(tag.substr(6)), c))
                return false;
            colors[colorDepth++] = c;
            return true;
        }
        return false;
    }
};
}  // namespace

bool ParseMarkupColor(std::string_view text, Color& out)
{
    if (!text.empty() && text[0] == '#')
        return Color::TryParseHex(text, out);
    // Names have to match exactly, in lower case; out is left alone when none does.
    for (const NamedColor& c : NAMED_COLORS)
        if (text == c.name) {
            // Takes the bytes from the top down: orange, 0xffa500, gives 255, 165, 0.
            out = Color::FromBytes(uint8_t(c.rgb >> 16), uint8_t(c.rgb >> 8), uint8_t(c.rgb));
            return true;
        }
    return false;
}

void ParseRichText(std::string_view markup, float baseSize, Color baseColor, std::string& plain,
                   std::vector<TextRun>& runs)
{
    plain.clear();
    runs.clear();
    State state;
    state.baseSize = baseSize;
    state.baseColor = baseColor;
    Look runLook{};
    size_t i = 0;
    while (i < markup.size()) {
        if (markup[i] == '<') {
            const size_t close = markup.find('>', i + 1);
            // When this fails, the '<' is copied as a character and the scan goes on right after
            // it, so in "a<<b>c" the first '<' is shown and c is still bold.
            if (close != std::string_view::npos && state.Apply(markup.substr(i + 1, close - i - 1))) {
                i = close + 1;
                continue;
            }
        }
        const Look look = state.Current();
        // A run is opened by a character, not by a tag, so "a<b></b>c" stays one run and no run is
        // ever empty.
        if (runs.empty() || !(look == runLook)) {
            TextRun r;
            r.start = uint32_t(plain.size());
            r.size = look.size;
            r.color = look.color;
            r.bold = look.bold;
            r.italic = look.italic;
            runs.push_back(r);
            runLook = look;
        }
        plain.push_back(markup[i]);
        // Lengths count bytes, like the starts, so a two-byte UTF-8 character adds 2.
        ++runs.back().length;
        ++i;
    }
}
