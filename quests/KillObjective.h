#pragma once
// Destroy a number of enemies: counts every enemy knock-out in the level while its object
// is active.

#include "quests/QuestObjective.h"

namespace QuestSystem
{
class KillObjective : public QuestObjective
{
public:
    int killAmount = 0;
    int currentAmount = 0;  // enemies destroyed while the objective was active
    bool showCount = false;

    // The class-wide event outlives every scene, and a world torn down runs no hooks: the
    // listener leaves it here, whatever ended the objective.
    ~KillObjective() override;

    void SetUp() override;
    void UpdateProgress() override;
    void CheckProgress() override;

protected:
    void OnAlive() override;
    void OnEnabled() override;
    void OnDisabled() override;

private:
    void OnEnemyDestroyed();
};
}  // namespace QuestSystem
