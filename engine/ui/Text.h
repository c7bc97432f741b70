#pragma once
// A line or block of text, with optional rich-text markup (see RichText.h).

#include <string>
#include <vector>

#include "engine/core/TypeRegistry.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RichText.h"

// clang-format off
enum class TextAlignment
{
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};
// clang-format on

template <>
struct FieldTraits<TextAlignment>
{
    static bool Read(const Json& v, TextAlignment& out, LoadContext& ctx);
    static Json Write(const TextAlignment& value, SaveContext& ctx);
};

class Text : public Graphic
{
public:
    Text() { raycastTarget = false; }

    std::string text;
    int fontSize = 14;  // pixels per line at canvas scale 1
    TextAlignment alignment = TextAlignment::UpperLeft;
    bool richText = true;

    // Only replaces the text when it differs, so a HUD can set it every frame.
    void SetText(std::string_view value);
    // Visible characters and their runs, parsed again only after the text changed.
    const std::string& PlainText() const;
    const std::vector<TextRun>& Runs() const;

private:
    void Parse() const;

    mutable std::string parsedFrom;
    mutable std::string plain;
    mutable std::vector<TextRun> runs;
    mutable int parsedSize = -1;
    mutable Color parsedColor;
    mutable bool parsedRich = true;
};
