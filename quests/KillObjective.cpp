/*
 * Counts enemy knock-outs through a class-wide event that it listens to only while enabled. The
 * event just raises the counter; CheckProgress later writes the HUD line and decides completion.
 */
#include "quests/KillObjective.h"

#include <cstdint>

#include "ai/CharacterAI.h"
#include "core/GameManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "quests/CountLine.h"

namespace QuestSystem
{
namespace
{
constexpr size_t LINE_ROOM = 96;  // characters of a progress line before its string grows
}

void KillObjective::OnAlive()
{
    // The markup and two numbers of WriteCountLine take at most 59 characters, so the line fits
    // without growing while the name keeps its length.
    description.reserve(name.size() + LINE_ROOM);
}

void KillObjective::OnEnabled()
{
    CharacterAI::OnEnemyDestroyed.Subscribe<&KillObjective::OnEnemyDestroyed>(this);
}

void KillObjective::OnDisabled()
{
    CharacterAI::OnEnemyDestroyed.Unsubscribe<&KillObjective::OnEnemyDestroyed>(this);
}

KillObjective::~KillObjective()
{
    CharacterAI::OnEnemyDestroyed.Unsubscribe<&KillObjective::OnEnemyDestroyed>(this);
}

void KillObjective::SetUp()
{
    QuestObjective::SetUp();
    if (GameManager* mission = GameManager::Instance())
        mission->GetAllCharacters();
}

void KillObjective::OnEnemyDestroyed()
{
    Log::Write(LogLevel::Debug, "Enemy Removed");
    UpdateProgress();
}

void KillObjective::UpdateProgress()
{
    // Stops at the largest value, since signed overflow is undefined.
    if (currentAmount < INT32_MAX)
        ++currentAmount;
}

void KillObjective::CheckProgress()
{
    if (isComplete)
        return;
    // Written before completion is decided, so the check that finishes the objective still shows
    // the full count, such as 5/5. A killAmount of 0 completes on the first check.
    WriteCountLine(description, name, showCount, currentAmount, killAmount);
    ShowOnHud(description);
    isComplete = currentAmount >= killAmount;
    QuestObjective::CheckProgress();
}
}  // namespace QuestSystem
