#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/CoreTypes.h"
#include "core/DataHandler.h"
#include "core/EconomyData.h"
#include "core/RuntimeResources.h"
#include "core/SaveLoadManager.h"
#include "core/save/GameDataCodec.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/ui/Text.h"
#include "services/Analytics.h"
#include "services/ServiceLog.h"
#include "support/TempDir.h"

namespace
{
std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A data folder of its own and a world with the progression types registered.
class Progression : public testing::Test
{
protected:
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

    DataHandler& StartHandler(const std::string& name = "Data") { return world.Spawn<DataHandler>(name); }

    std::string SaveFile() const { return dir.path + "/RaceGameData"; }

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
    const auto fileAt200 = FileBytes(SaveFile());

    struct Case
    {
        int start, take, expected;
    };
    for (const Case c : {Case{200, 300, 0}, Case{500, 300, 200}, Case{200, 200, 0}}) {
        handler.data.playerData.playerDataDic.Set("balance", c.start);
        handler.DecreamentData("balance", c.take);
        EXPECT_EQ(balance(), c.expected) << c.start << " - " << c.take;
    }
    EXPECT_EQ(FileBytes(SaveFile()), fileAt200) << "taking cash does not save";
    handler.DecreamentData("metal", 5);
    EXPECT_FALSE(handler.data.playerData.playerDataDic.ContainsKey("metal"));

    handler.data.playerData.playerDataDic.Set("balance", 200);
    handler.IncreamentData("balance", 50);
    EXPECT_EQ(balance(), 250);
    EXPECT_EQ(SaveLoadManager::LoadData()->playerData.playerDataDic, handler.data.playerData.playerDataDic);

    handler.data.gunsData[1].bought = true;
    handler.IncreamentData("gold", 10);
    EXPECT_FALSE(handler.data.playerData.playerDataDic.ContainsKey("gold"));
    EXPECT_TRUE(SaveLoadManager::LoadData()->gunsData[1].bought) << "an absent key still saves";
}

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
    std::vector<std::pair<ServiceRequest, std::string>> got;
    for (const auto& e : ServiceLog::Entries())
        got.emplace_back(e.kind, e.text);
    EXPECT_EQ(got, expected);
}

TEST_F(Progression, DamagedOrMissingFilesKeepTheRecord)
{
    DataHandler& handler = StartHandler();
    handler.data.playerData.playerDataDic.Set("balance", 777);
    handler.Save();
    const GameData live = handler.data;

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
    Resources::ClearCache();
    LogCapture log;
    EXPECT_EQ(RuntimeResources::Instance(), nullptr);
    EXPECT_EQ(RuntimeResources::Instance(), nullptr);
    EXPECT_EQ(log.Count("There is no resouce manager in the resources folder"), 2);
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
    economy.cashText = &cash;
    economy.scrapMetal = &metal;  // brickText left out: optional
    world.Step(1);
    EXPECT_EQ(cash.text, "200");
    EXPECT_EQ(metal.text, "--") << "a default wallet has no \"metal\"";
    handler.DecreamentData("balance", 75);
    world.Step(1);
    EXPECT_EQ(cash.text, "125");
}
