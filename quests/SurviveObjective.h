#pragma once
// Stay alive for a time: done once `survivalTime` seconds have passed while it is the
// current objective. Its progress line is kept in `description`; the HUD keeps the line
// of the objective before it.

#include "quests/QuestObjective.h"

namespace QuestSystem
{
class SurviveObjective : public QuestObjective
{
public:
    float survivalTime = 100.0f;  // seconds
    float timer = 0.0f;           // seconds as the current objective

    void CheckProgress() override;

protected:
    void OnAlive() override;
};
}  // namespace QuestSystem
