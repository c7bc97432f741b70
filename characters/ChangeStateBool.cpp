/*
 * Writes the animator's bool on both edges of a state; with `state` false, both writes are false.
 */
#include "characters/ChangeStateBool.h"

#include "engine/anim/Animator.h"

void ChangeStateBool::OnStateEnter(Animator& animator, const AnimatorStateInfo&, int)
{
    animator.SetBool(name, state);
}

void ChangeStateBool::OnStateExit(Animator& animator, const AnimatorStateInfo&, int)
{
    animator.SetBool(name, false);
}
