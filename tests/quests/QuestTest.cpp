// The quest runner and its manager: the level's quest and its spawn point, objectives
// brought alive one after another, the countdown restarted or stopped per objective, the
// mission completed 2 s of game time after the last objective, and the missing pieces.

#include "ai/CharacterAI.h"
#include "engine/core/Log.h"
#include "engine/tween/CutScene.h"
#include "quests/KillObjective.h"
#include "quests/QuestKit.h"
#include "quests/TutorialObjective.h"

using QuestSystem::KillObjective;
using QuestSystem::Quest;

namespace
{
// Adds nothing to QuestKit; it only gives these tests their own suite name. The shared world, the
// completed and failed counters, and helpers such as Data, Mission, MakeQuest, Objective and
// StartMission are inherited.
class QuestFlow : public QuestKit
{};

// Reports n enemy deaths by raising the shared event directly, so no enemy has to exist.
// Objectives that are alive count the kill during the call itself; becoming complete needs a later
// poll, which is why tests step the world after calling this.
void Kill(int n = 1)
{
    for (int i = 0; i < n; ++i)
        CharacterAI::OnEnemyDestroyed.Raise();
}
}  // namespace

// Follows one quest frame by frame through an intro. With level 0 the quest object stays inactive
// until the intro is over; with level 2 it is active after the first frame, though its start step
// still waits for the intro.
TEST_F(QuestFlow, LevelZeroComesAliveAtTheStartOtherLevelsAtTheFirstFrame)
{
    struct Case
    {
        int level;
        bool aliveBeforeStart;
    };
    for (const Case c : {Case{0, false}, Case{2, true}}) {
        SCOPED_TRACE(c.level);
        HeadlessWorld level(0.25f);
        PrepareWorld(level);
        level.Spawn<DataHandler>("Data").selectedLevelIndex = c.level;
        CutScene& intro = level.Spawn<CutScene>("Intro");
        intro.duration = 1.0f;  // four frames
        GameObject& missionObject = level.CreateObject("Mission");
        // The controller's object stays inactive while the intro, manager and quest are put
        // together, so its first frame finds them complete. Activating it earlier would shift the
        // frame counts checked below.
        missionObject.SetActive(false);
        missionObject.AddComponent<GameManager>().timeLine = &intro;
        QuestSystem::QuestManager& manager = level.Spawn<QuestSystem::QuestManager>("Quests");
        GameObject& questObject = level.CreateObject("Quest", &manager.Owner());
        questObject.SetActive(false);
        Quest& q = questObject.AddComponent<Quest>();
        GameObject& first = level.CreateObject("First", &questObject);
        first.SetActive(false);
        KillObjective& kill = first.AddComponent<KillObjective>();
        kill.killAmount = 5;
        q.objectives.emplace_back(&kill);
        // The same quest fills entries 0, 1 and 2, so both selected levels, 0 and 2, index a valid
        // entry.
        for (int i = 0; i < 3; ++i)
            manager.quest.emplace_back(&q);
        int starts = 0;
        q.OnQuestStart.AddListener([&] { ++starts; });
        missionObject.SetActive(true);

        // The controller's first frame asks for the quest; its start step follows the intro.
        level.Step(1);
        EXPECT_EQ(questObject.ActiveSelf(), c.aliveBeforeStart);
        EXPECT_FALSE(q.startQuest);
        // Objects come alive in two stages: the quest object in the first frame, its first
        // objective in the second. For level 0 neither has happened yet, and the start event has
        // fired for neither level.
        level.Step(1);
        EXPECT_EQ(first.ActiveSelf(), c.aliveBeforeStart) << "the quest's set-up brings the first objective alive";
        EXPECT_EQ(starts, 0);
        // Six frames have now run, 1.5 s at 0.25 s each, which is past the 1 s intro. From here
        // both levels must look the same, with exactly one start.
        level.Step(4);
        EXPECT_TRUE(questObject.ActiveSelf());
        EXPECT_TRUE(first.ActiveSelf());
        EXPECT_TRUE(q.startQuest);
        EXPECT_EQ(starts, 1);
    }
}

// The level's quest may carry a spawn point. With one, the player takes over its position and
// rotation; with none, the player keeps the pose given by the scene.
TEST_F(QuestFlow, PlayerStartsAtTheSpawnPointOrWhereTheSceneLeftIt)
{
    for (const bool withSpawn : {true, false}) {
        SCOPED_TRACE(withSpawn);
        HeadlessWorld level(0.25f);
        PrepareWorld(level);
        level.Spawn<DataHandler>("Data").selectedLevelIndex = 1;
        GameObject& player = level.CreateObject("Player");
        // This start differs from the spawn point on x, y and z, so a coordinate that was not
        // copied shows up in the checks.
        player.SetPosition({1.0f, 0.0f, 2.0f});
        GameObject& spawn = level.CreateObject("Spawn");
        spawn.SetPosition({10.0f, 1.0f, -4.0f});
        spawn.SetRotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
        QuestSystem::QuestManager& manager = level.Spawn<QuestSystem::QuestManager>("Quests");
        GameObject& questObject = level.CreateObject("Quest", &manager.Owner());
        questObject.SetActive(false);
        Quest& q = questObject.AddComponent<Quest>();
        if (withSpawn)
            q.spawnPoint = &spawn;
        // The selected level is the index into this list: level 1 takes the second entry, and the
        // first may stay empty without harm.
        manager.quest = {Handle<Quest>(), Handle<Quest>(&q)};
        GameObject& missionObject = level.CreateObject("Mission");
        missionObject.SetActive(false);
        missionObject.AddComponent<GameManager>().mainPlayer = &player;
        missionObject.SetActive(true);
        level.Step(1);
        const Vector3 expected = withSpawn ? Vector3{10.0f, 1.0f, -4.0f} : Vector3{1.0f, 0.0f, 2.0f};
        EXPECT_FLOAT_EQ(player.Position().x, expected.x);
        EXPECT_FLOAT_EQ(player.Position().y, expected.y);
        EXPECT_FLOAT_EQ(player.Position().z, expected.z);
        const Vector3 forward = player.Forward();
        // A yaw of 90 degrees turns forward from +z to +x. The x part is therefore 1 when the
        // spawn rotation was applied and 0 when the player was left alone.
        EXPECT_NEAR(forward.x, withSpawn ? 1.0f : 0.0f, 1e-5f);
    }
}

// Walks through three objectives needing 1, 2 and 3 kills. The different amounts make it visible
// which objective counted which kill.
TEST_F(QuestFlow, NextObjectiveComesAliveInTheFrameThePreviousCompletes)
{
    Data(1);
    Mission();
    Text& line = Hud();
    Quest& q = MakeQuest();
    KillObjective& a = Objective<KillObjective>(q, "Kill one");
    a.killAmount = 1;
    // Only the first objective switches itself off when done; the second keeps the default, so
    // both behaviours are covered.
    a.disableOnComplete = true;
    KillObjective& b = Objective<KillObjective>(q, "Kill two");
    b.killAmount = 2;
    KillObjective& c = Objective<KillObjective>(q, "Kill three");
    c.killAmount = 3;
    StartMission(3);
    ASSERT_TRUE(q.startQuest);
    EXPECT_FALSE(b.Owner().ActiveSelf());

    Kill();  // counted by the first objective only: the second is not alive yet
    world.Step(1);
    EXPECT_TRUE(a.isComplete);
    EXPECT_FALSE(a.Owner().ActiveSelf()) << "switched off in the frame it completes";
    EXPECT_TRUE(b.Owner().ActiveSelf()) << "brought alive in the same frame";
    EXPECT_EQ(b.currentAmount, 0);
    EXPECT_TRUE(b.description.empty()) << "first polled on the next frame";
    EXPECT_EQ(q.currentObjective, 1);
    EXPECT_EQ(q.objectivesCompleted, 1);

    // The second objective was activated during the previous frame but not polled in it. Its
    // description, and the text on the HUD, therefore appear one frame later.
    world.Step(1);
    EXPECT_EQ(b.description, "Kill two");
    EXPECT_EQ(line.text, "Kill two");

    Kill(2);
    world.Step(1);
    EXPECT_TRUE(b.isComplete);
    EXPECT_TRUE(b.Owner().ActiveSelf()) << "stays active without disableOnComplete";
    EXPECT_TRUE(c.Owner().ActiveSelf());
    // The second objective goes from 2 to 3 and the third from 0 to 1, without a frame in between,
    // since counting happens inside the event. The quest index stays at 2 because a finished
    // objective is not advanced again.
    Kill(1);  // both the completed second and the current third hear it
    EXPECT_EQ(b.currentAmount, 3) << "a completed objective that stays active keeps counting";
    EXPECT_EQ(c.currentAmount, 1);
    EXPECT_EQ(q.currentObjective, 2) << "without effect on the quest";
}

// The countdown follows the current objective: a timed one starts it from the full level time, an
// untimed one halts it.
TEST_F(QuestFlow, EachObjectiveRestartsOrStopsTheCountdown)
{
    Data(1);  // 200 s in the table; the controller's own levelTime is 30
    GameManager& mission = Mission();
    Quest& q = MakeQuest();
    // Timed, untimed, timed: the order shows the clock running, then stopped, then started afresh.
    KillObjective& timed = Objective<KillObjective>(q, "Timed", true);
    KillObjective& untimed = Objective<KillObjective>(q, "Untimed", false);
    KillObjective& timedAgain = Objective<KillObjective>(q, "Timed again", true);
    for (KillObjective* k : {&timed, &untimed, &timedAgain})
        k->killAmount = 1;
    StartMission(3);
    EXPECT_TRUE(mission.onTimer);
    world.Step(40);  // 10 s
    // Ten seconds off 200 leaves about 190; the limit of 192 allows for a few start-up frames in
    // which the clock was not yet running.
    EXPECT_LT(mission.timer, 192.0f);

    Kill();
    world.Step(2);  // completes, then the untimed objective's first frame stops the clock
    EXPECT_FALSE(mission.onTimer);
    const float frozen = mission.timer;
    // Twenty frames are 5 s, so a clock that still ran would differ clearly. That is why exact
    // equality can be asked for.
    world.Step(20);
    EXPECT_EQ(mission.timer, frozen) << "frozen while the untimed objective is current";

    Kill();
    world.Step(2);
    EXPECT_TRUE(mission.onTimer);
    // Resuming the frozen clock would give roughly 190. The tolerance of 0.5 covers the one or two
    // 0.25 s frames that may already have been taken off the new 200.
    EXPECT_NEAR(mission.timer, 200.0f, 0.5f) << "the full level time again, not what was left";
}

// The quest reports completion in the frame its last objective completes, but the mission is won
// only after a delay measured in scaled time. Running at half speed proves that the delay is not
// real time.
TEST_F(QuestFlow, MissionCompletesOnceTwoSecondsOfGameTimeAfterTheLastObjective)
{
    struct Case
    {
        float timeScale;
        int framesBefore;  // 0.25 s frames that stay short of the 2 s of game time
    };
    // At full speed 7 frames make 7 x 0.25 = 1.75 s. At half speed a frame is worth 0.125 s, so 15
    // frames make 1.875 s. Both stop just short of 2 s.
    for (const Case c : {Case{1.0f, 7}, Case{0.5f, 15}}) {
        SCOPED_TRACE(c.timeScale);
        HeadlessWorld level(0.25f);
        PrepareWorld(level);
        level.Spawn<DataHandler>("Data").selectedLevelIndex = 2;
        GameObject& missionObject = level.CreateObject("Mission");
        missionObject.SetActive(false);
        GameManager& mission = missionObject.AddComponent<GameManager>();
        int wins = 0;
        mission.OnLevelComplete.AddListener([&] { ++wins; });
        QuestSystem::QuestManager& manager = level.Spawn<QuestSystem::QuestManager>("Quests");
        GameObject& questObject = level.CreateObject("Quest", &manager.Owner());
        questObject.SetActive(false);
        Quest& q = questObject.AddComponent<Quest>();
        GameObject& o = level.CreateObject("Kill", &questObject);
        o.SetActive(false);
        KillObjective& kill = o.AddComponent<KillObjective>();
        kill.killAmount = 1;
        q.objectives.emplace_back(&kill);
        // Level 2 reads the third entry, so the list needs three.
        manager.quest = {&q, &q, &q};
        missionObject.SetActive(true);
        level.Step(3);
        // Changed only after the mission is under way, so the start-up takes the same three frames
        // in both cases.
        level.Time().timeScale = c.timeScale;

        LogCapture log;
        Kill();
        level.Step(1);
        EXPECT_TRUE(q.questInfo.questCompleted);
        EXPECT_EQ(log.Count("QuestCompleted"), 1);
        level.Step(c.framesBefore);
        EXPECT_EQ(wins, 0);
        EXPECT_FALSE(mission.gameover);
        // Two more frames reach 2.25 s at full speed and 2.125 s at half speed, past the delay in
        // both cases.
        level.Step(2);
        EXPECT_EQ(wins, 1);
        EXPECT_TRUE(mission.gameover);
        // A long run afterwards shows that neither the win nor its log line repeats.
        level.Step(20);
        EXPECT_EQ(wins, 1);
        EXPECT_EQ(log.Count("QuestCompleted"), 1);
    }
}

// The mission fails between the two objectives. The last objective still completes and is counted,
// but the quest must not mark itself completed or turn the failure into a win.
TEST_F(QuestFlow, AFailedMissionIsNeverCompletedByItsQuest)
{
    Data(1);
    GameManager& mission = Mission();
    Quest& q = MakeQuest();
    KillObjective& a = Objective<KillObjective>(q, "First");
    a.killAmount = 1;
    KillObjective& b = Objective<KillObjective>(q, "Last");
    b.killAmount = 1;
    StartMission(3);
    Kill();
    world.Step(1);
    mission.MissionFailed();
    Kill();
    world.Step(1);
    EXPECT_TRUE(b.isComplete);
    EXPECT_EQ(q.objectivesCompleted, 2);
    EXPECT_FALSE(q.questInfo.questCompleted);
    LogCapture log;
    // Twenty frames are 5 s, well beyond the 2 s delay after which a wrongly scheduled win would
    // show.
    world.Step(20);  // nothing left to poll or bring alive, and nothing to report
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(log.CountAt(LogLevel::Warning) + log.CountAt(LogLevel::Error), 0) << log.Dump();
}

// Failing the quest is separate from failing the mission: the quest stops checking its objectives,
// while the mission ends neither way.
TEST_F(QuestFlow, AFailedQuestStopsPollingButLeavesTheMissionToRun)
{
    Data(1);
    GameManager& mission = Mission();
    Quest& q = MakeQuest();
    KillObjective& a = Objective<KillObjective>(q, "First");
    a.killAmount = 1;
    StartMission(3);
    q.OjectiveFailed();
    // This kill meets the required amount of 1, so only the missing poll keeps the objective
    // incomplete.
    Kill();
    world.Step(20);
    EXPECT_FALSE(a.isComplete) << "no longer polled";
    EXPECT_FALSE(mission.gameover);
    EXPECT_EQ(completed + failed, 0);
}

// Each block takes away one piece of the set-up and expects a log message with the mission still
// running. The first two blocks build their own worlds; the last uses the fixture's.
TEST_F(QuestFlow, MissingManagerQuestOrObjectiveIsLoggedAndTheMissionGoesOn)
{
    {
        SCOPED_TRACE("no quest manager");
        // Created before the world, so messages from the set-up are caught as well. The count of 1
        // after four frames shows that the message does not repeat per frame.
        LogCapture log;
        HeadlessWorld level(0.25f);
        PrepareWorld(level);
        level.Spawn<DataHandler>("Data").selectedLevelIndex = 1;
        level.Spawn<GameManager>("Mission");
        level.Step(4);
        EXPECT_EQ(log.Count(QuestSystem::QuestManager::NO_MANAGER), 1) << log.Dump();
    }
    {
        SCOPED_TRACE("no quest for the selected level");
        LogCapture log;
        HeadlessWorld level(0.25f);
        PrepareWorld(level);
        level.Spawn<DataHandler>("Data").selectedLevelIndex = 7;
        level.Spawn<GameManager>("Mission");
        QuestSystem::QuestManager& manager = level.Spawn<QuestSystem::QuestManager>("Quests");
        // Two empty entries make index 7 fall outside the list; the expected message quotes both
        // numbers.
        manager.quest.resize(2);
        level.Step(4);
        EXPECT_EQ(log.Count("QuestManager on 'Quests': level 7 has no quest among its 2 quest entries; the mission "
                            "runs without one"),
                  1)
            << log.Dump();
    }
    {
        SCOPED_TRACE("an objective entry without its objective");
        LogCapture log;
        Data(1);
        GameManager& mission = Mission();
        Quest& q = MakeQuest();
        KillObjective& a = Objective<KillObjective>(q, "First");
        a.killAmount = 1;
        // An empty handle placed after the real objective, at index 1. The quest reaches it once
        // the first objective completes.
        q.objectives.emplace_back();
        StartMission(3);
        Kill();
        // Ten frames are 2.5 s, longer than the completion delay, so skipping the empty entry and
        // winning would be noticed.
        world.Step(10);
        EXPECT_EQ(q.currentObjective, 1);
        EXPECT_TRUE(log.Mentions("objective 1 names no objective")) << log.Dump();
        EXPECT_FALSE(q.questInfo.questCompleted) << "the quest waits at the lost entry";
        EXPECT_FALSE(mission.gameover);
    }
}

// An objective looks for its quest on its own object or above it. This one finds none, and must
// log that and still be able to complete without touching a quest.
TEST_F(QuestFlow, AnObjectiveOutsideAQuestIsLoggedAndAdvancesNothing)
{
    LogCapture log;
    Data(1);
    Mission();
    GameObject& o = world.CreateObject("Stray");
    o.SetActive(false);
    KillObjective& stray = o.AddComponent<KillObjective>();
    // With no kills required, the first check already completes it.
    stray.killAmount = 0;
    o.SetActive(true);
    world.Step(2);
    // Called by hand because polling is done by a quest, and this objective has none.
    stray.CheckProgress();
    EXPECT_TRUE(stray.isComplete);
    EXPECT_TRUE(log.Mentions("no Quest on its object or above it")) << log.Dump();
}
