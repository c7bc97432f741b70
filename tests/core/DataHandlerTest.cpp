/*
 * Exercises the saved progress end to end, with real files in a temporary folder: first start,
 * later starts, wallet changes, damaged files and the screens fed from the record. Spawning a
 * handler loads the save file into its data member, the tests change that record through the
 * handler or directly, and then the file is read back to see what reached the disk. The save file,
 * its .bak copy and the numbered .damaged- copies are the state that connects the steps, so most
 * checks depend on the order of the saves before them. A restart is played by destroying the
 * handler and spawning another on the same folder.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include <unistd.h>

#include "core/CoreTypes.h"
#include "core/DataHandler.h"
#include "core/EconomyData.h"
#include "core/RuntimeResources.h"
#include "core/SaveLoadManager.h"
#include "core/save/GameDataCodec.h"
#include "core/save/SaveFileIO.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/ui/Text.h"
#include "services/Analytics.h"
#include "services/ServiceLog.h"
#include "support/TempDir.h"

namespace
{
// A file that cannot be opened gives an empty vector and no error, so a test that relies on the
// content has to check that it is not empty.
std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file. An empty vector still creates the file, which is enough to occupy a
// name.
void PutBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A file that does not decode gives an empty optional, so comparing the result with an expected
// record fails the test instead of reading a missing value.
std::optional<GameData> Decoded(const std::string& path)
{
    DecodeResult r = DecodeGameData(FileBytes(path));
    return r.Ok() ? std::move(r.data) : std::nullopt;
}

// The default save with the wallet's member name KeyValuePairs turned into KeyValuePairz.
const std::string WALLET_NAME_DAMAGED = STREETPAINT_TEST_DATA "/robustness/save-wallet-name-damaged.bin";

// A data folder of its own and a world with the progression types registered.
class Progression : public testing::Test
{
protected:
    // The data path, service log, asset root and resource cache are reached through static calls
    // and outlive a test's world, so each test sets them again before it spawns anything.
    void SetUp() override
    {
        RegisterCoreTypes();
        RegisterServiceTypes();
        Paths::SetPersistentDataPath(dir.path);
        Settings::Reload();
        ServiceLog::Clear();
        Assets::SetRoot(STREETPAINT_TEST_ASSETS);
        Resources::ClearCache();
    }

    // The handler has loaded its data by the time this returns; the tests read it without stepping
    // the world.
    DataHandler& StartHandler(const std::string& name = "Data") { return world.Spawn<DataHandler>(name); }

    // The app closed and opened again: the running handler goes, a new one comes alive.
    DataHandler& Restart(DataHandler& running)
    {
        // The step lets the destruction finish before the next handler starts. While the old one
        // is still registered, a new one counts as a duplicate and removes itself. The reference
        // passed in is dead afterwards, so callers go on with the returned one.
        world.Destroy(running.Owner());
        world.Step(1);
        return StartHandler();
    }

    std::string SaveFile() const { return dir.path + "/RaceGameData"; }
    std::string BackupFile() const { return dir.path + "/RaceGameData.bak"; }
    std::string DamagedFile(int n) const { return dir.path + "/RaceGameData.damaged-" + std::to_string(n); }

    // Declared before the world, so it is destroyed after it: the folder still exists while the
    // world's objects go.
    TempDir dir;
    HeadlessWorld world;
};
}  // namespace

TEST_F(Progression, FirstStartWritesAndLoadsTheDefaults)
{
    ASSERT_FALSE(std::filesystem::exists(SaveFile()));
    DataHandler& handler = StartHandler();
    ASSERT_TRUE(std::filesystem::exists(SaveFile()));
    EXPECT_EQ(handler.data, GameData());
    EXPECT_EQ(*handler.data.playerData.playerDataDic.Find("balance"), 200);
    EXPECT_EQ(Application::TargetFrameRate(), 60);
    EXPECT_EQ(Application::SleepTimeout(), Application::SLEEP_NEVER);
    EXPECT_TRUE(handler.Owner().KeptAcrossScenes());
    EXPECT_EQ(DataHandler::Instance(), &handler);
}

// The file is written before any handler exists, with values that differ from the defaults in the
// wallet, the guns and the levels. Equal bytes afterwards show that loading does not write the
// defaults over an existing save.
TEST_F(Progression, LaterStartLoadsTheSavedGraphAndLeavesTheFile)
{
    GameData saved;
    saved.playerData.playerDataDic.Set("balance", 1234);
    saved.gunsData[2].bought = true;
    saved.levels[3].unlocked = true;
    ASSERT_TRUE(SaveLoadManager::SaveDate(saved));
    const auto before = FileBytes(SaveFile());
    DataHandler& handler = StartHandler();
    EXPECT_EQ(handler.data, saved);
    EXPECT_EQ(FileBytes(SaveFile()), before);
}

TEST_F(Progression, ASecondHandlerRemovesItself)
{
    DataHandler& first = StartHandler("First");
    // Neither value is saved. The file still holds a balance of 200, so finding 999 at the end
    // shows that the second handler did not load the file over the first one's record.
    first.selectedLevelIndex = 4;
    first.data.playerData.playerDataDic.Set("balance", 999);
    world.LoadSceneFromText("Next", R"({"objects": [{"name": "Second", "components": [{"type": "DataHandler"}]}]})");
    EXPECT_EQ(world.FindObject("Second"), nullptr);
    EXPECT_EQ(DataHandler::Instance(), &first);
    EXPECT_EQ(first.selectedLevelIndex, 4);
    EXPECT_EQ(*first.data.playerData.playerDataDic.Find("balance"), 999);
}

TEST_F(Progression, WalletOperations)
{
    DataHandler& handler = StartHandler();
    auto balance = [&] { return *handler.data.playerData.playerDataDic.Find("balance"); };
    // Taken before any wallet change, as the baseline that shows whether a decrease wrote to the
    // disk.
    const auto fileAt200 = FileBytes(SaveFile());

    struct Case
    {
        int start, take, expected;
    };
    // The balance stops at zero: 200 - 300 gives 0 and not -100, while 500 - 300 leaves 200.
    for (const Case c : {Case{200, 300, 0}, Case{500, 300, 200}, Case{200, 200, 0}}) {
        handler.data.playerData.playerDataDic.Set("balance", c.start);
        handler.DecreamentData("balance", c.take);
        EXPECT_EQ(balance(), c.expected) << c.start << " - " << c.take;
    }
    EXPECT_EQ(FileBytes(SaveFile()), fileAt200) << "taking cash does not save";
    // Taking from a key the wallet lacks must not create the key.
    handler.DecreamentData("metal", 5);
    EXPECT_FALSE(handler.data.playerData.playerDataDic.ContainsKey("metal"));

    handler.data.playerData.playerDataDic.Set("balance", 200);
    // Unlike a decrease, an increase writes the record at once, so the 250 is expected both in
    // memory and in the file.
    handler.IncreamentData("balance", 50);
    EXPECT_EQ(balance(), 250);
    EXPECT_EQ(SaveLoadManager::LoadData()->playerData.playerDataDic, handler.data.playerData.playerDataDic);

    // Set in memory without a save. Finding it in the file below proves that the next call wrote
    // the whole record, although it had no "gold" to add to.
    handler.data.gunsData[1].bought = true;
    handler.IncreamentData("gold", 10);
    EXPECT_FALSE(handler.data.playerData.playerDataDic.ContainsKey("gold"));
    EXPECT_TRUE(SaveLoadManager::LoadData()->gunsData[1].bought) << "an absent key still saves";
}

// The level number in each text comes from selectedLevelIndex at the time of the call. A start
// sends a screen hit alone, while a completed or failed mission sends the hit first and then an
// interstitial.
TEST_F(Progression, MissionTextsAndAdverts)
{
    world.Spawn<Analytics>("Analytics");
    DataHandler& handler = StartHandler();
    handler.LogStart();
    handler.selectedLevelIndex = 3;
    handler.LogComplete();
    handler.selectedLevelIndex = 0;
    handler.LogFailed();
    handler.ShowRewardedAd();
    const std::vector<std::pair<ServiceRequest, std::string>> expected = {
        {ServiceRequest::ScreenHit, "Level 0 Started"},
        {ServiceRequest::ScreenHit, "Level 3 Completed"},
        {ServiceRequest::Interstitial, ""},
        {ServiceRequest::ScreenHit, "Level 0 Failed"},
        {ServiceRequest::Interstitial, ""},
        {ServiceRequest::RewardedVideo, ""}};
    // Comparing whole vectors checks the order and the number of requests too, so an extra advert
    // fails the test.
    std::vector<std::pair<ServiceRequest, std::string>> got;
    for (const auto& e : ServiceLog::Entries())
        got.emplace_back(e.kind, e.text);
    EXPECT_EQ(got, expected);
}

// Damage met while the game runs is treated differently from damage at start-up: Load leaves the
// record in memory as it was and does not move the file, and a later Save writes that record out.
TEST_F(Progression, DamagedOrMissingFilesKeepTheRecord)
{
    DataHandler& handler = StartHandler();
    handler.data.playerData.playerDataDic.Set("balance", 777);
    handler.Save();
    const GameData live = handler.data;

    // Half of a valid file starts like a real save but ends early.
    std::vector<uint8_t> bytes = FileBytes(SaveFile());
    bytes.resize(bytes.size() / 2);
    std::ofstream(SaveFile(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    {
        LogCapture log;
        handler.Load();
        EXPECT_EQ(handler.data, live);
        EXPECT_TRUE(log.Mentions("the save file is damaged and was not loaded")) << log.Dump();
        EXPECT_EQ(FileBytes(SaveFile()), bytes) << "the damaged file stays in place";
    }

    std::filesystem::remove(SaveFile());
    {
        LogCapture log;
        // A missing file gives an empty result and an error in the log, not a default record.
        EXPECT_FALSE(SaveLoadManager::LoadData());
        EXPECT_TRUE(log.HasAt(LogLevel::Error, "No Data File Saved"));
    }
    handler.Save();
    EXPECT_EQ(*SaveLoadManager::LoadData(), live) << "the next save recreates the file";

    // Bytes that are no save at all: logged, and the record stays.
    std::ofstream(SaveFile(), std::ios::binary | std::ios::trunc) << "not a save at all";
    LogCapture log;
    handler.Load();
    EXPECT_EQ(handler.data, live);
    EXPECT_TRUE(log.Mentions("the save file is damaged"));
}

// The sum is clamped instead of overflowing: INT32_MAX - 10 + 50 would be 40 too large and gives
// INT32_MAX. A negative amount is clamped at INT32_MIN, not at zero as in DecreamentData. The file
// must hold the clamped value as well.
TEST_F(Progression, IncreamentSaturatesAtTheLimits)
{
    DataHandler& handler = StartHandler();
    struct Case
    {
        int start, add, expected;
    };
    const Case cases[] = {
        {INT32_MAX - 10, 5, INT32_MAX - 5},
        {INT32_MAX - 10, 50, INT32_MAX},
        {INT32_MAX, INT32_MAX, INT32_MAX},
        {INT32_MIN + 1, -5, INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.add);
        handler.data.playerData.playerDataDic.Set("balance", c.start);
        handler.IncreamentData("balance", c.add);
        EXPECT_EQ(*handler.data.playerData.playerDataDic.Find("balance"), c.expected);
        EXPECT_EQ(*SaveLoadManager::LoadData()->playerData.playerDataDic.Find("balance"), c.expected);
    }
}

// A damaged save at start-up is kept under a name of its own and the last good copy, the file
// the latest save replaced, is loaded in its place; each later damaged file gets a new name.
TEST_F(Progression, StartWithADamagedSaveLoadsTheLastGoodCopy)
{
    // A pointer, because every restart replaces the handler.
    DataHandler* handler = &StartHandler();
    // This save holds 200 + 800 = 1000. The next one, with level 4 unlocked, pushes it into the
    // .bak file, so a recovery brings back the 1000 but not the unlocked level.
    handler->IncreamentData("balance", 800);
    const GameData rewarded = handler->data;
    handler->data.levels[4].unlocked = true;
    handler->Save();
    ASSERT_EQ(Decoded(BackupFile()), rewarded) << "the save kept the file it replaced";

    struct Case
    {
        const char* what;
        std::vector<uint8_t> damaged;
    };
    // Read before the loop, which overwrites the save file in its first round.
    std::vector<uint8_t> cut = FileBytes(SaveFile());
    cut.resize(cut.size() / 2);
    const Case cases[] = {
        {"the wallet's member name", FileBytes(WALLET_NAME_DAMAGED)},
        {"cut in half", cut},
    };
    // n picks the case and is also the number expected on the damaged copy: the first round leaves
    // copy 1, so the second has to use 2. The .bak file must survive the first recovery for the
    // second to work.
    for (int n = 1; n <= 2; ++n) {
        const Case& c = cases[n - 1];
        SCOPED_TRACE(c.what);
        // Catches a test data file that could not be read, which would otherwise pass as an empty
        // save.
        ASSERT_FALSE(c.damaged.empty());
        PutBytes(SaveFile(), c.damaged);
        LogCapture log;
        handler = &Restart(*handler);
        EXPECT_EQ(handler->data, rewarded);
        EXPECT_EQ(Decoded(SaveFile()), rewarded) << "the last good copy takes the save's place";
        EXPECT_EQ(FileBytes(DamagedFile(n)), c.damaged);
        EXPECT_FALSE(std::filesystem::exists(DamagedFile(n + 1)));
        EXPECT_TRUE(log.Mentions("it is kept as 'RaceGameData.damaged-" + std::to_string(n) + "'")) << log.Dump();
        EXPECT_TRUE(log.Mentions("the last good copy 'RaceGameData.bak' is loaded")) << log.Dump();
        // A successful recovery is logged below the error level.
        EXPECT_EQ(log.CountAt(LogLevel::Error), 0) << log.Dump();
    }
    EXPECT_EQ(FileBytes(DamagedFile(1)), cases[0].damaged) << "the second damaged file went beside the first";

    // Without a good copy the progress starts from the defaults, and the damaged file is kept all the same.
    std::filesystem::remove(BackupFile());
    PutBytes(SaveFile(), cases[0].damaged);
    handler = &Restart(*handler);
    EXPECT_EQ(handler->data, GameData());
    EXPECT_EQ(FileBytes(DamagedFile(3)), cases[0].damaged);
    EXPECT_EQ(Decoded(SaveFile()), GameData());
}

// A save file that cannot even be opened is never replaced by the next save: it is moved aside
// first, and when that is impossible too nothing is written.
TEST_F(Progression, ASaveNeverReplacesAFileItCouldNotRead)
{
    DataHandler& handler = StartHandler();
    handler.IncreamentData("balance", 100);  // the default file becomes the last good copy
    const std::vector<uint8_t> good = FileBytes(SaveFile());
    struct Case
    {
        const char* what;
        bool asRoot;  // root reads any file whatever its mode
        std::function<void()> block;
    };
    const Case cases[] = {
        {"a folder in its place", true,
         [&] {
             std::filesystem::remove(SaveFile());
             std::filesystem::create_directory(SaveFile());
             // The file inside lets the test tell a folder that was moved whole from one that was
             // deleted and made anew.
             PutBytes(SaveFile() + "/inside", good);
         }},
        {"no permission to read", false,
         [&] { std::filesystem::permissions(SaveFile(), std::filesystem::perms::none); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A skipped case does not raise n, so n stays equal to the number of damaged copies made.
        if (::geteuid() == 0 && !c.asRoot)
            continue;
        c.block();
        ++n;
        handler.IncreamentData("balance", 1);
        // The moved file keeps its mode, so access is given back here. The call throws if the copy
        // does not exist.
        std::filesystem::permissions(DamagedFile(n), std::filesystem::perms::owner_all);
        EXPECT_TRUE(std::filesystem::exists(DamagedFile(n)));
        EXPECT_EQ(Decoded(SaveFile()), handler.data);
    }
    EXPECT_EQ(FileBytes(DamagedFile(1) + "/inside"), good);

    // Every name for a damaged copy taken: the unreadable file stays, and so does the last good copy.
    for (int i = n + 1; i <= MAX_DAMAGED_COPIES; ++i)
        PutBytes(DamagedFile(i), {});
    // The last round left a regular save file, so the folder can be put in its place again, this
    // time with no free name to move it to.
    cases[0].block();
    const std::vector<uint8_t> backup = FileBytes(BackupFile());
    LogCapture log;
    handler.IncreamentData("balance", 1);
    EXPECT_TRUE(std::filesystem::is_directory(SaveFile()));
    EXPECT_EQ(FileBytes(SaveFile() + "/inside"), good);
    EXPECT_EQ(FileBytes(BackupFile()), backup);
    EXPECT_TRUE(log.Mentions("nor moved aside")) << log.Dump();
    EXPECT_GE(log.CountAt(LogLevel::Error), 1);

    // So too at start-up: the last good copy is loaded, and the file in the way stays untouched.
    const std::optional<GameData> lastGood = Decoded(BackupFile());
    // The .bak file still holds the defaults from the first save: in the loop each unreadable file
    // was moved aside and never became the good copy.
    ASSERT_EQ(lastGood, GameData());
    DataHandler& restarted = Restart(handler);
    EXPECT_EQ(restarted.data, *lastGood);
    EXPECT_EQ(FileBytes(SaveFile() + "/inside"), good);
}

// The table must have one entry per level and per gun of the save record, since both are addressed
// by the same indexes.
TEST_F(Progression, LevelTable)
{
    RuntimeResources* table = RuntimeResources::Instance();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->levels.size(), GameData::LEVEL_COUNT);
    ASSERT_EQ(table->gunSkins.size(), GameData::GUN_COUNT);
    for (const GunSkin& skin : table->gunSkins) {
        EXPECT_EQ(skin.uiImages.size(), 3u) << skin.gunName;
        EXPECT_EQ(skin.textures.size(), 3u) << skin.gunName;
    }
    for (size_t i = 1; i < table->levels.size(); ++i) {
        EXPECT_GT(table->levels[i].cashReward, table->levels[i - 1].cashReward) << "later levels pay better";
        EXPECT_TRUE(Assets::ValidName(table->levels[i].sceneName));
    }
    EXPECT_EQ(RuntimeResources::Instance(), table) << "loaded once";
    EXPECT_EQ(table->Level(10), nullptr);

    TempDir empty;
    Assets::SetRoot(empty.path);
    // Without clearing the cache the table loaded above could still be found, and the empty folder
    // would not be noticed.
    Resources::ClearCache();
    LogCapture log;
    EXPECT_EQ(RuntimeResources::Instance(), nullptr);
    EXPECT_EQ(RuntimeResources::Instance(), nullptr);
    // A failed lookup is not remembered: each of the two calls searches again and reports again.
    EXPECT_EQ(log.Count("There is no resouce manager in the resources folder"), 2);
    // The root is shared by the whole process and must not be left pointing at a folder that is
    // about to be deleted.
    Assets::SetRoot(STREETPAINT_TEST_ASSETS);
    Resources::ClearCache();
}

TEST_F(Progression, EconomyTextsFollowTheWallet)
{
    DataHandler& handler = StartHandler();
    GameObject& screen = world.CreateObject("Shop");
    Text& cash = world.CreateObject("Cash", &screen).AddComponent<Text>();
    Text& metal = world.CreateObject("Metal", &screen).AddComponent<Text>();
    metal.SetText("--");
    EconomyData& economy = screen.AddComponent<EconomyData>();
    // The text fields are assigned before the first step, in which the component fills them from
    // the wallet.
    economy.cashText = &cash;
    economy.scrapMetal = &metal;  // brickText left out: optional
    world.Step(1);
    EXPECT_EQ(cash.text, "200");
    EXPECT_EQ(metal.text, "--") << "a default wallet has no \"metal\"";
    handler.DecreamentData("balance", 75);
    // The text follows the record during a step, not at the moment of the change: 200 - 75 shows
    // as 125 after this one.
    world.Step(1);
    EXPECT_EQ(cash.text, "125");
}
