#pragma once
// The level scene's quests, one per level index: places the player at the selected level's
// quest's spawn point and starts that quest when the mission controller asks.

#include <vector>

#include "core/GameManager.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace QuestSystem
{
class Quest;

class QuestManager : public Component, public MissionQuests
{
public:
    static constexpr const char* NO_MANAGER = "There Is No Quest Manager In The Scene";

    std::vector<Handle<Quest>> quest;  // entry i: the quest of level i of the level table
    static inline Handle<QuestManager> _instance;

    // The remembered manager, else the scene's; none (with its fixed error line, once per
    // scene) without one.
    static QuestManager* Instance();

    void InitQuest() override;
    void StartQuest() override;

protected:
    void OnAlive() override;
    void OnDestroyed() override;

private:
    // The selected level's quest; none (logged once) when the level has no entry.
    Quest* SelectedQuest();
};
}  // namespace QuestSystem
