/*
 * Walks one mission's objectives in list order. Once startQuest is set, Update polls the current
 * objective, whose CheckProgress itself advances currentObjective and objectivesCompleted;
 * UpdateObjective then reads those counters to bring the next object alive or to finish. Finishing
 * sets questCompleted, which ends the polling, and EndMission follows as a delayed message.
 */
#include "quests/Quest.h"

#include "core/GameManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "quests/QuestObjective.h"

namespace QuestSystem
{
namespace
{
const MessageId OP_END_MISSION{"EndMission"};
}

void Quest::OnFirstFrame()
{
    // Counter values loaded with the scene are discarded here, while startQuest is left as it was.
    currentObjective = 0;
    objectivesCompleted = 0;
    if (objectives.empty()) {
        Log::Error("Quest on '%s': no objectives; the quest never completes", Owner().Name().c_str());
        return;
    }
    // The first objective comes alive without waiting for startQuest, which gates the polling
    // alone, so its SetUp can already stop or restart the mission countdown.
    if (QuestObjective* first = ObjectiveAt(0))
        first->Owner().SetActive(true);
}

void Quest::Update(float)
{
    if (questInfo.questCompleted || questInfo.questFailed || !startQuest)
        return;
    // Every objective done while the mission was already over: nothing is left to poll.
    if (currentObjective >= int(objectives.size()))
        return;
    // An entry that lost its objective holds the quest there; the mission's countdown still ends it.
    QuestObjective* current = ObjectiveAt(currentObjective);
    if (!current)
        return;
    current->CheckProgress();
    UpdateObjective();
}

void Quest::UpdateObjective()
{
    const GameManager* mission = GameManager::Instance();
    const bool gameover = mission && mission->gameover;
    const int count = int(objectives.size());
    // With three objectives, the second completion gives 2 < 3 and entry 2 comes alive in the same
    // frame; the third gives 3 < 3 and falls through to the finish. A mission already over takes
    // this branch too, so the quest is not marked completed.
    if (objectivesCompleted < count || gameover) {
        // Past the last objective (the mission already over) there is nothing to bring alive.
        if (currentObjective >= 0 && currentObjective < count)
            if (QuestObjective* next = ObjectiveAt(currentObjective))
                next->Owner().SetActive(true);
        return;
    }
    // Set along with the delayed call so that Update stops polling and does not schedule the end
    // again every frame.
    questInfo.questCompleted = true;
    CallLater(OP_END_MISSION, END_MISSION_DELAY);
    Log::Write(LogLevel::Debug, "QuestCompleted");
}

void Quest::IniTQuest()
{
    OnQuestStart.Invoke();
}

void Quest::OjectiveFailed()
{
    // This stops the polling and nothing more; the mission controller is not told from here.
    questInfo.questFailed = true;
}

void Quest::EndMission()
{
    if (GameManager* mission = GameManager::Instance())
        mission->MissionComplete();
}

QuestObjective* Quest::ObjectiveAt(int index)
{
    if (index < 0 || index >= int(objectives.size())) {
        // An empty list was already logged on the first frame, so it stays quiet here.
        if (!objectives.empty())
            Log::WarningOnce(this, "Quest on '%s': objective %d is outside its %d objectives", Owner().Name().c_str(),
                             index, int(objectives.size()));
        return nullptr;
    }
    QuestObjective* objective = objectives[size_t(index)].Get();
    if (!objective)
        Log::WarningOnce(this,
                         "Quest on '%s': objective %d names no objective (missing or destroyed); the quest "
                         "waits there",
                         Owner().Name().c_str(), index);
    return objective;
}
}  // namespace QuestSystem
