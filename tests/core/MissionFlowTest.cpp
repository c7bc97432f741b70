// The mission's flow: intro, match and end; the countdown to failure; completing or failing
// once; the level progress, reward and save; the end panels' scene changes; pause; and a
// mission that goes on when its managers or its level's table row are missing.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/GameTypes.h"
#include "characters/Actor.h"
#include "characters/CharacterHealth.h"
#include "characters/CharacterMotor.h"
#include "core/DataHandler.h"
#include "core/GameManager.h"
#include "core/MenuPlaceholder.h"
#include "core/SaveLoadManager.h"
#include "core/SoundManager.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/tween/CutScene.h"
#include "engine/tween/UiTween.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "hud/LevelCanvas.h"
#include "services/ServiceLog.h"
#include "support/TempDir.h"

namespace
{
// Plays whole missions in a headless world and checks what a GameManager does to its timer, the
// HUD, the save and the scenes. The fixture writes a level table and small scene files to a
// temporary folder, and its helpers build the data handler, HUD, characters and controller in
// code. A test then steps the world so that components start and queued scene changes happen,
// calls the mission's methods, and reads the results from fields, HUD texts, the service log and
// the saved file. The mission's two events feed the counters `completed` and `failed`, which show
// whether an ending was raised once, twice or not at all.
constexpr int LEVELS = 10;

// Level i of the test table: scene "Level<i>" holding one controller, 300 s, 500 cash.
std::string LevelTable()
{
    std::string rows;
    for (int i = 0; i < LEVELS; ++i) {
        // JSON allows no trailing comma, so the comma goes in front of each row but the first.
        if (i > 0)
            rows += ",";
        // For i = 2 this gives levelName "L2" and sceneName "Level2". The scene name has to match
        // the file the fixture writes, scenes/Level2.json, or the level cannot be loaded.
        rows += R"({"levelName": "L)" + std::to_string(i) + R"(", "sceneName": "Level)" + std::to_string(i) +
                R"(", "levelTime": 300, "cashReward": 500})";
    }
    return R"({"record": {"type": "RuntimeResources", "levels": [)" + rows + "]}}";
}

int Balance(const GameData& data)
{
    const int* balance = data.playerData.playerDataDic.Find("balance");
    // A record without a "balance" entry reads as -1, so it is not mistaken for an empty wallet of
    // 0.
    return balance ? *balance : -1;
}

// Stands in for the quest manager: records what the mission asked of it, and when.
struct QuestRecorder : MissionQuests
{
    // Kept in call order, so one comparison checks which calls came, how often and in what order.
    std::vector<std::string> calls;
    void InitQuest() override { calls.push_back("InitQuest"); }
    void StartQuest() override { calls.push_back("StartQuest"); }
};
// The lookup is a lambda without captures, so it reaches the test's local recorder through this
// pointer.
QuestRecorder* recorder = nullptr;

// GoogleTest builds a new fixture for each test, so the world, folders and counters start afresh.
// Settings, the service log, the asset root, the resource cache and the random seed are static and
// outlive a test, which is why the constructor sets them again.
class MissionFlow : public testing::Test
{
protected:
    MissionFlow()
    {
        // Scene files name their components by text, such as "GameManager", so the types must be
        // registered before a scene is loaded.
        RegisterGameTypes();
        PrepareWorld(world);
        // Saves go to this test's own folder, so LoadData cannot pick up progress left by another
        // test.
        Paths::SetPersistentDataPath(save.path);
        Settings::Reload();
        ServiceLog::Clear();
        assets.Write("resources/resources.json", LevelTable());
        for (int i = 0; i < LEVELS; ++i)
            assets.Write("scenes/Level" + std::to_string(i) + ".json",
                         R"({"objects": [{"name": "Mission", "components": [{"type": "GameManager"}]}]})");
        // The fallback is Level3 while the menu test expects to return to Level5, so a menu that
        // forgot the last level would be noticed.
        assets.Write("scenes/Menu.json", R"({"objects": [{"name": "Menu", "components": [
            {"type": "MenuPlaceholder", "fallbackScene": "Level3"}]}]})");
        Assets::SetRoot(assets.path);
        // Cleared after the root has changed, so that a level table cached from the former root is
        // not served in place of the one just written.
        Resources::ClearCache();
        // A fixed seed makes the random level picks the same on each run.
        Random::Seed(7);
    }

    ~MissionFlow() override
    {
        // The lookup is static and would otherwise still lead to a recorder that went out of scope
        // with its test. It is reset here, before the world member is destroyed.
        GameManager::questManagerLookup = nullptr;
        Assets::SetRoot(STREETPAINT_TEST_ASSETS);
        Resources::ClearCache();
    }

    DataHandler& Data(int level = 0)
    {
        DataHandler& data = world.Spawn<DataHandler>("Data");
        // The index is stored as given, so a test can select a level that has no row, such as 42.
        data.selectedLevelIndex = level;
        return data;
    }

    // A controller whose fields are set before it comes alive, as a scene would.
    GameManager& Mission(float levelTime = 30.0f, CutScene* intro = nullptr, GameObject* player = nullptr)
    {
        GameObject& o = world.CreateObject("Mission");
        // An inactive owner holds back the component's start-up until the fields below are filled
        // in. Activating it first would let the mission start without its intro, player and time.
        o.SetActive(false);
        GameManager& m = o.AddComponent<GameManager>();
        m.levelTime = levelTime;
        m.timeLine = intro;
        m.mainPlayer = player;
        // Matches the scenes/Menu.json written by the constructor.
        m.mainMenuScenName = "Menu";
        m.OnLevelComplete.AddListener([this] { ++completed; });
        m.OnLevelFailed.AddListener([this] { ++failed; });
        o.SetActive(true);
        return m;
    }

    // `active` is the character's own state flag, not that of its object, which ends up active
    // either way. In these tests team 1 is the player's side and team 0 the enemy's.
    CharacterMotor& Character(const char* name, int team, bool active)
    {
        GameObject& o = world.CreateObject(name);
        o.SetActive(false);
        o.AddComponent<Actor>().actorID = team;
        o.AddComponent<CharacterHealth>().startingHealth = 100.0f;
        CharacterMotor& motor = o.AddComponent<CharacterMotor>();
        motor.states.isActive = active;
        o.SetActive(true);
        return motor;
    }

    // Borrowed pointers into the world: they are good until the canvas's owner is destroyed.
    // `failed` here is the failure text, not the fixture's counter of the same name.
    struct Hud
    {
        LevelCanvas* canvas;
        GameObject* group;
        Text* timer;
        Image* clock;
        Text* failed;
        Text* level;
        Text* health;
        Text* time;
        UiTween* pulse;
    };

    // The level HUD: a countdown group (off until the match) with the timer, its clock and
    // its pulse, the failure text and the reward figures.
    Hud LevelHud()
    {
        Hud h{};
        GameObject& root = world.CreateObject("Level HUD");
        // Kept inactive until the canvas has all its references, so it does not start with empty
        // ones.
        root.SetActive(false);
        h.group = &world.CreateObject("Countdown", &root);
        h.group->SetActive(false);
        GameObject& timer = world.CreateObject("Timer", h.group);
        h.timer = &timer.AddComponent<Text>();
        h.pulse = &timer.AddComponent<UiTween>();
        h.pulse->kind = UiTweenKind::PunchScale;
        h.pulse->loops = -1;
        // The clock is not handed to the canvas. It is a child of the timer, and the first test
        // expects its image to be switched together with the timer's text.
        h.clock = &world.CreateObject("Clock", &timer).AddComponent<Image>();
        h.failed = &world.CreateObject("Failed", &root).AddComponent<Text>();
        h.level = &world.CreateObject("Level Reward", &root).AddComponent<Text>();
        h.health = &world.CreateObject("Health Reward", &root).AddComponent<Text>();
        h.time = &world.CreateObject("Time Reward", &root).AddComponent<Text>();
        h.canvas = &root.AddComponent<LevelCanvas>();
        h.canvas->timerText = h.timer;
        h.canvas->failedText = h.failed;
        h.canvas->challengeReward = h.level;
        h.canvas->healthRewardTxt = h.health;
        h.canvas->timeRewardTxt = h.time;
        h.canvas->hud = {h.group};
        root.SetActive(true);
        return h;
    }

    // The player: team 1 with a health, hurt down to `health` once it has started.
    GameObject& Player(float health)
    {
        CharacterMotor& motor = Character("Player", 1, false);
        // The health must have taken its starting 100 before it is lowered, or the start would
        // overwrite the value set below. The step also advances whatever else is in the world, so
        // the tests call this before they create the mission.
        world.Step(1);
        motor.GetComponent<CharacterHealth>()->SetCurrentHealth(health);
        return motor.Owner();
    }

    // Members are destroyed in reverse order, so the world goes before the folders that its save
    // and asset paths point to.
    TempDir save;
    TempDir assets;
    HeadlessWorld world;
    int completed = 0;
    int failed = 0;
};
}  // namespace

TEST_F(MissionFlow, IntroThenMatchWakesThePlayersSideAndStartsTheQuest)
{
    QuestRecorder quests;
    recorder = &quests;
    GameManager::questManagerLookup = []() -> MissionQuests* { return recorder; };
    LogCapture log;
    Data(2);
    Hud hud = LevelHud();
    CharacterMotor& player = Character("Player", 1, false);
    CharacterMotor& ally = Character("Ally", 1, false);
    CharacterMotor& enemy = Character("Gangster", 0, true);
    GameObject& introObject = world.CreateObject("Intro");
    CutScene& intro = introObject.AddComponent<CutScene>();
    intro.duration = 1.0f;
    GameManager& mission = Mission(45.0f, &intro);
    // A step is 1/60 s, so 1 + 110 steps make about 0.93 s of game time, still inside the 1 s
    // intro. The 20 steps after that bring it to about 1.09 s, past its end.
    world.Time().timeScale = 0.5f;  // the intro's wait runs on game time: two real seconds

    world.Step(1);
    EXPECT_FLOAT_EQ(mission.timer, 45.0f);
    EXPECT_FALSE(mission.criticalTime);
    // The quest is prepared at the mission's start, but StartQuest has to wait for the match.
    EXPECT_EQ(quests.calls, std::vector<std::string>{"InitQuest"});
    EXPECT_TRUE(log.Mentions("\"Level 2 Started\"")) << log.Dump();

    // Intro: HUD groups off, countdown hidden, the characters as the scene made them.
    world.Step(110);
    EXPECT_FALSE(hud.group->ActiveSelf());
    EXPECT_FALSE(hud.timer->Enabled());
    EXPECT_FALSE(hud.clock->Enabled());
    // 111 steps have run by now, so a count of 100 or more shows that this message repeats during
    // the intro and is not held to one report.
    EXPECT_GE(log.Count(GameManager::NO_TIME_TEXT), 100);
    EXPECT_FALSE(player.states.isActive);
    EXPECT_FALSE(ally.states.isActive);
    EXPECT_TRUE(enemy.states.isActive);
    EXPECT_EQ(quests.calls.size(), 1u);

    // Match.
    world.Step(20);
    EXPECT_TRUE(hud.group->ActiveSelf());
    EXPECT_EQ(quests.calls, (std::vector<std::string>{"InitQuest", "StartQuest"}));
    EXPECT_TRUE(player.states.isActive);
    EXPECT_TRUE(ally.states.isActive);
    EXPECT_FALSE(enemy.states.isActive) << "enemies wait until something wakes them";
    // The list of characters includes the player's own motor: player, ally and enemy make three,
    // of which one is an enemy.
    EXPECT_EQ(mission.AICharacters.size(), 3u);
    EXPECT_EQ(mission.enemyCharacters.size(), 1u);
    EXPECT_FALSE(mission.onTimer) << "only a timed objective starts the countdown";

    // An objective with a time limit starts it; one without stops it and hides it again.
    mission.StartTimer(120.0f);
    world.Step(1);
    EXPECT_TRUE(hud.timer->Enabled());
    EXPECT_TRUE(hud.clock->Enabled());
    // One step at half speed takes about 0.008 s off the 120, and the 119.99 left still rounds to
    // two minutes.
    EXPECT_EQ(hud.timer->text, "02:00");
    mission.StopTimer();
    // Read after StopTimer, so any change over the next five steps would mean that the countdown
    // was still running.
    const float frozen = mission.timer;
    world.Step(5);
    EXPECT_FALSE(hud.timer->Enabled());
    EXPECT_FLOAT_EQ(mission.timer, frozen);
    EXPECT_EQ(failed + completed, 0);
    EXPECT_EQ(log.CountAt(LogLevel::Error), 0) << log.Dump();
}

TEST_F(MissionFlow, CountdownRunsOutAndFailsTheMissionWithoutSaving)
{
    DataHandler& data = Data(1);
    Hud hud = LevelHud();
    world.frameSeconds = 0.3f;
    GameManager& mission = Mission();
    world.Step(2);  // past the (absent) intro
    // A full copy, taken once start-up is over, so that the comparison below sees just what the
    // failure did.
    const GameData before = data.data;
    mission.StartTimer(1.2f);

    world.Step(1);
    EXPECT_NEAR(mission.timer, 0.9f, 1e-5f);
    EXPECT_EQ(hud.timer->text, "00:01") << "0.9 s shows as the nearest second";
    EXPECT_FALSE(mission.gameover);

    // The 0.9 s left over from the last step is tested before another 0.3 s is taken off. The
    // timer therefore stays at 0.9 and does not drop to 0.6, as the check after the ending
    // confirms.
    world.Step(1);  // below 1.0 s: time up
    EXPECT_TRUE(mission.gameover);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(hud.failed->text, "Times Up \n\n Better KeepUp Next Time");
    EXPECT_EQ(ServiceLog::Count(ServiceRequest::Interstitial), 1);
    EXPECT_EQ(ServiceLog::Entries().back().kind, ServiceRequest::Interstitial);

    // Ended: the countdown freezes, neither ending follows.
    world.Step(5);
    // `gameover` is already set, so both calls must return without raising an event or paying a
    // reward.
    mission.MissionComplete();
    mission.MissionFailed();
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(completed, 0);
    EXPECT_NEAR(mission.timer, 0.9f, 1e-5f);
    EXPECT_TRUE(data.data == before) << "failing changes no progress";
    const std::optional<GameData> saved = SaveLoadManager::LoadData();
    // A saved record must exist even though failing adds nothing to it. It still shows level 1 as
    // not cleared and the balance from before the countdown.
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->levels[1].cleared);
    EXPECT_EQ(Balance(*saved), Balance(before));
}

TEST_F(MissionFlow, LowTimePulsesTheTimerAndBlendsToTheLowTimeMix)
{
    AudioMixer mixer;
    mixer.name = "TestMixer";
    mixer.groups.resize(2);
    mixer.groups[0].name = "Master";
    mixer.groups[1].name = "Music";
    mixer.groups[1].parent = "Master";
    mixer.snapshots.resize(2);
    mixer.snapshots[0].name = "Normal";
    mixer.snapshots[1].name = "LowTime";
    // The low-time snapshot gives a gain for Music alone, and "Normal" lists none, so the blend
    // shows up as Music falling towards 0.25.
    mixer.snapshots[1].gains.resize(1);
    mixer.snapshots[1].gains[0].group = "Music";
    mixer.snapshots[1].gains[0].volume = 0.25f;
    mixer.Prepare();
    SoundManager& sound = world.Spawn<SoundManager>("Sound");
    sound.lowTimeSnapShot = mixer.FindSnapshot("LowTime");
    Data();
    Hud hud = LevelHud();
    world.frameSeconds = 0.5f;
    // The cap on a frame's time is set to the frame length itself, so each step counts its full
    // 0.5 s.
    world.Time().maximumDeltaTime = 0.5f;
    GameManager& mission = Mission();
    world.Step(2);
    // The countdown belongs to the match. If the intro were still running, the cases below would
    // say nothing about the limit.
    ASSERT_TRUE(hud.group->ActiveSelf());

    struct Case
    {
        float start;
        bool critical;
    };
    // Each case loses 0.5 s in its one step: 51.5 becomes 51.0, which is not yet critical, and
    // 51.49 becomes 50.99, which is. The last case starts again at 200 and shows that the flag and
    // the pulse are switched off again.
    for (const Case c : {Case{51.5f, false}, Case{51.49f, true}, Case{200.0f, false}}) {
        SCOPED_TRACE(c.start);
        mission.StartTimer(c.start);
        world.Step(1);
        EXPECT_EQ(mission.criticalTime, c.critical) << mission.timer;
        EXPECT_EQ(hud.pulse->IsPlaying(), c.critical);
    }
    // The blend is asked for on every counted frame, whatever the time left, so the mix
    // keeps closing in on the low-time gains.
    const float earlier = mixer.FindGroup("Music")->gain;
    world.Step(2);
    const float later = mixer.FindGroup("Music")->gain;
    EXPECT_LT(later, earlier);
    // Below 0.3 the blend is almost done, and the next check makes sure it does not overshoot its
    // target of 0.25.
    EXPECT_LT(later, 0.3f);
    EXPECT_GE(later, 0.25f);
    EXPECT_FLOAT_EQ(mixer.SnapshotWeight(*mixer.FindSnapshot("LowTime")), 1.0f);
}

TEST_F(MissionFlow, CompletionMarksTheLevelUnlocksTheNextPaysAndSaves)
{
    struct Case
    {
        int level;
        int nextUnlocked;
    };
    // The last level unlocks the first, which already is.
    for (const Case c : {Case{4, 5}, Case{9, 0}}) {
        SCOPED_TRACE(c.level);
        DataHandler& data = Data(c.level);
        Hud hud = LevelHud();
        GameObject& player = Player(73.5f);
        GameManager& mission = Mission(300.0f, nullptr, &player);
        world.Step(2);
        // Read anew in each case, because the first case's reward has already been saved. The
        // expected sums count from whatever the wallet holds now.
        const int balance = Balance(data.data);
        mission.StartTimer(300.0f);
        // Set by hand to avoid stepping through two minutes. Time used counts from 300, which is
        // both the row's time and the countdown just started.
        mission.timer = 180.6f;

        mission.MissionComplete();
        // Time used 119.4 -> 119, health left 73.5 -> 73, and the level's 500.
        EXPECT_EQ(hud.level->text, "500");
        EXPECT_EQ(hud.health->text, "73");
        EXPECT_EQ(hud.time->text, "119");
        // 692 is 500 + 73 + 119. Each part is cut to a whole number; rounding 73.5 up would give
        // 693.
        EXPECT_EQ(Balance(data.data), balance + 692);
        EXPECT_EQ(completed, 1);
        EXPECT_EQ(ServiceLog::Count(ServiceRequest::Interstitial), 1);

        // Read from the file and not from the live record, so a reward that was paid but not saved
        // would fail here.
        const std::optional<GameData> saved = SaveLoadManager::LoadData();
        ASSERT_TRUE(saved);
        EXPECT_TRUE(saved->levels[size_t(c.level)].cleared);
        EXPECT_TRUE(saved->levels[size_t(c.nextUnlocked)].unlocked);
        EXPECT_EQ(Balance(*saved), balance + 692);
        EXPECT_TRUE(*saved == data.data) << "the live record is the one read back";

        // Once only: a later completion or failure pays nothing and raises nothing.
        mission.MissionComplete();
        mission.MissionFailed();
        EXPECT_EQ(Balance(data.data), balance + 692);
        EXPECT_EQ(completed, 1);
        EXPECT_EQ(failed, 0);

        // The mission, data handler and HUD must be gone before the next case builds its own, or
        // the lookups could find the old ones. The step below lets the destruction take effect.
        Destroy(mission.Owner());
        Destroy(data.Owner());
        Destroy(hud.canvas->Owner());
        Destroy(player);
        world.Step(1);
        // The counter and the service log run on across cases, and the next case again expects
        // exactly one of each.
        completed = 0;
        ServiceLog::Clear();
    }
}

TEST_F(MissionFlow, RewardNeverTakesCashFromTheWallet)
{
    struct Case
    {
        const char* what;
        float controllerTime;  // the countdown at scene start
        bool timed;            // an objective started the countdown from the row's 300 s
        float health;
        int timeReward, healthReward;
    };
    // The time part is 300 - 250 = 50 in the first case. In the second, 300 - 400 would be -100
    // and is held at 0. Once timed, 300 - 290 = 10 is paid whatever the controller's own value
    // was, and a health of -20 counts as 0.
    const Case cases[] = {
        // Never started: the time part is the row's 300 less the controller's own value.
        {"untimed, shorter controller", 250.0f, false, 100.0f, 50, 100},
        {"untimed, longer controller", 400.0f, false, 100.0f, 0, 100},
        {"timed, 10 s used", 400.0f, true, 100.0f, 10, 100},
        {"dead player", 30.0f, true, -20.0f, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataHandler& data = Data(3);
        Hud hud = LevelHud();
        GameObject& player = Player(c.health);
        GameManager& mission = Mission(c.controllerTime, nullptr, &player);
        world.Step(2);
        if (c.timed) {
            mission.StartTimer(300.0f);
            mission.timer = 290.0f;
        }
        const int balance = Balance(data.data);
        mission.MissionComplete();
        EXPECT_EQ(hud.time->text, std::to_string(c.timeReward));
        EXPECT_EQ(hud.health->text, std::to_string(c.healthReward));
        // Neither part may go below zero, so the wallet gains at least the level's 500.
        EXPECT_EQ(Balance(data.data), balance + 500 + c.timeReward + c.healthReward);

        Destroy(mission.Owner());
        Destroy(data.Owner());
        Destroy(hud.canvas->Owner());
        Destroy(player);
        world.Step(1);
    }
}

TEST_F(MissionFlow, NextLevelGoesOnWrapsAroundAndPicksAtRandomOnceAllAreCleared)
{
    // The data handler outlives the scene changes, so this reference stays good for the whole
    // test.
    DataHandler& data = Data(8);
    Mission();
    world.Step(1);

    // Each scene change replaces the controller, so it is looked up again before every call. The
    // new scene is in place after the following step.
    GameManager::Instance()->NextLevel();
    world.Step(1);
    EXPECT_EQ(world.ActiveScene().Name(), "Level9");
    EXPECT_EQ(data.selectedLevelIndex, 9);
    GameManager::Instance()->NextLevel();
    world.Step(1);
    EXPECT_EQ(world.ActiveScene().Name(), "Level0") << "after the last level comes the first";
    EXPECT_EQ(data.selectedLevelIndex, 0);

    // All cleared: any level, the one just played included.
    for (LevelData& level : data.data.levels)
        level.cleared = true;
    std::set<int> picked;
    bool repeated = false;
    // If all ten levels are equally likely, sixty picks miss at least one in roughly 2 % of runs.
    // The fixture's fixed seed keeps the outcome the same each time.
    for (int i = 0; i < 60; ++i) {
        const int before = data.selectedLevelIndex;
        GameManager::Instance()->NextLevel();
        world.Step(1);
        ASSERT_GE(data.selectedLevelIndex, 0);
        ASSERT_LT(data.selectedLevelIndex, LEVELS);
        EXPECT_EQ(world.ActiveScene().Name(), "Level" + std::to_string(data.selectedLevelIndex));
        picked.insert(data.selectedLevelIndex);
        repeated = repeated || data.selectedLevelIndex == before;
    }
    EXPECT_EQ(picked.size(), size_t(LEVELS)) << "sixty picks of ten reach every level";
    EXPECT_TRUE(repeated) << "the same level may come again";
}

TEST_F(MissionFlow, RestartAndMainMenuLoadTheirScenesAndTheMenuLeadsBack)
{
    DataHandler& data = Data(5);
    ASSERT_TRUE(world.LoadScene("Level5").loaded);
    world.Step(1);
    GameManager* first = GameManager::Instance();
    ASSERT_NE(first, nullptr);
    // Marks the old controller, so the check after the restart can tell a new one from this one.
    first->gameover = true;

    first->RestartLevel();
    world.Step(1);
    GameManager* again = GameManager::Instance();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(world.ActiveScene().Name(), "Level5");
    EXPECT_FALSE(again->gameover) << "a reloaded scene builds a new controller";

    // The level's scene file gives the controller no menu name, so it is set here before MainMenu
    // needs it.
    again->mainMenuScenName = "Menu";
    again->MainMenu();
    world.Step(1);
    EXPECT_EQ(world.ActiveScene().Name(), "Menu");
    EXPECT_EQ(GameManager::LastLevelScene(), "Level5");
    EXPECT_EQ(data.selectedLevelIndex, 5);

    // The menu returns to the remembered level scene, Level5, and not to its own fallback, Level3.
    world.FindFirst<MenuPlaceholder>()->BackToLevel();
    world.Step(1);
    EXPECT_EQ(world.ActiveScene().Name(), "Level5");
}

TEST_F(MissionFlow, ALevelSceneThatCannotBeLoadedLeavesTheLevelBeingPlayed)
{
    // Level 2's scene is missing; this scene is no level of the table.
    std::filesystem::remove(assets.path + "/scenes/Level2.json");
    assets.Write("scenes/Demo.json", R"({"objects": [{"name": "Mission", "components": [{"type": "GameManager"}]}]})");
    DataHandler& data = Data(1);
    ASSERT_TRUE(world.LoadScene("Demo").loaded);
    world.Step(1);
    // Starts after the scene has loaded, so the messages checked below come from the calls that
    // follow.
    LogCapture log;

    GameManager::Instance()->NextLevel();
    world.Step(1);
    EXPECT_EQ(world.ActiveScene().Name(), "Demo");
    // Level 2 was to come next. The index may move on only when its scene can be loaded, or later
    // progress would be booked to a level that is not being played.
    EXPECT_EQ(data.selectedLevelIndex, 1) << "the level still played keeps its progress";
    EXPECT_TRUE(log.Mentions("Level2"));

    // Now the selected level has a row but no scene file, so a restart has to fall back on the
    // active scene.
    data.selectedLevelIndex = 2;
    GameManager::Instance()->RestartLevel();
    world.Step(1);
    EXPECT_EQ(world.ActiveScene().Name(), "Demo") << "restarts the scene being played";
    ASSERT_NE(GameManager::Instance(), nullptr);

    // Here the row itself is missing. The fallback is the same, but the report names the level
    // table.
    data.selectedLevelIndex = 42;
    GameManager::Instance()->RestartLevel();
    world.Step(1);
    EXPECT_EQ(world.ActiveScene().Name(), "Demo");
    EXPECT_TRUE(log.Mentions("level 42 has no row"));
}

TEST_F(MissionFlow, PauseTogglesSlowMotionAndAsksForAnAdvertEachTime)
{
    GameManager& mission = Mission();
    world.Step(1);
    mission.Pause();
    EXPECT_TRUE(mission.pause);
    EXPECT_FLOAT_EQ(world.Time().timeScale, 0.1f);
    // The fixed step shrinks with the time scale, 0.02 * 0.1 = 0.002, so the number of fixed
    // updates per real second stays the same.
    EXPECT_FLOAT_EQ(world.Time().fixedDeltaTime, 0.002f);
    mission.Pause();
    EXPECT_FALSE(mission.pause);
    EXPECT_FLOAT_EQ(world.Time().timeScale, 1.0f);
    EXPECT_FLOAT_EQ(world.Time().fixedDeltaTime, 0.02f);
    // Resuming asks for an advert as well as pausing, hence two for one pause and resume.
    EXPECT_EQ(ServiceLog::Count(ServiceRequest::Interstitial), 2);
}

TEST_F(MissionFlow, MissingManagersAreReportedOnceAndTheMissionGoesOn)
{
    // The lookup is static, so it is kept here and put back below for the second half of this test
    // and for later tests.
    const GameManager::HudLookup hudLookup = GameManager::levelHudLookup;
    GameManager::levelHudLookup = nullptr;  // a build without the HUD folder
    LogCapture log;
    GameManager& mission = Mission();
    world.Step(3);
    // From 2 s the countdown falls below 1.0 s after about 60 steps, well within the 200 that
    // follow.
    mission.StartTimer(2.0f);
    world.Step(200);  // runs out: no HUD, no sound manager, no data handler
    EXPECT_TRUE(mission.gameover);
    EXPECT_EQ(failed, 1);
    // Completion must be refused, as the mission has already failed. The two scene calls must cope
    // with having no data handler to name a level.
    mission.MissionComplete();
    mission.NextLevel();
    mission.RestartLevel();
    world.Step(1);
    // More than 200 steps have run, so a count of one shows that the report is not repeated each
    // frame.
    EXPECT_EQ(log.Count(GameManager::NO_QUEST_MANAGER), 1) << log.Dump();
    EXPECT_EQ(log.Count(GameManager::NO_LEVEL_HUD), 1);
    EXPECT_EQ(log.Count(SoundManager::NO_MANAGER), 1);
    EXPECT_EQ(log.Count("GameManager on 'Mission': there is no DataHandler; the mission's progress is neither "
                        "logged nor saved"),
              1);
    GameManager::levelHudLookup = hudLookup;

    // With the HUD folder but no level HUD in the scene, the canvas's own lookup reports it.
    log.Clear();
    // The loaded scene holds a controller and nothing else, so the restored lookup runs but finds
    // no canvas.
    ASSERT_TRUE(world.LoadScene("Level0").loaded);
    world.Step(3);
    EXPECT_EQ(log.Count(LevelCanvas::NO_CANVAS), 1);
}

TEST_F(MissionFlow, SelectedLevelWithoutARowPaysOnlyTheHealthLeft)
{
    DataHandler& data = Data(42);
    Hud hud = LevelHud();
    GameObject& player = Player(60.0f);
    GameManager& mission = Mission(30.0f, nullptr, &player);
    world.Step(2);
    const GameData before = data.data;
    LogCapture log;
    mission.MissionComplete();
    EXPECT_TRUE(mission.gameover);
    EXPECT_EQ(hud.level->text, "0");
    EXPECT_EQ(hud.time->text, "0");
    EXPECT_EQ(hud.health->text, "60");
    // Without a row there is neither level cash nor a time to count from, so the 60 health is all
    // that is added.
    EXPECT_EQ(Balance(data.data), Balance(before) + 60);
    EXPECT_TRUE(data.data.levels == before.levels) << "no level is marked";
    // Two tables are checked separately: the saved progress, which cannot mark level 42, and the
    // level table, which has no reward for it.
    EXPECT_TRUE(log.Mentions("selected level 42 is outside the saved 10 levels"));
    EXPECT_TRUE(log.Mentions("level 42 has no row in the level table of 10 level(s)"));
}
