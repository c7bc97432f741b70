// The quest demo scene plays its whole quest: kill, collect, reach the door within its
// time, survive, then the mission completes.

#include <gtest/gtest.h>

#include "ai/CharacterAI.h"
#include "app/GameTypes.h"
#include "core/GameManager.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/ui/Text.h"
#include "hud/PlayerCanvas.h"
#include "interaction/Item.h"
#include "interaction/ItemPickup.h"
#include "quests/Quest.h"
#include "support/TempDir.h"

// Enemies and pickups are represented by raising their events directly, so the test covers the
// scene's quest wiring rather than combat or item handling. The steps must keep this order,
// because an objective does not count events raised before its turn.
TEST(QuestDemoScene, PlaysKillCollectReachAndSurviveToTheMissionsEnd)
{
    RegisterGameTypes();
    TempDir data;
    Paths::SetPersistentDataPath(data.path);
    // Reloaded after the path is set, so that settings come from the temporary folder and not from
    // an earlier test.
    Settings::Reload();
    Assets::SetRoot(STREETPAINT_TEST_ASSETS);
    Resources::ClearCache();
    HeadlessWorld world(1.0f / 30.0f);
    PrepareWorld(world);
    ASSERT_TRUE(world.LoadScene("QuestDemo").loaded);
    world.Step(10);

    GameManager* mission = GameManager::Instance();
    PlayerCanvas* hud = PlayerCanvas::Canvas();
    QuestSystem::Quest* quest = world.FindFirst<QuestSystem::Quest>();
    ASSERT_TRUE(mission && hud && hud->missionText.Get() && quest);
    // A reference to the live component, so each check below reads the current text.
    const Text& line = *hud->missionText.Get();
    int completed = 0;
    int failed = 0;
    // The listeners must be in place before the quest advances, or its outcome would go uncounted.
    mission->OnLevelComplete.AddListener([&] { ++completed; });
    mission->OnLevelFailed.AddListener([&] { ++failed; });
    GameObject* player = mission->mainPlayer.Get();
    ASSERT_TRUE(player);
    EXPECT_NEAR(player->Position().z, -3.0f, 0.1f) << "placed at the quest's spawn point";
    EXPECT_EQ(line.text, "Kill The Gangsters <size=30><color=red>0/3</color></size>");
    EXPECT_FALSE(mission->onTimer) << "the kill objective stops the countdown";

    for (int i = 0; i < 3; ++i)
        CharacterAI::OnEnemyDestroyed.Raise();
    // The raises only bring the count to 3; the quest moves on when it is polled in these steps.
    world.Step(2);
    EXPECT_EQ(quest->currentObjective, 1);
    EXPECT_EQ(line.text, "Collect The Spray Cans <size=30><color=red>0/3</color></size>");

    Item can;
    can.type = ItemType::Other;
    can.itemID = "SprayCan";
    for (int i = 0; i < 3; ++i)
        ItemPickup::OnInteracted.Raise(can);
    world.Step(2);
    EXPECT_EQ(quest->currentObjective, 2);
    EXPECT_EQ(line.text, "Reach The Back Door");
    EXPECT_TRUE(mission->onTimer) << "the timed objective restarts the countdown";

    GameObject* door = world.FindObject("Back Door");
    ASSERT_TRUE(door);
    // Placing the player exactly on the door makes the distance 0, whatever radius the scene sets.
    player->SetPosition(door->Position());
    world.Step(2);
    EXPECT_EQ(quest->currentObjective, 3);
    EXPECT_EQ(line.text, "Reach The Back Door") << "the survive objective leaves the line as it was";

    // 900 frames at 1/30 s make 30 s. Survival has to finish within the last 2 s of this stretch,
    // or the mission would already be over at the check below.
    world.Step(30 * 30);
    EXPECT_TRUE(quest->questInfo.questCompleted);
    EXPECT_FALSE(mission->gameover) << "the mission ends 2 s after the quest";
    // 90 frames are 3 s, enough to outlast the 2 s delay.
    world.Step(3 * 30);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(failed, 0);
}
