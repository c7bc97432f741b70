#pragma once
// Text markup of the HUD: <size=N>..</size>, <color=#rrggbb>, <color=#rrggbbaa> or
// <color=red>..</color>, <b>..</b> and <i>..</i>, nested in any order. A tag that is not
// well formed (unknown, bad value, a close with nothing open) stays in the text as written.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

struct TextRun
{
    uint32_t start = 0;  // byte offset into the plain text
    uint32_t length = 0;
    float size = 14.0f;
    Color color = Color::White;
    bool bold = false;
    bool italic = false;
};

// Fills `plain` with the visible characters and `runs` with their looks; both are
// cleared first (their storage is reused). Adjacent characters of the same look share a run.
void ParseRichText(std::string_view markup, float baseSize, Color baseColor, std::string& plain,
                   std::vector<TextRun>& runs);

// "red", "#ff0000", "#ff000080" and the other names the markup accepts.
bool ParseMarkupColor(std::string_view text, Color& out);
