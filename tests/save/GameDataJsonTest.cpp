/*
 * Checks GraphToJson on two graphs: the default save, encoded and read back through the nrbf
 * reader, and a hand-built ring of arrays. Each dump is parsed again, which proves it is valid
 * JSON, while details that parsing would lose are looked for in the raw text.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/GameData.h"
#include "core/save/GameDataCodec.h"
#include "core/save/GameDataJson.h"
#include "core/save/Nrbf.h"

using nlohmann::json;

TEST(GameDataJson, DumpsTheDefaultSaveReadably)
{
    const nrbf::ReadResult read = nrbf::Read(EncodeGameData(GameData()));
    ASSERT_TRUE(read.ok) << read.error;
    std::string text;
    std::string error;
    ASSERT_TRUE(GraphToJson(read.graph, text, error)) << error;

    const json doc = json::parse(text);
    const json& root = doc["root"];
    EXPECT_EQ(root["$class"], "GameData");
    const json& pairs = root["members"]["playerData"]["members"]["playerDataDic"]["members"]["KeyValuePairs"]["items"];
    // Stops the test on a wrong count, since indexing a const json array past its end is
    // undefined.
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0]["members"]["key"], "balance");
    EXPECT_EQ(pairs[0]["members"]["value"], 200);
    EXPECT_EQ(pairs[2]["members"]["key"], "wins");
    EXPECT_EQ(root["members"]["gunsData"]["items"][0]["members"]["textures"]["items"], json::array({1, 0, 0}));
    // Floats print as written in the tables, not as their double expansion.
    EXPECT_NE(text.find("\"speed\": 1.7,"), std::string::npos);
    EXPECT_FALSE(doc.contains("deeper"));
}

TEST(GameDataJson, ChainsAndCyclesStayFlatEnoughToPrint)
{
    // 500 arrays each holding the next, the last holding the first.
    nrbf::Graph g;
    constexpr int COUNT = 500;
    for (int i = 1; i <= COUNT; ++i) {
        nrbf::Object a;
        a.id = i;
        a.kind = nrbf::ObjectKind::Array;
        // Object 1 refers to 2, 499 to 500, and 500 back to 1, so plain recursion would never
        // finish.
        a.elements = {nrbf::Value::Ref(i == COUNT ? 1 : i + 1)};
        ASSERT_TRUE(g.Insert(std::move(a)));
    }
    g.rootId = 1;
    std::string text;
    std::string error;
    ASSERT_TRUE(GraphToJson(g, text, error)) << error;
    const json doc = json::parse(text);
    ASSERT_TRUE(doc.contains("deeper"));
    // Exactly 500 "$id" keys means no array was dropped and none was written out twice.
    std::size_t spelledOut = 0;
    for (std::size_t at = text.find("\"$id\""); at != std::string::npos; at = text.find("\"$id\"", at + 1))
        ++spelledOut;
    EXPECT_EQ(spelledOut, static_cast<std::size_t>(COUNT));
    // The newline keeps the match to id 1; without it "$ref": 12 would match too.
    EXPECT_NE(text.find("\"$ref\": 1\n"), std::string::npos);
}
