#pragma once
// Messages the animator sends to the components of its object.

#include "engine/core/Ids.h"

// Each frame, once per layer with inverse kinematics on; the argument is the layer index (int).
inline const MessageId MSG_ON_ANIMATOR_IK{"OnAnimatorIK"};
