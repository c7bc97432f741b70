#include "quests/CollectionObjectives.h"

#include <cstdint>

#include "interaction/Item.h"
#include "interaction/ItemPickup.h"
#include "quests/CountLine.h"

namespace QuestSystem
{
namespace
{
constexpr size_t LINE_ROOM = 96;  // characters of a progress line before its string grows
}

void CollectionObjectives::OnAlive()
{
    description.reserve(name.size() + LINE_ROOM);
}

// Talking characters will announce their items through their own class-wide event once
// they are in the game; until then item pickups are the only source.
void CollectionObjectives::OnEnabled()
{
    ItemPickup::OnInteracted.Subscribe<&CollectionObjectives::OnInteracted>(this);
}

void CollectionObjectives::OnDisabled()
{
    ItemPickup::OnInteracted.Unsubscribe<&CollectionObjectives::OnInteracted>(this);
}

CollectionObjectives::~CollectionObjectives()
{
    ItemPickup::OnInteracted.Unsubscribe<&CollectionObjectives::OnInteracted>(this);
}

void CollectionObjectives::OnInteracted(const Item& interact)
{
    if (interact.itemID == itemId)
        UpdateProgress();
}

void CollectionObjectives::UpdateProgress()
{
    if (currentAmount < INT32_MAX)
        ++currentAmount;
}

void CollectionObjectives::CheckProgress()
{
    if (isComplete)
        return;
    WriteCountLine(description, name, showCount, currentAmount, collectionAmount);
    ShowOnHud(description);
    isComplete = currentAmount >= collectionAmount;
    QuestObjective::CheckProgress();
}
}  // namespace QuestSystem
