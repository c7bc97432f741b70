/*
 * Holds a text and parses it on demand into plain characters and runs. PlainText() and Runs() both
 * go through Parse(), which compares its inputs with those of the last parse, so a field set
 * directly is noticed as well.
 */
#include "engine/ui/Text.h"

#include "engine/core/JsonFile.h"
#include "engine/core/Serialization.h"
#include "engine/ui/UiSystem.h"

namespace
{
const char* const ALIGNMENTS[] = {"UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
                                  "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight"};
}

bool FieldTraits<TextAlignment>::Read(const Json& v, TextAlignment& out, LoadContext& ctx)
{
    // Names and indices 0 to 8 are both accepted: "MiddleCenter" and 4 read the same.
    for (int i = 0; i < 9; ++i)
        if ((v.is_string() && v.get<std::string>() == ALIGNMENTS[i]) || (v.is_number_integer() && v.get<int>() == i)) {
            out = static_cast<TextAlignment>(i);
            return true;
        }
    ctx.Problem(LogLevel::Warning, "alignment is one of UpperLeft .. LowerRight, got %s", JsonFile::Preview(v).c_str());
    return false;
}

Json FieldTraits<TextAlignment>::Write(const TextAlignment& value, SaveContext&)
{
    const int i = static_cast<int>(value);
    return i >= 0 && i < 9 ? ALIGNMENTS[i] : ALIGNMENTS[0];
}

void Text::SetText(std::string_view value)
{
    if (text == value)
        return;
    text.assign(value.data(), value.size());
    UiSystem::MarkChanged(*this);
}

void Text::Parse() const
{
    // The string is compared last, after the cheaper fields.
    if (parsedSize == fontSize && parsedColor == color && parsedRich == richText && parsedFrom == text)
        return;
    parsedFrom = text;
    parsedSize = fontSize;
    parsedColor = color;
    parsedRich = richText;
    // A font size of zero or less is parsed as 1, which keeps the base size positive.
    const float size = float(fontSize > 0 ? fontSize : 1);
    if (richText) {
        ParseRichText(text, size, color, plain, runs);
    } else {
        plain = text;
        // Without markup one run covers the whole text, tags included; an empty text has no run.
        runs.clear();
        if (!plain.empty()) {
            TextRun r;
            r.length = uint32_t(plain.size());
            r.size = size;
            r.color = color;
            runs.push_back(r);
        }
    }
}

const std::string& Text::PlainText() const
{
    Parse();
    return plain;
}

const std::vector<TextRun>& Text::Runs() const
{
    Parse();
    return runs;
}
