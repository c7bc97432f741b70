#include "engine/anim/AnimTypes.h"

#include "engine/anim/Animator.h"
#include "engine/anim/LocomotionFeed.h"
#include "engine/core/Serialization.h"

void RegisterAnimTypes()
{
    RegisterComponent<Animator>("Animator")
        .Field("controller", &Animator::controller)
        .Field("speed", &Animator::speed)
        .Method("Play", [](Animator& a, std::string_view state) { a.Play(state); })
        .Method<std::string_view>("SetTrigger", &Animator::SetTrigger);
    RegisterComponent<LocomotionFeed>("LocomotionFeed")
        .Field("fullSpeed", &LocomotionFeed::fullSpeed)
        .Field("dampTime", &LocomotionFeed::dampTime);
}
