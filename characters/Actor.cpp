/*
 * Overwrites actorName with the object's name, and counts each kill before announcing it.
 */
#include "characters/Actor.h"

#include "characters/CharacterMessages.h"
#include "engine/core/GameObject.h"

void Actor::OnFirstFrame()
{
    actorName = Owner().Name();
}

void Actor::KillUpdate()
{
    ++kills;
    Owner().SendMessage(MSG_ON_KILL);
}
