#pragma once
// Collect a number of items: counts the picks whose item ID is exactly `itemId` while its
// object is active.

#include <string>

#include "quests/QuestObjective.h"

struct Item;

namespace QuestSystem
{
class CollectionObjectives : public QuestObjective
{
public:
    int collectionAmount = 0;
    int currentAmount = 0;  // matching items collected while the objective was active
    std::string itemId;     // compared exactly, letter case included
    bool showCount = false;

    // The class-wide event outlives every scene, and a world torn down runs no hooks: the
    // listener leaves it here, whatever ended the objective.
    ~CollectionObjectives() override;

    // The handler of every item pick.
    void OnInteracted(const Item& interact);
    void UpdateProgress() override;
    void CheckProgress() override;

protected:
    void OnAlive() override;
    void OnEnabled() override;
    void OnDisabled() override;
};
}  // namespace QuestSystem
