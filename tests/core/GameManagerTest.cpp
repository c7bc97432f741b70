// The mission controller's part that the HUD leans on: its registration, the character
// lists and the active flags, and the missing controller's report.

#include <gtest/gtest.h>

#include "app/GameTypes.h"
#include "characters/Actor.h"
#include "characters/CharacterHealth.h"
#include "characters/CharacterMotor.h"
#include "core/GameManager.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"

namespace
{
class GameManagerTest : public testing::Test
{
protected:
    // The types are registered by name first, because one test builds a GameManager from scene
    // text.
    GameManagerTest()
    {
        RegisterGameTypes();
        PrepareWorld(world);
    }

    // Team 0 is the enemy side in these tests. The parent is optional and puts the character below
    // another object.
    CharacterMotor& MakeCharacter(const char* name, int team, bool active = true, GameObject* parent = nullptr)
    {
        GameObject& o = world.CreateObject(name, parent);
        // Switched off while it is put together, so the team and the starting health are set
        // before the components first become active.
        o.SetActive(false);
        o.AddComponent<Actor>().actorID = team;
        o.AddComponent<CharacterHealth>().startingHealth = 100.0f;
        CharacterMotor& motor = o.AddComponent<CharacterMotor>();
        o.SetActive(active);
        return motor;
    }

    HeadlessWorld world;
};
}  // namespace

TEST_F(GameManagerTest, ListsEveryActiveCharacterAndTheEnemiesAmongThem)
{
    GameManager& manager = world.Spawn<GameManager>("Mission");
    CharacterMotor& player = MakeCharacter("Player", 1);
    CharacterMotor& a = MakeCharacter("Gangster A", 0);
    MakeCharacter("Sleeping", 0, false);
    // The squad has no motor itself. It is here to show that characters below another object are
    // found, and in their place: its two come after Gangster A and before the later "Other team".
    GameObject& squad = world.CreateObject("Squad");
    CharacterMotor& ally = MakeCharacter("Ally", 1, true, &squad);
    CharacterMotor& b = MakeCharacter("Gangster B", 0, true, &squad);
    CharacterMotor& odd = MakeCharacter("Other team", 2);
    world.Step(1);

    manager.GetAllCharacters();
    ASSERT_EQ(manager.AICharacters.size(), 5u) << "the switched-off one is not listed";
    EXPECT_EQ(manager.AICharacters[0].Get(), &player);
    EXPECT_EQ(manager.AICharacters[1].Get(), &a);
    EXPECT_EQ(manager.AICharacters[2].Get(), &ally);
    EXPECT_EQ(manager.AICharacters[3].Get(), &b);
    EXPECT_EQ(manager.AICharacters[4].Get(), &odd);
    // Team 0 alone counts as the enemy: the character of team 2 is in the full list but not in
    // this one.
    ASSERT_EQ(manager.enemyCharacters.size(), 2u);
    EXPECT_EQ(manager.enemyCharacters[0].Get(), &a);
    EXPECT_EQ(manager.enemyCharacters[1].Get(), &b);

    // Activates those who are not enemies, team 2 included; the two gangsters stay inactive.
    manager.CharacterActive();
    EXPECT_TRUE(player.states.isActive);
    EXPECT_TRUE(ally.states.isActive);
    EXPECT_TRUE(odd.states.isActive);
    EXPECT_FALSE(a.states.isActive);
    EXPECT_FALSE(b.states.isActive);

    // A rebuild starts from empty lists: a destroyed enemy is gone, nothing is listed twice.
    Destroy(a.Owner());
    // The destruction has to finish before the rebuild, which then finds 5 - 1 = 4 characters.
    world.Step(1);
    manager.GetAllCharacters();
    EXPECT_EQ(manager.AICharacters.size(), 4u);
    ASSERT_EQ(manager.enemyCharacters.size(), 1u);
    EXPECT_EQ(manager.enemyCharacters[0].Get(), &b);
}

TEST_F(GameManagerTest, FirstControllerStaysAndSetsFullSpeed)
{
    // Slowed down before each spawn, so that a scale of 1 afterwards can come only from the new
    // controller.
    world.Time().timeScale = 0.1f;
    GameManager& first = world.Spawn<GameManager>("Mission");
    EXPECT_FLOAT_EQ(world.Time().timeScale, 1.0f);
    world.Time().timeScale = 0.1f;
    // A handle and not a reference, because the duplicate is destroyed in the next step; the
    // handle then tests as false.
    Handle<GameManager> second = &world.Spawn<GameManager>("Mission 2");
    EXPECT_FLOAT_EQ(world.Time().timeScale, 1.0f) << "a duplicate sets it too before it goes";
    world.Step(1);
    EXPECT_FALSE(second);
    EXPECT_EQ(world.FindObject("Mission 2"), nullptr);
    EXPECT_EQ(GameManager::Instance(), &first);

    // With the registered one gone, the next scene's controller takes its place.
    Destroy(first.Owner());
    // The registration must be free before the next controller spawns, or that one would be the
    // duplicate and go.
    world.Step(1);
    GameManager& next = world.Spawn<GameManager>("Mission 3");
    EXPECT_EQ(GameManager::Instance(), &next);
}

// Looking up a missing controller may happen every frame, so five lookups in a row give one error.
// Loading a scene allows one more report.
TEST_F(GameManagerTest, MissingControllerIsReportedOncePerScene)
{
    LogCapture log;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(GameManager::Instance(), nullptr);
    EXPECT_EQ(log.Count(GameManager::NO_MANAGER), 1);
    EXPECT_EQ(log.CountAt(LogLevel::Error), 1);

    ASSERT_TRUE(world.LoadSceneFromText("Empty", R"({"objects": []})").loaded);
    world.Step(1);
    EXPECT_EQ(GameManager::Instance(), nullptr);
    EXPECT_EQ(log.Count(GameManager::NO_MANAGER), 2) << "a new scene reports it again";

    // The next scene's controller is the one the lookup gives.
    ASSERT_TRUE(
        world
            .LoadSceneFromText(
                "Level", R"({"objects": [{"name": "M", "components": [{"type": "GameManager", "pause": true}]}]})")
            .loaded);
    world.Step(1);
    // The pause flag is set in the scene text, so reading it back as true shows that this is the
    // scene's own controller with its values loaded.
    ASSERT_NE(GameManager::Instance(), nullptr);
    EXPECT_TRUE(GameManager::Instance()->pause);
}
