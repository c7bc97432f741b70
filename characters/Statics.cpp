/*
 * Hashes four animator parameter names into one function-local static, which C++ initialises
 * thread-safely on the first Instance call.
 */
#include "characters/Statics.h"

#include "engine/anim/Animator.h"

Statics::Statics()
    : horizontalHash(Animator::StringToHash("Horizontal")),
      verticalHash(Animator::StringToHash("Vertical")),
      guardHash(Animator::StringToHash("OnGuard")),
      onGroundHash(Animator::StringToHash("OnGround"))
{}

const Statics& Statics::Instance()
{
    static const Statics table;
    return table;
}
