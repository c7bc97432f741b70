/*
 * Polls the tutorial sequencer through a function pointer and hands over to the base class, which
 * advances the quest once the flag reads true.
 */
#include "quests/TutorialObjective.h"

#include "engine/core/Log.h"

namespace QuestSystem
{
void TutorialObjective::CheckProgress()
{
    if (isComplete)
        return;
    const Component* manager = tutorialManager.Get();
    // Either one missing leaves the objective waiting, and it is tried again on the next poll.
    if (!manager || !tutorialCompleted) {
        if (!reported) {
            reported = true;
            Log::Write(LogLevel::Error, NO_TUTORIAL);
        }
        return;
    }
    isComplete = tutorialCompleted(*manager);
    QuestObjective::CheckProgress();
}
}  // namespace QuestSystem
