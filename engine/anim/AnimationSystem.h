#pragma once
// Evaluates every enabled Animator once a frame, after the game's Update (and its
// delayed calls and routines) and before AfterUpdate, in the order they were enabled.

#include <vector>

#include "engine/core/World.h"

class Animator;

class AnimationSystem : public WorldSystem
{
public:
    AnimationSystem() { animators.reserve(64); }

    void Add(Animator* a);
    void Remove(Animator* a);
    int Count() const;

    void AfterUpdates(float dt) override;

private:
    std::vector<Animator*> animators;
    int iterating = 0;
    bool holes = false;
};
