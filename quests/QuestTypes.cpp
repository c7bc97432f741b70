/*
 * Describes the quest records and components to the engine's type registry, pairing each name
 * string with a member or a callable, and then gives the mission controller its way to the quest
 * manager. The strings are independent of the C++ identifiers, so renaming a member does not
 * rename its entry. A member added to one of these types stays unknown to the registry until it
 * gets a line here.
 */
#include "quests/QuestTypes.h"

#include "core/GameManager.h"
#include "engine/core/EventList.h"
#include "engine/core/Serialization.h"
#include "engine/core/TypeRegistry.h"
#include "interaction/Item.h"
#include "quests/CollectionObjectives.h"
#include "quests/KillObjective.h"
#include "quests/Location.h"
#include "quests/LocationObjectives.h"
#include "quests/Quest.h"
#include "quests/QuestIdenifier.h"
#include "quests/QuestInformation.h"
#include "quests/QuestManager.h"
#include "quests/QuestObjective.h"
#include "quests/SurviveObjective.h"
#include "quests/TutorialObjective.h"

using namespace QuestSystem;

void RegisterQuestTypes()
{
    RegisterRecord<QuestIdenifier>("QuestIdenifier")
        .Field("sourceID", &QuestIdenifier::sourceID)
        .Field("questID", &QuestIdenifier::questID)
        .Field("chainQuestID", &QuestIdenifier::chainQuestID);
    // A record rather than a component, because Quest holds it by value as questInfo. The two
    // flags are included, so a quest loaded with either one set is never polled.
    RegisterRecord<QuestInformation>("QuestInformation")
        .Field("name", &QuestInformation::name)
        .Field("summary", &QuestInformation::summary)
        .Field("hint", &QuestInformation::hint)
        .Field("dialogue", &QuestInformation::dialogue)
        .Field("questCompleted", &QuestInformation::questCompleted)
        .Field("questFailed", &QuestInformation::questFailed);

    // The derived kinds below name this type as their Base and list just their own members. Both
    // methods are virtual, so calling CheckProgress through this entry on a SurviveObjective runs
    // that class's version, not the base one.
    RegisterComponent<QuestObjective>("QuestObjective")
        .Field("name", &QuestObjective::name)
        .Field("description", &QuestObjective::description)
        .Field("descriptionEnd", &QuestObjective::descriptionEnd)
        .Field("isComplete", &QuestObjective::isComplete)
        .Field("isFailed", &QuestObjective::isFailed)
        .Field("isBonus", &QuestObjective::isBonus)
        .Field("disableOnComplete", &QuestObjective::disableOnComplete)
        .Field("hasTimer", &QuestObjective::hasTimer)
        .Field("quest", &QuestObjective::quest)
        .Method("UpdateProgress", [](QuestObjective& self) { self.UpdateProgress(); })
        .Method("CheckProgress", [](QuestObjective& self) { self.CheckProgress(); });
    RegisterComponent<KillObjective>("KillObjective")
        .Base<QuestObjective>()
        .Field("killAmount", &KillObjective::killAmount)
        .Field("currentAmount", &KillObjective::currentAmount)
        .Field("showCount", &KillObjective::showCount);
    RegisterComponent<CollectionObjectives>("CollectionObjectives")
        .Base<QuestObjective>()
        .Field("collectionAmount", &CollectionObjectives::collectionAmount)
        .Field("currentAmount", &CollectionObjectives::currentAmount)
        .Field("itemId", &CollectionObjectives::itemId)
        .Field("showCount", &CollectionObjectives::showCount)
        .Method("OnInteracted", &CollectionObjectives::OnInteracted);
    // hasTime is this objective's own limit, measured by timer against time; the inherited
    // hasTimer is a separate switch that restarts or stops the mission countdown.
    RegisterComponent<LocationObjectives>("LocationObjectives")
        .Base<QuestObjective>()
        .Field("targetLocation", &LocationObjectives::targetLocation)
        .Field("player", &LocationObjectives::player)
        .Field("locationRadius", &LocationObjectives::locationRadius)
        .Field("hasTime", &LocationObjectives::hasTime)
        .Field("time", &LocationObjectives::time)
        .Field("timer", &LocationObjectives::timer);
    // timer is not reset when the objective comes alive, so a loaded value counts: with
    // survivalTime 100 and timer 40, 60 seconds remain.
    RegisterComponent<SurviveObjective>("SurviveObjective")
        .Base<QuestObjective>()
        .Field("survivalTime", &SurviveObjective::survivalTime)
        .Field("timer", &SurviveObjective::timer);
    // Only the sequencer handle is data. The function that reads its completion flag is a static
    // pointer, which code has to set before this objective can complete.
    RegisterComponent<TutorialObjective>("TutorialObjective")
        .Base<QuestObjective>()
        .Field("tutorialManager", &TutorialObjective::tutorialManager);

    // The odd spellings of IniTQuest and OjectiveFailed are part of the registered names, so
    // anything that refers to them by string depends on them. Of the run state, startQuest keeps
    // its loaded value and, if true, starts the polling without StartQuest; the two counters are
    // zeroed on the first frame.
    RegisterComponent<Quest>("Quest")
        .Field("questInfo", &Quest::questInfo)
        .Field("objectives", &Quest::objectives)
        .Field("spawnPoint", &Quest::spawnPoint)
        .Field("startQuest", &Quest::startQuest)
        .Field("currentObjective", &Quest::currentObjective)
        .Field("objectivesCompleted", &Quest::objectivesCompleted)
        .Field("OnQuestStart", &Quest::OnQuestStart)
        .Method("IniTQuest", &Quest::IniTQuest)
        .Method("UpdateObjective", &Quest::UpdateObjective)
        .Method("OjectiveFailed", &Quest::OjectiveFailed)
        .Method("EndMission", &Quest::EndMission);
    // The position in quest is the level index, so reordering the entries changes which level gets
    // which quest.
    RegisterComponent<QuestManager>("QuestManager")
        .Field("quest", &QuestManager::quest)
        .Method("InitQuest", [](QuestManager& self) { self.InitQuest(); })
        .Method("StartQuest", [](QuestManager& self) { self.StartQuest(); });

    RegisterComponent<Location>("Location")
        .Field("worldCord3D", &Location::worldCord3D)
        .Field("worldCord2D", &Location::worldCord2D)
        .Field("zone", &Location::zone);

    // The controller sees only the MissionQuests interface and needs no knowledge of QuestManager.
    // The lookup asks Instance on every call instead of capturing a manager, so it does not hold
    // on to one from an earlier scene, and it returns null when there is none.
    GameManager::questManagerLookup = []() -> MissionQuests* { return QuestManager::Instance(); };
}
