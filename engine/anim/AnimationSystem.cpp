/*
 * Keeps the list of animators and evaluates them in order, while letting that list change during
 * the pass.
 */
#include "engine/anim/AnimationSystem.h"

#include <algorithm>

#include "engine/anim/Animator.h"

void AnimationSystem::Add(Animator* a)
{
    if (std::find(animators.begin(), animators.end(), a) == animators.end())
        animators.push_back(a);
}

void AnimationSystem::Remove(Animator* a)
{
    auto it = std::find(animators.begin(), animators.end(), a);
    if (it == animators.end())
        return;
    if (iterating > 0) {
        // Disabled by an event or behaviour mid-pass: leave a hole, close it after.
        *it = nullptr;
        holes = true;
    } else {
        animators.erase(it);
    }
}

int AnimationSystem::Count() const
{
    return static_cast<int>(std::count_if(animators.begin(), animators.end(), [](Animator* a) { return a; }));
}

void AnimationSystem::AfterUpdates(float dt)
{
    ++iterating;
    // Taken once, so an animator added mid-pass waits for the next one; indexing also survives the
    // vector growing.
    const size_t count = animators.size();
    for (size_t i = 0; i < count; ++i)
        if (Animator* a = animators[i])
            a->Evaluate(dt);
    // Only the outermost pass closes holes, as erasing sooner would shift entries still being
    // walked.
    if (--iterating == 0 && holes) {
        std::erase(animators, nullptr);
        holes = false;
    }
}
