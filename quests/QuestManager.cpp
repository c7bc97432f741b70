/*
 * Connects the mission controller to the quest of the selected level. InitQuest and StartQuest
 * both pick that quest through SelectedQuest, using the level index held by DataHandler; the first
 * places the player, the second sets the quest running. The static _instance handle is shared by
 * Instance, OnAlive and OnDestroyed, which keep it on a single manager.
 */
#include "quests/QuestManager.h"

#include "core/DataHandler.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "quests/Quest.h"

namespace QuestSystem
{
namespace
{
// Whether the missing manager was reported in the scene loaded now: the mission asks twice.
class MissingQuestManagerReport : public WorldSystem
{
public:
    bool reported = false;
    void SceneUnloading(Scene&) override { reported = false; }
    void SceneLoaded(Scene&) override { reported = false; }
};
}  // namespace

// Tries the remembered handle first and searches the world only when that is empty, storing what
// it finds. A manager can therefore be remembered before its own OnAlive has run.
QuestManager* QuestManager::Instance()
{
    if (QuestManager* m = _instance.Get())
        return m;
    World* world = World::CurrentOrNull();
    if (!world)
        return nullptr;
    if (QuestManager* m = world->FindFirst<QuestManager>()) {
        _instance = m;
        return m;
    }
    // A warning, as the mission controller has always reported it: demo scenes run a
    // mission without quests.
    MissingQuestManagerReport& report = world->System<MissingQuestManagerReport>();
    // The flag lives in a world system that clears it when a scene unloads or loads, so each scene
    // can report the missing manager once.
    if (!report.reported) {
        report.reported = true;
        Log::Write(LogLevel::Warning, NO_MANAGER);
    }
    return nullptr;
}

void QuestManager::OnAlive()
{
    QuestManager* current = _instance.Get();
    // Finding itself here is normal, since Instance may have stored this manager earlier; only a
    // different one makes it a duplicate.
    if (current && current != this) {
        Log::Warning("QuestManager on '%s': the scene already has a quest manager on '%s'; this one removes itself",
                     Owner().Name().c_str(), current->Owner().Name().c_str());
        Destroy(Owner());
        return;
    }
    _instance = this;
}

void QuestManager::OnDestroyed()
{
    // A duplicate that removed itself also ends up here, and it must not clear the handle of the
    // manager that stayed.
    if (_instance.Holds(this))
        _instance.Reset();
}

Quest* QuestManager::SelectedQuest()
{
    const DataHandler* data = DataHandler::Instance();
    int index = 0;
    if (data)
        index = data->SelectedLevelIndex();
    else
        Log::WarningOnce(this, "QuestManager on '%s': there is no DataHandler; the quest of level 0 is used",
                         Owner().Name().c_str());
    // The range is tested before indexing: with three entries, levels 0 to 2 are looked up, while
    // -1 or 3 gives no quest. An entry whose quest is gone ends the same way.
    Quest* q = index >= 0 && index < int(quest.size()) ? quest[size_t(index)].Get() : nullptr;
    if (!q)
        Log::WarningOnce(this,
                         "QuestManager on '%s': level %d has no quest among its %d quest entries; the mission "
                         "runs without one",
                         Owner().Name().c_str(), index, int(quest.size()));
    return q;
}

void QuestManager::InitQuest()
{
    Quest* q = SelectedQuest();
    if (!q)
        return;
    const DataHandler* data = DataHandler::Instance();
    // Quests of levels other than 0 come alive already at this point; the quest of level 0 is left
    // as the scene has it until StartQuest.
    if (data && data->SelectedLevelIndex() != 0)
        q->Owner().SetActive(true);
    const GameObject* spawn = q->spawnPoint.Get();
    if (!spawn)
        return;
    GameManager* mission = GameManager::Instance();
    GameObject* player = mission ? mission->mainPlayer.Get() : nullptr;
    if (!player) {
        Log::Warning("QuestManager on '%s': the mission has no mainPlayer to place at spawn point '%s'",
                     Owner().Name().c_str(), spawn->Name().c_str());
        return;
    }
    player->SetPosition(spawn->Position());
    player->SetRotation(spawn->Rotation());
}

void QuestManager::StartQuest()
{
    Quest* q = SelectedQuest();
    if (!q)
        return;
    // The order matters to listeners: the quest's object is active when OnQuestStart fires, and
    // startQuest is still unset unless it was set before, so polling begins after the event.
    q->Owner().SetActive(true);
    q->IniTQuest();
    q->startQuest = true;
}
}  // namespace QuestSystem
