/*
 * Completes when the player is within a radius of the target object, and can fail the mission when
 * a time limit runs out. OnAlive replaces unusable spans first, so the checks can rely on finite,
 * non-negative numbers. Progress and clock both advance in CheckProgress, and both wait while the
 * player or target is missing.
 */
#include "quests/LocationObjectives.h"

#include <cmath>

#include "core/GameManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace QuestSystem
{
namespace
{
// Zero is allowed: as a radius it demands the exact same point, as a time limit it expires on the
// first timed check.
bool SaneSpan(float value)
{
    return std::isfinite(value) && value >= 0.0f && value <= 1e6f;
}
}  // namespace

void LocationObjectives::OnAlive()
{
    timer = 0.0f;
    if (!SaneSpan(locationRadius)) {
        Log::Warning("LocationObjectives on '%s': locationRadius %g is not a distance; 0 is used",
                     Owner().Name().c_str(), double(locationRadius));
        locationRadius = 0.0f;
    }
    if (!SaneSpan(time)) {
        Log::Warning("LocationObjectives on '%s': time %g is not a time limit in seconds; 60 is used",
                     Owner().Name().c_str(), double(time));
        time = 60.0f;
    }
}

bool LocationObjectives::Compare(Vector3 a, Vector3 b) const
{
    return Vector3::Distance(a, b) <= locationRadius;
}

void LocationObjectives::CheckProgress()
{
    const GameObject* who = player.Get();
    if (!who) {
        Log::WarningOnce(this, "LocationObjectives on '%s': no player to measure; the objective waits",
                         Owner().Name().c_str());
        return;
    }
    const GameObject* target = targetLocation.Get();
    if (!target) {
        Log::WarningOnce(this, "LocationObjectives on '%s': no targetLocation to reach; the objective waits",
                         Owner().Name().c_str());
        return;
    }
    // Assigned on each check, so leaving the radius turns it back to false if checks continue.
    isComplete = Compare(target->Position(), who->Position());
    ShowOnHud(name);
    QuestObjective::CheckProgress();
    if (!hasTime)
        return;
    // Adds one frame's time per call, so the limit is true to the clock only if this runs once a
    // frame.
    timer += GetWorld().Time().deltaTime;
    if (timer >= time) {
        GameManager* mission = GameManager::Instance();
        // A mission that is already over is not failed again, and isFailed is set only by the
        // objective that ended it.
        if (mission && !mission->gameover) {
            mission->MissionFailed();
            isFailed = true;
        }
    }
}
}  // namespace QuestSystem
