#pragma once
// One mission's runner: brings its objectives alive one at a time, polls the current one
// every frame once started, and tells the mission controller the mission is complete 2 s
// of game time after the last objective is done.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/core/Object.h"
#include "quests/QuestInformation.h"

class GameObject;
class QuestObjective;

namespace QuestSystem
{
class Quest : public Component
{
public:
    static constexpr float END_MISSION_DELAY = 2.0f;  // game seconds from the last objective to the mission's end

    QuestInformation questInfo;
    std::vector<Handle<QuestObjective>> objectives;  // in the order they must be done
    Handle<GameObject> spawnPoint;                   // optional: where the player starts
    bool startQuest = false;                         // set by the quest manager's StartQuest
    int currentObjective = 0;
    int objectivesCompleted = 0;
    EventList OnQuestStart;

    const QuestInformation& QuestInfo() const { return questInfo; }

    void IniTQuest();
    void UpdateObjective();
    void OjectiveFailed();
    void EndMission();

protected:
    void OnFirstFrame() override;
    void Update(float dt) override;

private:
    // The objective at `index`, or none (logged once) for an empty or out-of-range entry.
    QuestObjective* ObjectiveAt(int index);
};
}  // namespace QuestSystem
