/*
 * Exercises the save tool as a separate process, judging it by exit code, printed text and the
 * files it leaves. For each test the fixture encodes a save with GameDataCodec, has the tool dump
 * it as JSON and keeps both, so the tests can write the dump back, spoil one field of it, or aim
 * the tool at damaged files. Files live in the fixture's own temporary folder, so no test sees
 * another's output.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/GameData.h"
#include "core/save/GameDataCodec.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

using nlohmann::ordered_json;

namespace
{
// Runs the save tool with `args` (shell words without spaces or quotes).
CommandResult RunTool(const std::string& args, const std::string& input = "")
{
    // `input` is the path of a file the shell redirects to standard input, not the text itself;
    // left empty, the tool reads from /dev/null. Nothing is quoted, so the tool's own path must be
    // free of spaces too.
    return RunCommand(std::string(STREETPAINT_SAVE_TOOL) + " " + args, input);
}

std::string FileText(const std::string& path)
{
    // Binary mode keeps the bytes as they are, since these strings are compared byte for byte. A
    // file that cannot be opened reads as an empty string, so check the tool's exit code before
    // comparing.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A save whose every kind of field is off its default: wallet order and an extra key,
// bought gun with a second skin, cleared levels, flags, a name the JSON must escape.
GameData Progressed()
{
    GameData data;
    data.playerData.selectedWeapon = 2;
    data.playerData.selectedCharacter = 1;
    data.playerData.playerDataDic.Set("balance", 4321);
    // The extra key: the wallet must carry entries beyond its default ones, and negative amounts,
    // through the JSON.
    data.playerData.playerDataDic.Set("scrap", -7);
    data.characterData[1].bought = true;
    data.characterData[1].name = "Jacob \"J\" Ørn";
    // 2.3456 has no exact binary form, so the dump has to print enough digits for the same four
    // bytes to come back.
    data.characterData[5].speed = 2.3456f;
    data.gunsData[2].bought = true;
    data.gunsData[2].textures = {1, 1, 0};
    data.gunsData[2].selectedTexture = 1;
    data.levels[3] = LevelData(true, true);
    data.gameSound = false;
    data.gameInit = true;
    return data;
}

class SaveTool : public testing::Test
{
protected:
    void SetUp() override
    {
        original = dir.path + "/original";
        const std::vector<uint8_t> bytes = EncodeGameData(Progressed());
        // The stream is a temporary that is destroyed at the end of this statement, which flushes
        // and closes the file before the tool opens it.
        std::ofstream(original, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        const CommandResult dumped = RunTool("dump " + original);
        // A fatal failure in SetUp keeps the test body from running, so no test works on a missing
        // dump.
        ASSERT_EQ(dumped.exitCode, 0) << dumped.output;
        // The output holds standard error as well, so anything the tool printed there during a
        // dump would end up inside the JSON used below.
        dumpText = dumped.output;
        dumpFile = dir.Write("dump.json", dumpText);
    }

    TempDir dir;
    std::string original;
    std::string dumpText;
    std::string dumpFile;
};
}  // namespace

TEST_F(SaveTool, WriteTakesBackWhatDumpPrints)
{
    const std::string written = dir.path + "/written";
    const CommandResult write = RunTool("write " + written, dumpFile);  // from standard input
    ASSERT_EQ(write.exitCode, 0) << write.output;
    // Comparing whole files is stricter than comparing fields: record order, ids and string
    // encoding have to match what EncodeGameData produced.
    EXPECT_EQ(FileText(written), FileText(original));
    EXPECT_EQ(RunTool("dump " + written).output, dumpText);
    const CommandResult check = RunTool("check " + written);
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_EQ(check.output.find("note"), std::string::npos) << check.output;

    // The same dump again, this time named with --from instead of arriving on standard input; both
    // routes must give identical bytes.
    const std::string fromFile = dir.path + "/from-file";
    ASSERT_EQ(RunTool("write " + fromFile + " --from " + dumpFile).exitCode, 0);
    EXPECT_EQ(FileText(fromFile), FileText(original));
}

TEST_F(SaveTool, WriteRefusesWhatDoesNotFitTheRecordsAndNamesTheField)
{
    using Edit = std::function<void(ordered_json & root)>;
    // One way to spoil a good dump: `edit` changes the parsed JSON in place, and `message` is the
    // text the tool must print, including the full path of the field.
    struct Case
    {
        const char* what;
        Edit edit;
        const char* message;
    };
    // A record keeps its fields under "members" and an array keeps its entries under "items", so
    // each step down the tree passes through one of them. Both helpers return references, which
    // lets an edit change the document itself.
    auto members = [](ordered_json& o) -> ordered_json& { return o["members"]; };
    auto gun = [&](ordered_json& root, int i) -> ordered_json& {
        return members(members(root)["gunsData"]["items"][i]);
    };
    // The numeric limits are those of the stored types: 3000000000 is above the Int32 maximum of
    // 2147483647, and 1e40 is above the largest Single, about 3.4e38. The array cases miss the
    // fixed length by one: erasing one of 3 skins leaves 2, and adding a level to 10 makes 11.
    const Case cases[] = {
        {"text for an int", [&](ordered_json& r) { gun(r, 1)["clip"] = "fifty"; },
         "GameData.gunsData[1].clip is a string (\"fifty\"), not an Int32"},
        {"fraction for an int", [&](ordered_json& r) { gun(r, 0)["cashPrice"] = 2.5; },
         "GameData.gunsData[0].cashPrice is a number with a fraction (2.5), not an Int32"},
        {"int out of range", [&](ordered_json& r) { gun(r, 0)["cashPrice"] = 3000000000LL; },
         "GameData.gunsData[0].cashPrice is 3000000000, outside the range of an Int32"},
        {"float out of range", [&](ordered_json& r) { gun(r, 4)["damage"] = 1e40; },
         "GameData.gunsData[4].damage is 1e+40, outside the range of a Single"},
        {"bool as a number", [&](ordered_json& r) { members(r)["gameSound"] = 1; },
         "GameData.gameSound is a whole number (1), not a Boolean"},
        {"null name", [&](ordered_json& r) { members(members(r)["characterData"]["items"][0])["name"] = nullptr; },
         "GameData.characterData[0].name is null, not a String"},
        {"short skin array", [&](ordered_json& r) { gun(r, 3)["textures"]["items"].erase(2); },
         "GameData.gunsData[3].textures has 2 entries; the save holds 3"},
        {"long level array",
         [&](ordered_json& r) { members(r)["levels"]["items"].push_back(members(r)["levels"]["items"][0]); },
         "GameData.levels has 11 entries; the save holds 10"},
        {"record of another class", [&](ordered_json& r) { members(r)["levels"]["items"][2]["$class"] = "GunData"; },
         "GameData.levels[2] is a \"GunData\", not a \"LevelData\""},
        {"missing field", [&](ordered_json& r) { members(r).erase("gameInit"); }, "GameData.gameInit is missing"},
        {"unknown field", [&](ordered_json& r) { gun(r, 2)["colour"] = 3; },
         "GameData.gunsData[2].colour is not a field of this record"},
        {"wallet key twice",
         [&](ordered_json& r) {
             ordered_json& pairs =
                 members(members(members(r)["playerData"])["playerDataDic"])["KeyValuePairs"]["items"];
             pairs.push_back(pairs[0]);
         },
         "GameData.playerData.playerDataDic has the key \"balance\" twice"},
        {"wallet without a key",
         [&](ordered_json& r) {
             members(members(members(r)["playerData"])["playerDataDic"])["KeyValuePairs"]["items"].erase(1);
         },
         "GameData.playerData.playerDataDic has no \"brick\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Parsed afresh for each case, so an edit does not carry over into the next one.
        // ordered_json keeps the members in the order they were dumped.
        ordered_json doc = ordered_json::parse(dumpText);
        c.edit(doc["root"]);
        const std::string input = dir.Write("edited.json", doc.dump(2));
        const std::string target = dir.path + "/refused";
        const CommandResult write = RunTool("write " + target + " --from " + input);
        EXPECT_EQ(write.exitCode, 1) << write.output;
        EXPECT_NE(write.output.find(c.message), std::string::npos) << write.output;
        // A refused write must leave no file behind, not even a partial one. That also keeps the
        // next case, which uses the same target, from being refused merely because the file
        // exists.
        EXPECT_FALSE(std::filesystem::exists(target));
    }
}

TEST_F(SaveTool, WriteLeavesAnExistingFileAloneWithoutForce)
{
    const std::string target = dir.path + "/existing";
    // A default save differs from the dumped one, so the comparisons below can tell whether the
    // target was replaced.
    const std::vector<uint8_t> defaults = EncodeGameData(GameData());
    std::ofstream(target, std::ios::binary).write(reinterpret_cast<const char*>(defaults.data()), defaults.size());
    const std::string before = FileText(target);

    const CommandResult refused = RunTool("write " + target, dumpFile);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.output.find("already exists; not replaced (use --force)"), std::string::npos) << refused.output;
    EXPECT_EQ(FileText(target), before);

    const CommandResult forced = RunTool("write --force " + target, dumpFile);
    EXPECT_EQ(forced.exitCode, 0) << forced.output;
    EXPECT_EQ(FileText(target), FileText(original));
}

// `check` tells which file it read: the save, or the last good copy the game would load in its
// place; a well-formed stream in a part of the format that saves never use is "unsupported".
TEST_F(SaveTool, CheckNamesTheFileItReadAndTellsUnsupportedFromDamaged)
{
    const std::string data = STREETPAINT_TEST_DATA "/robustness/";
    const std::string save = dir.path + "/RaceGameData";
    const std::string backup = save + ".bak";
    std::filesystem::copy_file(data + "save-wallet-name-damaged.bin", save);

    // With no .bak beside it, the report names both files, the damaged save and the absent copy,
    // and calls neither valid.
    const CommandResult alone = RunTool("check " + save);
    EXPECT_EQ(alone.exitCode, 1);
    EXPECT_NE(alone.output.find(save + ": damaged: byte 1055: PlayerData.playerDataDic has no member 'KeyValuePairs'"),
              std::string::npos)
        << alone.output;
    EXPECT_NE(alone.output.find(backup + ": no last good copy"), std::string::npos) << alone.output;
    EXPECT_EQ(alone.output.find("valid save"), std::string::npos) << alone.output;

    // Adding a good copy changes what is reported but not the exit code, which stays 1 because it
    // answers for the save itself.
    std::filesystem::copy_file(original, backup);
    const CommandResult fallback = RunTool("check " + save);
    EXPECT_EQ(fallback.exitCode, 1) << "the save itself still cannot be loaded";
    EXPECT_NE(fallback.output.find(save + ": damaged: byte 1055"), std::string::npos) << fallback.output;
    // The expected size is taken from the file, so this check survives a change in the length of
    // the encoded save.
    EXPECT_NE(fallback.output.find(backup + ": valid save (" + std::to_string(FileText(original).size()) +
                                   " bytes), read from the last good copy"),
              std::string::npos)
        << fallback.output;

    const CommandResult good = RunTool("check " + original);
    EXPECT_EQ(good.exitCode, 0) << good.output;
    EXPECT_NE(good.output.find(original + ": valid save"), std::string::npos) << good.output;
    EXPECT_NE(good.output.find("read from the save"), std::string::npos) << good.output;

    for (const char* command : {"check ", "dump "}) {
        SCOPED_TRACE(command);
        const CommandResult rectangular = RunTool(command + data + "save-rectangular-array.bin");
        EXPECT_EQ(rectangular.exitCode, 1);
        EXPECT_NE(rectangular.output.find("unsupported: byte 22: unsupported array shape 2 (rectangular"),
                  std::string::npos)
            << rectangular.output;
        // The two verdicts exclude each other: a stream reported as unsupported must not be called
        // damaged as well.
        EXPECT_EQ(rectangular.output.find("damaged"), std::string::npos) << rectangular.output;
    }
}
