/*
 * Checks how markup becomes plain text plus styled runs, and how a Text component caches that
 * result. The parser tests are tables of markup and expected outcome, with the Parse helper
 * turning each run into the piece of text it covers. The last test reads the component's runs and
 * plain text around changes to its fields.
 */
#include <gtest/gtest.h>

#include "UiTestKit.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"

namespace
{
// A run with its text copied out, so the tables can spell out the words instead of start and
// length offsets.
struct Piece
{
    std::string text;
    float size;
    Color color;
    bool bold;
};

std::vector<Piece> Parse(const std::string& markup, std::string& plain)
{
    std::vector<TextRun> runs;
    // 14 and white are the base look that text outside tags takes, which is why they recur in the
    // expected runs. The offsets in `runs` count in `plain`, where the tags are gone, not in
    // `markup`.
    ParseRichText(markup, 14.0f, Color::White, plain, runs);
    std::vector<Piece> out;
    for (const TextRun& r : runs)
        out.push_back({plain.substr(r.start, r.length), r.size, r.color, r.bold});
    return out;
}

const Color RED = Color::FromBytes(255, 0, 0);
const Color W = Color::White;
}  // namespace

TEST(RichText, SplitsMarkupIntoRuns)
{
    struct Case
    {
        const char* markup;
        const char* plain;
        std::vector<Piece> runs;
    };
    // Empty markup gives no runs at all, not one empty run. Size and colour are tracked apart:
    // closing the colour in "<color=red><size=20>a</color>b</size>c" turns b white but leaves it
    // at 20. The last two digits of #00ff0080 are alpha, 0x80 being 128.
    const Case cases[] = {
        {"", "", {}},
        {"plain", "plain", {{"plain", 14, W, false}}},
        // The kill counter line of the HUD.
        {"Kill 5 <size=30><color=red>2/5</color></size>",
         "Kill 5 2/5",
         {{"Kill 5 ", 14, W, false}, {"2/5", 30, RED, false}}},
        // Nested the same way round, closed in the other order, and nested twice.
        {"<color=red><size=20>a</color>b</size>c",
         "abc",
         {{"a", 20, RED, false}, {"b", 20, W, false}, {"c", 14, W, false}}},
        {"<size=10>a<size=20>b</size>c</size>", "abc", {{"a", 10, W, false}, {"b", 20, W, false}, {"c", 10, W, false}}},
        {"<b>x<color=#00ff0080>y</color></b>",
         "xy",
         {{"x", 14, W, true}, {"y", 14, Color::FromBytes(0, 255, 0, 128), true}}},
        {"<color=\"#f00\">q</color>", "q", {{"q", 14, RED, false}}},
        // An unclosed tag keeps its look to the end.
        {"<size=8>tail", "tail", {{"tail", 8, W, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        std::string plain;
        const std::vector<Piece> runs = Parse(c.markup, plain);
        EXPECT_EQ(plain, c.plain);
        // Fatal, because the loop below indexes both lists by the same counter.
        ASSERT_EQ(runs.size(), c.runs.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, c.runs[i].text) << i;
            EXPECT_FLOAT_EQ(runs[i].size, c.runs[i].size) << i;
            EXPECT_EQ(runs[i].color, c.runs[i].color) << i;
            EXPECT_EQ(runs[i].bold, c.runs[i].bold) << i;
        }
    }
}

TEST(RichText, MalformedTagsStayAsText)
{
    const char* cases[] = {
        "<size=abc>x",   "<size=0>x",     "<size=-4>x", "<size=>x", "</color>x", "</size>x", "<color=#12345>x",
        "<color=nope>x", "<colour=red>x", "a < b > c",  "<b",       "x<",        "<<b>",     "</b>",
    };
    for (const char* markup : cases) {
        SCOPED_TRACE(markup);
        std::string plain;
        const std::vector<Piece> runs = Parse(markup, plain);
        std::string joined;
        for (const Piece& r : runs)
            joined += r.text;
        // The runs must cover the plain text in order without gaps or overlaps, even where a tag
        // was rejected.
        EXPECT_EQ(joined, plain);
        // In "<<b>" the second '<' opens a real bold tag.
        EXPECT_EQ(plain, std::string(markup) == "<<b>" ? std::string("<") : std::string(markup));
    }
}

TEST(RichText, ColourNamesAndHexForms)
{
    struct Case
    {
        const char* text;
        bool ok;
        Color color;
    };
    // In the short forms each digit is doubled, so the 8 in #f008 becomes 0x88, or 136, and #ff00
    // is yellow with alpha 0. Names are matched by case, so "Red" fails.
    const Case cases[] = {
        {"red", true, RED},
        {"#ff0000", true, RED},
        {"#F00", true, RED},
        {"#ff000080", true, Color::FromBytes(255, 0, 0, 128)},
        {"#f008", true, Color::FromBytes(255, 0, 0, 136)},
        {"#ff00", true, Color::FromBytes(255, 255, 0, 0)},
        {"#ff00g0", false, {}},
        {"#", false, {}},
        {"Red", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Color out;
        EXPECT_EQ(ParseMarkupColor(c.text, out), c.ok);
        // The colour is compared only after a successful parse; nothing is expected of `out` when
        // the text is refused.
        if (c.ok) {
            EXPECT_EQ(out, c.color);
        }
    }
}

TEST_F(UiTest, TextReparsesOnlyAfterAChange)
{
    Text& text = world.Spawn<Text>("Line");
    text.fontSize = 20;
    text.SetText("a<b>b</b>");
    ASSERT_EQ(text.Runs().size(), 2u);
    EXPECT_EQ(text.PlainText(), "ab");
    EXPECT_FLOAT_EQ(text.Runs()[0].size, 20.0f);
    // The address stands for the parsed result: setting the same text again must leave the run
    // array in place.
    const TextRun* before = text.Runs().data();
    text.SetText("a<b>b</b>");
    EXPECT_EQ(text.Runs().data(), before);
    // Changing the base size or turning markup off shows through without a new text.
    text.fontSize = 30;
    // fontSize and richText are plain fields with no setter to announce a change, so it has to be
    // noticed by the time the runs or the text are next read.
    EXPECT_FLOAT_EQ(text.Runs()[0].size, 30.0f);
    text.richText = false;
    EXPECT_EQ(text.PlainText(), "a<b>b</b>");
}
