#pragma once
// Reach a place: done when the player's object comes within `locationRadius` of the target;
// with `hasTime` the mission fails once `time` seconds pass while it is the current objective.

#include "engine/core/Math.h"
#include "quests/QuestObjective.h"

class GameObject;

namespace QuestSystem
{
class LocationObjectives : public QuestObjective
{
public:
    Handle<GameObject> targetLocation;
    Handle<GameObject> player;    // the object whose position is measured
    float locationRadius = 0.0f;  // units
    bool hasTime = false;
    float time = 60.0f;  // seconds allowed when hasTime
    float timer = 0.0f;  // seconds as the current objective

    // Whether the two points are within `locationRadius` of each other.
    bool Compare(Vector3 a, Vector3 b) const;
    void CheckProgress() override;

protected:
    void OnAlive() override;
};
}  // namespace QuestSystem
