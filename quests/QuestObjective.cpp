#include "quests/QuestObjective.h"

#include "core/DataHandler.h"
#include "core/GameManager.h"
#include "core/RuntimeResources.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "hud/PlayerCanvas.h"
#include "quests/Quest.h"

void QuestObjective::SetUp()
{
    quest = Owner().FindInParents<QuestSystem::Quest>();
    if (!quest.Get())
        Log::WarningOnce(this, NO_QUEST, Owner().Name().c_str());
    // The dialogue box of the objective's lines is not in the game yet; nothing to open here.
    GameManager* mission = GameManager::Instance();
    if (!mission)
        return;
    if (!hasTimer) {
        mission->StopTimer();
        return;
    }
    // Every timed objective starts from the level's full time, not from what was left.
    const DataHandler* data = DataHandler::Instance();
    const RuntimeResources* table = data ? RuntimeResources::Instance() : nullptr;
    const Levels* row = table ? table->Level(data->SelectedLevelIndex()) : nullptr;
    if (!row) {
        Log::Warning("QuestObjective on '%s': no level table row for the selected level; the countdown restarts "
                     "from the mission's own levelTime of %g s",
                     Owner().Name().c_str(), double(mission->levelTime));
        mission->StartTimer(mission->levelTime);
        return;
    }
    mission->StartTimer(row->levelTime);
}

void QuestObjective::CheckProgress()
{
    if (!isComplete)
        return;
    // Polled before its first frame ran (brought alive this frame): find the quest now.
    if (!quest.Get())
        quest = Owner().FindInParents<QuestSystem::Quest>();
    if (QuestSystem::Quest* q = quest.Get()) {
        ++q->objectivesCompleted;
        ++q->currentObjective;
    }
    Owner().SetActive(!disableOnComplete);
}

void QuestObjective::ShowOnHud(const std::string& line)
{
    if (PlayerCanvas* hud = PlayerCanvas::Canvas())
        hud->SetObjectiveText(line);
}
