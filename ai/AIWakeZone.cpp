#include "ai/AIWakeZone.h"

#include "ai/CharacterAI.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

void AIWakeZone::OnAlive()
{
    if (!brain)
        brain = Owner().FindInParents<CharacterAI>();
    if (!brain)
        Log::Warning("AIWakeZone on '%s': no CharacterAI on it or above it; nothing wakes", Owner().Name().c_str());
}

void AIWakeZone::OnTriggerEnter(Collider& other)
{
    // The brain's own object gets the event too when the zone hangs off its collider set;
    // hand it over only from a child, so a single entry wakes once.
    CharacterAI* ai = brain.Get();
    if (ai && &ai->Owner() != &Owner())
        ai->WakeBy(other);
}
