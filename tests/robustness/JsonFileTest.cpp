/*
 * Feeds the JSON helpers broken, oversized or mistyped input and checks that each case ends in a
 * plain message or a kept default. Parsing is tested on text first, then typed lookup in a parsed
 * document, then the short preview used to quote a value, and last reading from disk, where the
 * file path takes the place of the name in the message. The last test covers an event list whose
 * listener invokes the list again.
 */
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "engine/core/EventList.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"
#include "support/TempDir.h"

namespace
{
// Nested(2) gives "[[]]". The text is valid JSON at any depth, so a refusal can come from the
// depth limit alone.
std::string Nested(int depth)
{
    return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}
}  // namespace

TEST(JsonFile, ParseFailuresNameLineAndColumn)
{
    struct Case
    {
        std::string text;
        const char* error;  // empty: parses
    };
    // Columns count from 1 and point at the token at fault: in the first case the number follows
    // six characters, so it is at 7. In the last case the object itself uses one of the 128
    // levels, so 127 brackets fit and the 128th, at 6 + 128 = 134, is one too many. A number too
    // small to hold, such as 1e-999, still parses, and digits or brackets inside a string do not
    // count.
    const Case cases[] = {
        {"{\"a\": 1e999}", "f.json:1:7: not valid JSON (number out of range: '1e999')"},
        {"[\n  1,\n  -1e999]", "f.json:3:3: not valid JSON (number out of range: '-1e999')"},
        {"[1" + std::string(400, '0') + "]", "f.json:1:2: not valid JSON (number out of range"},
        {"[1e-999, \"1e999\", \"[[[[[[\\\"[[[[\"]", ""},
        {"{\"a\": [1, 2,]}", "f.json:1:13: not valid JSON (syntax error"},
        {"", "f.json:1:1: not valid JSON"},
        {Nested(JsonFile::MAX_DEPTH), ""},
        {Nested(JsonFile::MAX_DEPTH + 1), "f.json:1:129: not valid JSON (nested deeper than 128 levels)"},
        {"{\"a\": " + Nested(100000) + "}", "f.json:1:134: not valid JSON (nested deeper than 128 levels)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        nlohmann::json out;
        std::string error;
        const bool ok = JsonFile::Parse(c.text, "f.json", out, error);
        EXPECT_EQ(ok, *c.error == '\0') << error;
        // rfind from position 0 is a prefix test, so a case may give just the start of its
        // message. An empty expectation matches any message, which is why success is checked
        // separately.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

TEST(JsonFile, SceneDepthIsLargerButBounded)
{
    nlohmann::json out;
    std::string error;
    EXPECT_TRUE(JsonFile::Parse(Nested(JsonFile::MAX_SCENE_DEPTH), "s", out, error, JsonFile::MAX_SCENE_DEPTH));
    EXPECT_FALSE(JsonFile::Parse(Nested(JsonFile::MAX_SCENE_DEPTH + 1), "s", out, error, JsonFile::MAX_SCENE_DEPTH));
}

TEST(JsonFile, WrongTypesWarnAndKeepTheDefault)
{
    // Six of these have a value that does not fit the target: 3000000000 is above the int maximum
    // of 2147483647, and 1e300 is beyond the range of a float. Each of them warns, while the
    // absent key "missing" returns false silently, hence six warnings below. A whole number is
    // accepted for a float, so scale becomes 2.
    const nlohmann::json doc = nlohmann::json::parse(
        R"({"axis": "x", "gain": null, "on": 1, "name": 7, "big": 3000000000, "huge": 1e300, "count": 4, "scale": 2})");
    LogCapture log;
    int axis = -1, big = 5, count = 0, missing = 9;
    float gain = 3.0f, huge = 1.0f, scale = 0.0f;
    bool on = false;
    std::string name = "keep";
    EXPECT_FALSE(JsonFile::Get(doc, "axis", axis, "input.json", "axis 'Mouse X'"));
    EXPECT_FALSE(JsonFile::Get(doc, "gain", gain, "input.json", "axis 'Mouse X'"));
    EXPECT_FALSE(JsonFile::Get(doc, "on", on, "input.json", "axis 'Mouse X'"));
    EXPECT_FALSE(JsonFile::Get(doc, "name", name, "input.json", "axis 'Mouse X'"));
    EXPECT_FALSE(JsonFile::Get(doc, "big", big, "input.json", "axis 'Mouse X'"));
    EXPECT_FALSE(JsonFile::Get(doc, "huge", huge, "input.json", "axis 'Mouse X'"));
    EXPECT_FALSE(JsonFile::Get(doc, "missing", missing, "input.json", "axis 'Mouse X'"));
    EXPECT_TRUE(JsonFile::Get(doc, "count", count, "input.json", "axis 'Mouse X'"));
    EXPECT_TRUE(JsonFile::Get(doc, "scale", scale, "input.json", "axis 'Mouse X'"));
    EXPECT_EQ(axis, -1);
    EXPECT_EQ(gain, 3.0f);
    EXPECT_FALSE(on);
    EXPECT_EQ(name, "keep");
    EXPECT_EQ(big, 5);
    EXPECT_EQ(huge, 1.0f);
    EXPECT_EQ(missing, 9);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(scale, 2.0f);
    EXPECT_TRUE(log.Has("input.json: axis 'Mouse X': axis: expected an integer, got \"x\"; the default stays"))
        << log.Dump();
    EXPECT_TRUE(log.Has("input.json: axis 'Mouse X': gain: expected a number, got null; the default stays"));
    EXPECT_EQ(log.CountAt(LogLevel::Warning), 6) << log.Dump();
}

TEST(JsonFile, PreviewStaysShort)
{
    nlohmann::json wide = nlohmann::json::array();
    for (int i = 0; i < 100000; ++i)
        wide.push_back(i);
    const std::string preview = JsonFile::Preview(wide);
    EXPECT_LE(preview.size(), 64u);
    EXPECT_EQ(preview.rfind("[0,1,2,", 0), 0u);
    EXPECT_EQ(JsonFile::Preview(nlohmann::json(std::string(5000, 'a'))).size(), 63u);
    EXPECT_EQ(JsonFile::Preview(nlohmann::json::parse(R"({"a": [1, "b"]})")), R"({"a":[1,"b"]})");
    // Cut in the middle of a two-byte character, as a value and as a key: never a throw, and
    // the line stays whole characters.
    const std::string cut = std::string(58, 'a') + "\xcc\x87" + "tail";
    // The opening quote and 58 letters fill 59 bytes, so the two-byte character takes bytes 60 and
    // 61. A limit of 60 would split it and therefore drops it whole, while 61 keeps it. As a key,
    // the brace in front adds one byte, and the default limit cuts at the same place.
    const std::string quoted = std::string(1, '"') + std::string(58, 'a');
    EXPECT_EQ(JsonFile::Preview(nlohmann::json(cut), 59), quoted + "...");
    EXPECT_EQ(JsonFile::Preview(nlohmann::json(cut), 60), quoted + "...");
    EXPECT_EQ(JsonFile::Preview(nlohmann::json(cut), 61), quoted + "\xcc\x87...");
    EXPECT_EQ(JsonFile::Preview(nlohmann::json{{cut, 1}}), std::string(1, '{') + quoted + "...");
}

TEST(JsonFile, ReadsRegularFilesOnly)
{
    TempDir dir;
    const std::string fifo = dir.path + "/script.json";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    nlohmann::json out;
    std::string error;
    // Opening the FIFO would block this test for ever.
    EXPECT_FALSE(JsonFile::Read(fifo, out, error));
    EXPECT_EQ(error, fifo + ": not a regular file");
    EXPECT_FALSE(JsonFile::Read(dir.path, out, error));
    EXPECT_EQ(error, dir.path + ": not a regular file");
    EXPECT_FALSE(JsonFile::Read(dir.path + "/none.json", out, error));
    EXPECT_EQ(error, dir.path + "/none.json: no such file");
    const std::string good = dir.Write("good.json", "{\"a\":\n 1e999}");
    EXPECT_FALSE(JsonFile::Read(good, out, error));
    EXPECT_EQ(error, good + ":2:2: not valid JSON (number out of range: '1e999')");
}

TEST(EventList, ReenteredListsStopAtALimit)
{
    LogCapture log;
    EventList list;
    int calls = 0;
    list.AddListener([&] {
        ++calls;
        list.Invoke();
    });
    // This call is the first level and the listener nests seven more. The ninth is refused with a
    // single warning and does not reach the listener, so the count stops at 8.
    list.Invoke();
    EXPECT_EQ(calls, 8);
    EXPECT_EQ(log.CountAt(LogLevel::Warning), 1) << log.Dump();
    // The limit counts nesting, not calls: the next outer invoke runs in full again.
    calls = 0;
    list.Invoke();
    EXPECT_EQ(calls, 8);
}
