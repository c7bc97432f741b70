// The objective kinds: the kill and collection counters and their progress lines, the
// survive clock, the place to reach within its time, and the tutorial objective without a
// tutorial.

#include "ai/CharacterAI.h"
#include "engine/core/Log.h"
#include "interaction/Item.h"
#include "interaction/ItemPickup.h"
#include "quests/CollectionObjectives.h"
#include "quests/CountLine.h"
#include "quests/KillObjective.h"
#include "quests/LocationObjectives.h"
#include "quests/QuestKit.h"
#include "quests/SurviveObjective.h"
#include "quests/TutorialObjective.h"

using namespace QuestSystem;

namespace
{
// Keeps the mission controller and HUD line at hand for the tests. Level() must run first, since
// both pointers are null until then, and objectives are added between Level() and StartMission().
class ObjectiveKinds : public QuestKit
{
protected:
    // A started quest of level 1 with a mission controller and the HUD's mission line.
    Quest& Level()
    {
        // Index 1 selects the 200 s row of the kit's level table. MakeQuest registers its quest
        // for indices 0 to 2, so the manager finds it for this level.
        Data(1);
        mission = &Mission();
        line = &Hud();
        return MakeQuest();
    }

    GameManager* mission = nullptr;
    Text* line = nullptr;
};

// The type is the same for all picks, so a test using this varies nothing but the id.
Item Pick(const char* id)
{
    Item item;
    item.type = ItemType::Other;
    item.itemID = id;
    return item;
}
}  // namespace

TEST(ProgressLine, CounterIsAppendedOnlyWithShowCount)
{
    // Starting from a filled string shows that the line is replaced, not appended to.
    std::string out = "left over";
    WriteCountLine(out, "Kill The Gangsters", false, 2, 5);
    EXPECT_EQ(out, "Kill The Gangsters");
    WriteCountLine(out, "Kill The Gangsters", true, 2, 5);
    EXPECT_EQ(out, "Kill The Gangsters <size=30><color=red>2/5</color></size>");
    WriteCountLine(out, "", true, 12, 100);
    EXPECT_EQ(out, " <size=30><color=red>12/100</color></size>");
}

TEST(ProgressLine, SurviveClockIsWholeMinutesAndSeconds)
{
    struct Case
    {
        float elapsed;
        float required;
        const char* line;
    };
    // Fractions are cut, not rounded: 59.99 stays 00:59. Minutes do not roll over into hours:
    // 7325.9 becomes 7325 s, which is 122 * 60 + 5, so 122:05.
    const Case cases[] = {
        {75.4f, 100.0f, "Survive 01:15/01:40"},
        {0.0f, 100.0f, "Survive 00:00/01:40"},
        {59.99f, 60.0f, "Survive 00:59/01:00"},
        {6000.0f, 7325.9f, "Survive 100:00/122:05"},
    };
    std::string out;
    for (const Case& c : cases) {
        WriteTimeLine(out, "Survive", c.elapsed, c.required);
        EXPECT_EQ(out, c.line);
    }
}

TEST_F(ObjectiveKinds, KillObjectiveCountsOnlyWhileAliveAndShowsItsCounter)
{
    Quest& q = Level();
    KillObjective& kill = Objective<KillObjective>(q, "Kill The Gangsters");
    kill.killAmount = 3;
    kill.showCount = true;
    // The event is static and keeps nothing for later listeners, so this raise is lost and the
    // count still starts at 0.
    CharacterAI::OnEnemyDestroyed.Raise();  // before the objective is alive
    StartMission(3);
    EXPECT_EQ(kill.currentAmount, 0);
    EXPECT_EQ(line->text, "Kill The Gangsters <size=30><color=red>0/3</color></size>");

    // Captured only from here on, so the two log lines counted below belong to the next two
    // raises.
    LogCapture log;
    CharacterAI::OnEnemyDestroyed.Raise();
    CharacterAI::OnEnemyDestroyed.Raise();
    world.Step(1);
    EXPECT_EQ(log.Count("Enemy Removed"), 2);
    EXPECT_EQ(kill.description, "Kill The Gangsters <size=30><color=red>2/3</color></size>");
    EXPECT_FALSE(kill.isComplete);
    CharacterAI::OnEnemyDestroyed.Raise();
    EXPECT_FALSE(kill.isComplete) << "completion is decided at the next poll";
    world.Step(1);
    EXPECT_TRUE(kill.isComplete);
    EXPECT_EQ(line->text, "Kill The Gangsters <size=30><color=red>3/3</color></size>");
    // This is the quest's only objective, so completing it completes the quest in the same step.
    EXPECT_TRUE(q.questInfo.questCompleted);
}

TEST_F(ObjectiveKinds, CollectionCountsExactItemIdsOnly)
{
    Quest& q = Level();
    CollectionObjectives& collect = Objective<CollectionObjectives>(q, "Collect The Cans");
    collect.collectionAmount = 2;
    collect.itemId = "SprayCan";
    StartMission(3);
    EXPECT_EQ(line->text, "Collect The Cans") << "without showCount, the name alone";
    // Near misses in letter case and length show that ids are compared whole and case-sensitively,
    // not by prefix.
    for (const char* other : {"spraycan", "SprayCan2", "Spray", ""})
        ItemPickup::OnInteracted.Raise(Pick(other));
    world.Step(1);
    EXPECT_EQ(collect.currentAmount, 0);
    ItemPickup::OnInteracted.Raise(Pick("SprayCan"));
    world.Step(1);
    EXPECT_EQ(collect.currentAmount, 1);
    EXPECT_FALSE(collect.isComplete);
    ItemPickup::OnInteracted.Raise(Pick("SprayCan"));
    world.Step(1);
    EXPECT_TRUE(collect.isComplete);
}

TEST_F(ObjectiveKinds, SurviveCompletesWhenItsTimeIsReachedAndLeavesTheHudLine)
{
    Quest& q = Level();
    KillObjective& kill = Objective<KillObjective>(q, "Kill");
    // With nothing to kill, the objective is complete as soon as it is polled, which hands over to
    // the survive objective without any event.
    kill.killAmount = 0;
    SurviveObjective& survive = Objective<SurviveObjective>(q, "Survive");
    EXPECT_EQ(survive.survivalTime, 100.0f);
    StartMission(3);
    ASSERT_TRUE(kill.isComplete);
    // The kit creates objectives switched off, so an active one means the quest has moved on to
    // it. The loop below ends only if its timer runs, hence the ASSERT.
    ASSERT_TRUE(survive.Owner().ActiveSelf());
    // 0.25 s frames sum exactly: the poll that reaches 100.0 completes it, not the one before.
    while (survive.timer < 99.75f)
        world.Step(1);
    EXPECT_EQ(survive.timer, 99.75f);
    // 99.75 s is cut to 99 s, shown as 01:39, although only one frame remains.
    EXPECT_EQ(survive.description, "Survive 01:39/01:40");
    EXPECT_FALSE(survive.isComplete);
    EXPECT_EQ(line->text, "Kill") << "the previous objective's line stays";
    world.Step(1);
    EXPECT_TRUE(survive.isComplete);
    EXPECT_EQ(survive.description, "Survive 01:40/01:40");
    EXPECT_TRUE(q.questInfo.questCompleted);
}

TEST_F(ObjectiveKinds, LocationIsReachedWithinItsTimeOrFailsTheMission)
{
    struct Case
    {
        const char* name;
        float arrival;  // the objective's timer when the player steps in; the next poll measures it
        bool gameoverFirst;
        int failures;
    };
    // The limit is the objective's default of 60 s. With 0.25 s frames, an arrival at 59.75 is
    // measured at 60.0, where reaching and timing out fall on the same poll.
    const Case cases[] = {
        {"in time", 25.0f, false, 0},
        {"too late", 75.0f, false, 1},           // still polled after the failure: the place still counts
        {"on the last poll", 59.75f, false, 1},  // the poll at 60.0 both reaches and times out
        {"mission already over", 75.0f, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own world, since a failed mission stays failed. The fixture's world
        // is not used here, so the level is built by hand along the kit's lines.
        HeadlessWorld level(0.25f);
        PrepareWorld(level);
        level.Spawn<DataHandler>("Data").selectedLevelIndex = 1;
        GameObject& missionObject = level.CreateObject("Mission");
        // Kept off until everything is wired up; the mission is switched on only after its
        // listener, the quest and the manager's list are in place.
        missionObject.SetActive(false);
        GameManager& m = missionObject.AddComponent<GameManager>();
        int failures = 0;
        m.OnLevelFailed.AddListener([&] { ++failures; });
        GameObject& player = level.CreateObject("Player");
        GameObject& target = level.CreateObject("Rooftop");
        target.SetPosition({50.0f, 0.0f, 0.0f});
        QuestManager& manager = level.Spawn<QuestManager>("Quests");
        GameObject& questObject = level.CreateObject("Quest", &manager.Owner());
        questObject.SetActive(false);
        Quest& q = questObject.AddComponent<Quest>();
        GameObject& o = level.CreateObject("Reach", &questObject);
        o.SetActive(false);
        LocationObjectives& reach = o.AddComponent<LocationObjectives>();
        reach.name = "Reach The Rooftop";
        reach.player = &player;
        reach.targetLocation = &target;
        reach.locationRadius = 3.0f;
        reach.hasTime = true;
        q.objectives.emplace_back(&reach);
        // One entry for each level index, 0 and 1, so that the selected level 1 finds this quest.
        manager.quest = {&q, &q};
        missionObject.SetActive(true);
        level.Step(2);  // set up; the quest starts polling on the next frame
        if (c.gameoverFirst)
            m.MissionFailed();
        // Taken after the forced failure, so that only failures caused by the objective are
        // compared.
        const int before = failures;
        // The player is still 50 units from the target. In the late case this loop runs past 60 s,
        // so the mission fails in here while the timer keeps counting.
        while (reach.timer < c.arrival)
            level.Step(1);
        EXPECT_FALSE(reach.isComplete);
        // Two units from the target, within the radius of 3.
        player.SetPosition({48.0f, 0.0f, 0.0f});
        level.Step(1);
        EXPECT_EQ(q.objectivesCompleted, 1) << "reaching the place advances the quest";
        // The quest completes only while the mission is still on.
        EXPECT_EQ(q.questInfo.questCompleted, c.failures == 0 && !c.gameoverFirst);
        EXPECT_EQ(failures - before, c.failures);
        // With the mission already over, running out of time does not mark the objective as failed
        // either.
        EXPECT_EQ(reach.isFailed, c.failures > 0);
        EXPECT_EQ(reach.time, 60.0f);
    }
}

TEST_F(ObjectiveKinds, LocationWithoutPlayerOrTargetWaitsAndSaysSoOnce)
{
    Quest& q = Level();
    GameObject& player = world.CreateObject("Player");
    // A body part tagged "Player" with nothing of a character on it is measured like any object.
    player.SetTag("Player");
    LocationObjectives& noPlayer = Objective<LocationObjectives>(q, "No player");
    // The target is the very object later used as the player, so the distance will be 0 and only
    // the unset reference can hold the objective back. An object merely tagged \"Player\" is not
    // picked up in its place.
    noPlayer.targetLocation = &player;
    noPlayer.locationRadius = 100.0f;
    LogCapture log;
    StartMission(10);
    EXPECT_FALSE(noPlayer.isComplete);
    EXPECT_EQ(log.Count("LocationObjectives on 'No player': no player to measure; the objective waits"), 1)
        << log.Dump();

    noPlayer.player = &player;
    noPlayer.targetLocation = Handle<GameObject>();
    // Clearing drops the message about the player, so the next check sees only what this phase
    // logs.
    log.Clear();
    world.Step(10);
    EXPECT_FALSE(noPlayer.isComplete);
    EXPECT_TRUE(log.Mentions("no targetLocation to reach")) << log.Dump();

    noPlayer.targetLocation = &player;
    // One step is enough, which shows that the objective was still being polled while it waited.
    world.Step(1);
    EXPECT_TRUE(noPlayer.isComplete);
    EXPECT_EQ(line->text, "No player");
}

TEST_F(ObjectiveKinds, TutorialObjectiveWithoutATutorialNeverCompletes)
{
    Quest& q = Level();
    TutorialObjective& tutorial = Objective<TutorialObjective>(q, "Finish The Tutorial");
    LogCapture log;
    // Many polls, but the message must appear once, and waiting must not end the mission.
    StartMission(20);
    EXPECT_FALSE(tutorial.isComplete);
    EXPECT_EQ(log.Count(TutorialObjective::NO_TUTORIAL), 1) << log.Dump();
    EXPECT_FALSE(mission->gameover);

    // A sequencer whose completion flag is read through the tutorial's own hook.
    static bool done = false;
    TutorialObjective::tutorialCompleted = [](const Component&) { return done; };
    // The hook takes any Component, so a plain Text can stand for the tutorial here.
    tutorial.tutorialManager = &world.Spawn<Text>("Tutorial");
    world.Step(3);
    EXPECT_FALSE(tutorial.isComplete);
    done = true;
    world.Step(1);
    EXPECT_TRUE(tutorial.isComplete);
    EXPECT_TRUE(q.questInfo.questCompleted);
    // The hook is static and would otherwise stay in force for later tests in the same process.
    TutorialObjective::tutorialCompleted = nullptr;
}
