#pragma once
// Finish the tutorial: done once the scene's tutorial sequencer reports it completed.

#include "quests/QuestObjective.h"

namespace QuestSystem
{
class TutorialObjective : public QuestObjective
{
public:
    static constexpr const char* NO_TUTORIAL = "No Tutorial Manager Instance In The Scene";

    // How the objective reads the sequencer's completion flag; the tutorial folder sets it
    // when it registers its types. Unset, or without a sequencer, the objective never completes.
    using CompletedFlag = bool (*)(const Component& tutorialManager);
    static inline CompletedFlag tutorialCompleted = nullptr;

    Handle<Component> tutorialManager;  // the scene's tutorial sequencer

    void CheckProgress() override;

private:
    bool reported = false;  // the missing sequencer is logged once
};
}  // namespace QuestSystem
