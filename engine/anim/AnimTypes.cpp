#include "engine/anim/AnimTypes.h"

#include "engine/anim/Animator.h"
#include "engine/core/Serialization.h"

void RegisterAnimTypes()
{
    RegisterComponent<Animator>("Animator")
        .Field("controller", &Animator::controller)
        .Field("speed", &Animator::speed)
        .Method("Play", &Animator::PlayNamed)
        .Method("SetTrigger", &Animator::SetTriggerNamed);
}
