#pragma once
// A state behaviour of a character's animation controller: holds a bool parameter at
// `state` while its state is active and sets it false when the state is left.

#include <string>

#include "engine/anim/StateMachineBehaviour.h"

class ChangeStateBool : public StateMachineBehaviour
{
public:
    std::string name;    // a bool parameter of the controller
    bool state = false;  // its value on entering

    void OnStateEnter(Animator& animator, const AnimatorStateInfo& info, int layerIndex) override;
    void OnStateExit(Animator& animator, const AnimatorStateInfo& info, int layerIndex) override;
};
