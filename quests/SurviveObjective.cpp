/*
 * Adds up game time while polled, rewrites the progress line, and leaves advancing the quest to
 * the base class once survivalTime is reached.
 */
#include "quests/SurviveObjective.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "quests/CountLine.h"

namespace QuestSystem
{
namespace
{
constexpr size_t LINE_ROOM = 48;  // characters of the two clocks before the string grows
}

void SurviveObjective::OnAlive()
{
    // NaN needs the isfinite test: it passes both range comparisons, and timer >= NaN is never
    // true, so the objective would never end. Zero is accepted and completes on the first poll.
    if (!std::isfinite(survivalTime) || survivalTime < 0.0f || survivalTime > 1e6f) {
        Log::Warning("SurviveObjective on '%s': survivalTime %g is not a time in seconds; 100 is used",
                     Owner().Name().c_str(), double(survivalTime));
        survivalTime = 100.0f;
    }
    description.reserve(name.size() + LINE_ROOM);
}

void SurviveObjective::CheckProgress()
{
    // Without this return a finished objective polled again would advance the quest a second time.
    if (isComplete)
        return;
    timer += GetWorld().Time().deltaTime;
    WriteTimeLine(description, name, timer, survivalTime);
    isComplete = timer >= survivalTime;
    QuestObjective::CheckProgress();
}
}  // namespace QuestSystem
