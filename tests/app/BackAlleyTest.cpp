// The first level, BackAlley: it loads clean, is peopled and quested as designed, plays a
// stretch headless, and the player's death fails the mission.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/AIShooting.h"
#include "ai/CharacterAI.h"
#include "app/GameTypes.h"
#include "characters/Actor.h"
#include "characters/CharacterHealth.h"
#include "characters/Hit.h"
#include "core/DataHandler.h"
#include "core/GameManager.h"
#include "effects/DayNightCycle.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "quests/LocationObjectives.h"
#include "quests/Quest.h"
#include "quests/QuestManager.h"
#include "quests/QuestObjective.h"
#include "support/TempDir.h"
#include "weapons/Weapon.h"

namespace
{
// Loads the BackAlley scene into a world without a window and checks it through its live objects.
// SetUp registers the types and sets the data and asset paths before the scene loads, then keeps
// the load report. Each test asserts report.loaded before it looks anything up, steps some frames,
// and reads components found by type or by name. The log gathers lines from both the load and the
// play.
class BackAlley : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterGameTypes();
        Paths::SetPersistentDataPath(data.path);
        Assets::SetRoot(STREETPAINT_TEST_ASSETS);
        PrepareWorld(world);
        report = world.LoadScene("BackAlley");
    }

    // Warnings and errors so far; the level has nothing it should complain about. A machine
    // without a sound card says so, which is no fault of the level.
    int Complaints() const
    {
        // Counts every level except Debug, and starts with the load, since the log exists before
        // SetUp runs.
        int n = 0;
        for (const LogCapture::Line& line : log.Lines())
            if (line.level != LogLevel::Debug && line.text.find("no output device") == std::string::npos)
                ++n;
        return n;
    }

    // Members are destroyed in reverse order, so the world goes before the log and the data
    // folder.
    TempDir data;
    LogCapture log;
    HeadlessWorld world;
    SceneLoadReport report;
};
}  // namespace

TEST_F(BackAlley, LoadsAndPlaysSixHundredFramesWithoutComplaint)
{
    ASSERT_TRUE(report.loaded) << report.error;
    EXPECT_EQ(report.problems, 0) << log.Dump();
    // This local hides the fixture's data, the temporary folder, for the rest of the test.
    DataHandler* data = world.FindFirst<DataHandler>();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->selectedLevelIndex, 1) << "the scene plays row 1 of the level table";

    DayNightCycle* cycle = world.FindFirst<DayNightCycle>();
    ASSERT_NE(cycle, nullptr);
    const float start = cycle->time;
    world.Step(600);
    EXPECT_EQ(Complaints(), 0) << log.Dump();
    EXPECT_GT(cycle->time, start) << "the clock runs on towards the night";
    // The clock counts seconds of the day, so the limit is 86400. A clock that wrapped at midnight
    // would fail the check above, one that ran past it fails here.
    EXPECT_LT(cycle->time, 24.0f * 3600.0f) << "ten seconds of play stay within the evening";
}

TEST_F(BackAlley, HasEightArmedGangstersWithBrains)
{
    ASSERT_TRUE(report.loaded) << report.error;
    world.Step(2);
    std::vector<CharacterAI*> brains;
    world.FindAll(brains);
    int gangsters = 0;
    for (CharacterAI* brain : brains) {
        GameObject& body = brain->Owner();
        SCOPED_TRACE(body.Name());
        const Actor* actor = body.GetComponent<Actor>();
        // Only actors with ID 0 count as gangsters; a brain without an Actor is passed over.
        if (!actor || actor->actorID != 0)
            continue;
        EXPECT_NE(body.GetComponent<AIShooting>(), nullptr);
        EXPECT_NE(body.FindInChildren<Weapon>(), nullptr) << "each gangster carries a gun";
        ++gangsters;
    }
    EXPECT_EQ(gangsters, 8);
}

TEST_F(BackAlley, QuestRunsKillCollectReachSurvive)
{
    ASSERT_TRUE(report.loaded) << report.error;
    world.Step(2);
    QuestSystem::QuestManager* manager = world.FindFirst<QuestSystem::QuestManager>(true);
    ASSERT_NE(manager, nullptr);
    // quest[1] is read next, so the list needs at least two entries.
    ASSERT_GT(manager->quest.size(), 1u);
    QuestSystem::Quest* quest = manager->quest[1].Get();
    ASSERT_NE(quest, nullptr) << "level 1 has a quest";
    ASSERT_EQ(quest->objectives.size(), 4u);
    const char* kinds[] = {"KillObjective", "CollectionObjectives", "LocationObjectives", "SurviveObjective"};
    for (size_t i = 0; i < 4; ++i) {
        const QuestObjective* objective = quest->objectives[i].Get();
        ASSERT_NE(objective, nullptr) << i;
        // Names are compared by position, so the order of the objectives matters as well as their
        // kinds.
        EXPECT_EQ(objective->Type().name, kinds[i]);
    }
    const auto* reach = static_cast<const QuestSystem::LocationObjectives*>(quest->objectives[2].Get());
    EXPECT_TRUE(reach->hasTime) << "the run to the door is against the clock";
}

TEST_F(BackAlley, PlayersDeathFailsTheMission)
{
    ASSERT_TRUE(report.loaded) << report.error;
    world.Step(2);
    GameObject* player = world.FindObject("Player");
    ASSERT_NE(player, nullptr);
    CharacterHealth* health = player->GetComponent<CharacterHealth>();
    GameManager* mission = world.FindFirst<GameManager>();
    ASSERT_TRUE(health && mission);
    // Checked before the hit, so that the true at the end can only come from what follows.
    EXPECT_FALSE(mission->gameover);
    Hit hit;
    hit.damage = 1000.0f;
    // Starts false, so a true afterwards was written by TakeDamage.
    bool killed = false;
    health->TakeDamage(hit, killed);
    EXPECT_TRUE(killed);
    // killed is known as soon as TakeDamage returns; the mission gets two frames to take note of
    // the death.
    world.Step(2);
    EXPECT_TRUE(health->IsDead());
    EXPECT_TRUE(mission->gameover);
}
