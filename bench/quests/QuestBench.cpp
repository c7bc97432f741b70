// Steady frames of a running quest: the current objective polled every frame under the
// player HUD, with the kill counter's line rebuilt on each poll and the survive clock's line
// changing every second; and the whole demo level. The aim is no heap allocation per frame.

#include <benchmark/benchmark.h>

#include "SceneBench.h"
#include "SteadyFrames.h"
#include "ai/CharacterAI.h"
#include "app/GameTypes.h"
#include "core/GameManager.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "hud/PlayerCanvas.h"
#include "quests/KillObjective.h"
#include "quests/Quest.h"
#include "quests/QuestManager.h"
#include "quests/SurviveObjective.h"

namespace
{
constexpr int FRAMES = 600;

QuestSystem::Quest* LoadDemo(HeadlessWorld& world, benchmark::State& state)
{
    if (!LoadBenchScene(state, world, "QuestDemo"))
        return nullptr;
    world.Step(60);
    QuestSystem::Quest* quest = world.FindFirst<QuestSystem::Quest>();
    if (!quest || !quest->startQuest) {
        state.SkipWithError("QuestDemo's quest did not start");
        return nullptr;
    }
    return quest;
}

// A level of its own: the mission controller, the player HUD's mission line and a started
// quest whose only objective is `T`, so that the frames hold little besides the quest.
template <class T>
T* SmallLevel(HeadlessWorld& world, benchmark::State& state)
{
    RegisterGameTypes();
    Log::SetMinLevel(LogLevel::Error);
    PrepareWorld(world);
    world.Spawn<GameManager>("Mission");
    GameObject& hudObject = world.CreateObject("HUD");
    hudObject.SetActive(false);
    hudObject.AddComponent<Canvas>();
    PlayerCanvas& hud = hudObject.AddComponent<PlayerCanvas>();
    hud.missionText = &world.CreateObject("Mission Line", &hudObject).AddComponent<Text>();
    hudObject.SetActive(true);
    QuestSystem::QuestManager& manager = world.Spawn<QuestSystem::QuestManager>("Quests");
    GameObject& questObject = world.CreateObject("Quest", &manager.Owner());
    questObject.SetActive(false);
    QuestSystem::Quest& quest = questObject.AddComponent<QuestSystem::Quest>();
    GameObject& o = world.CreateObject("Objective", &questObject);
    o.SetActive(false);
    T& objective = o.AddComponent<T>();
    objective.name = "Objective";
    quest.objectives.emplace_back(&objective);
    manager.quest.emplace_back(&quest);
    world.Step(120);
    if (!quest.startQuest || !o.ActiveSelf()) {
        state.SkipWithError("the quest did not start");
        return nullptr;
    }
    return &objective;
}

void BM_QuestKillObjectiveFrames(benchmark::State& state)
{
    HeadlessWorld world;
    auto* kill = SmallLevel<QuestSystem::KillObjective>(world, state);
    if (!kill)
        return;
    kill->killAmount = 1000000000;
    kill->showCount = true;
    // A kill every second: the counter's text changes, and is rebuilt on every poll.
    int frameNumber = 0;
    MeasureSteadyFrames(state, FRAMES, [&] {
        if (++frameNumber % 60 == 0)
            CharacterAI::OnEnemyDestroyed.Raise();
        world.Step(1);
    });
}
BENCHMARK(BM_QuestKillObjectiveFrames)->Unit(benchmark::kMillisecond);

void BM_QuestSurviveObjectiveFrames(benchmark::State& state)
{
    HeadlessWorld world;
    auto* survive = SmallLevel<QuestSystem::SurviveObjective>(world, state);
    if (!survive)
        return;
    // Long enough never to complete while measured; the clock's text changes every second.
    survive->survivalTime = 1e6f;
    MeasureSteadyFrames(state, FRAMES, [&] { world.Step(1); });
}
BENCHMARK(BM_QuestSurviveObjectiveFrames)->Unit(benchmark::kMillisecond);

// The whole demo level for comparison: the arena's characters, physics and HUD with the
// kill objective current.
void BM_QuestDemoFrames(benchmark::State& state)
{
    HeadlessWorld world;
    QuestSystem::Quest* quest = LoadDemo(world, state);
    if (!quest)
        return;
    CharacterAI::OnEnemyDestroyed.Raise();
    world.Step(120);
    MeasureSteadyFrames(state, FRAMES, [&] { world.Step(1); });
}
BENCHMARK(BM_QuestDemoFrames)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
