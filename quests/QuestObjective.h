#pragma once
// The base of every objective of a quest: a component on its own object under the quest's
// object, inactive until the quest reaches it. Its first frame restarts or stops the
// mission countdown; the frame it completes it advances its quest and, when asked, switches
// its own object off.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace QuestSystem
{
class Quest;

class IQuestObjective
{
public:
    virtual const std::string& Name() const = 0;
    virtual const std::string& Description() const = 0;
    virtual bool IsComplete() const = 0;
    virtual bool IsBonus() const = 0;
    virtual void UpdateProgress() = 0;
    virtual void CheckProgress() = 0;

protected:
    ~IQuestObjective() = default;
};
}  // namespace QuestSystem

class QuestObjective : public Component, public QuestSystem::IQuestObjective
{
public:
    static constexpr const char* NO_QUEST = "QuestObjective on '%s': no Quest on its object or above it; its "
                                            "completion advances nothing";

    std::string name;            // the title on the HUD's mission line
    std::string description;     // the current progress line
    std::string descriptionEnd;  // closing text
    bool isComplete = false;
    bool isFailed = false;
    bool isBonus = false;            // done in turn like any other objective
    bool disableOnComplete = false;  // switch the object off the frame it completes
    bool hasTimer = false;           // restart the countdown from the level's time (else stop it)
    Handle<QuestSystem::Quest> quest;

    const std::string& Name() const final { return name; }
    const std::string& Description() const final { return description; }
    bool IsComplete() const final { return isComplete; }
    bool IsBonus() const final { return isBonus; }
    const std::string& DescriptionEnd() const { return descriptionEnd; }

    // The first frame of the objective's object: its quest, then the countdown.
    virtual void SetUp();
    // One unit of progress; the base counts nothing.
    void UpdateProgress() override {}
    // Called once per frame while the objective is the quest's current one; the base
    // advances the quest when the objective is complete.
    void CheckProgress() override;

protected:
    void OnFirstFrame() override { SetUp(); }
    // Puts a line on the player HUD's mission text, when the scene has a player HUD.
    static void ShowOnHud(const std::string& line);
};
