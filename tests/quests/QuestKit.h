#pragma once
// A level for the quest tests: a level table of three rows (300, 200 and 100 s), the data
// handler with the selected level, the mission controller with its player, a player HUD with
// its mission line, and a quest manager whose quests and objectives the tests build.

#include <gtest/gtest.h>

#include <string>

#include "app/GameTypes.h"
#include "core/DataHandler.h"
#include "core/GameManager.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "hud/PlayerCanvas.h"
#include "quests/Quest.h"
#include "quests/QuestManager.h"
#include "quests/QuestObjective.h"
#include "support/TempDir.h"

class QuestKit : public testing::Test
{
protected:
    explicit QuestKit(float frameSeconds = 0.25f) : world(frameSeconds)
    {
        RegisterGameTypes();
        PrepareWorld(world);
        Paths::SetPersistentDataPath(save.path);
        Settings::Reload();
        assets.Write("resources/resources.json", R"({"record": {"type": "RuntimeResources", "levels": [
            {"levelName": "L0", "sceneName": "Level0", "levelTime": 300, "cashReward": 500},
            {"levelName": "L1", "sceneName": "Level1", "levelTime": 200, "cashReward": 500},
            {"levelName": "L2", "sceneName": "Level2", "levelTime": 100, "cashReward": 500}]}})");
        Assets::SetRoot(assets.path);
        Resources::ClearCache();
    }

    ~QuestKit() override
    {
        Assets::SetRoot(STREETPAINT_TEST_ASSETS);
        Resources::ClearCache();
    }

    DataHandler& Data(int level)
    {
        DataHandler& data = world.Spawn<DataHandler>("Data");
        data.selectedLevelIndex = level;
        return data;
    }

    GameManager& Mission(GameObject* player = nullptr)
    {
        GameObject& o = world.CreateObject("Mission");
        o.SetActive(false);
        GameManager& m = o.AddComponent<GameManager>();
        m.mainPlayer = player;
        m.OnLevelComplete.AddListener([this] { ++completed; });
        m.OnLevelFailed.AddListener([this] { ++failed; });
        o.SetActive(true);
        return m;
    }

    Text& Hud()
    {
        GameObject& root = world.CreateObject("HUD");
        root.SetActive(false);
        root.AddComponent<Canvas>();
        PlayerCanvas& hud = root.AddComponent<PlayerCanvas>();
        Text& line = world.CreateObject("Mission Line", &root).AddComponent<Text>();
        hud.missionText = &line;
        root.SetActive(true);
        return line;
    }

    // A switched-off quest under a manager that serves `levels` level indices with it.
    QuestSystem::Quest& MakeQuest(int levels = 3)
    {
        QuestSystem::QuestManager& manager = world.Spawn<QuestSystem::QuestManager>("Quests");
        GameObject& o = world.CreateObject("Quest", &manager.Owner());
        o.SetActive(false);
        QuestSystem::Quest& q = o.AddComponent<QuestSystem::Quest>();
        for (int i = 0; i < levels; ++i)
            manager.quest.emplace_back(&q);
        return q;
    }

    // An objective on its own switched-off object under the quest, appended to its list.
    template <class T>
    T& Objective(QuestSystem::Quest& q, const char* name, bool hasTimer = false)
    {
        GameObject& o = world.CreateObject(name, &q.Owner());
        o.SetActive(false);
        T& objective = o.AddComponent<T>();
        objective.name = name;
        objective.hasTimer = hasTimer;
        q.objectives.emplace_back(&objective);
        return objective;
    }

    // Steps until the mission's start step has started the quest (no intro: the frame after).
    void StartMission(int frames = 2) { world.Step(frames); }

    TempDir save;
    TempDir assets;
    HeadlessWorld world;
    int completed = 0;
    int failed = 0;
};
