#pragma once
// Messages a character's components send each other.

#include "engine/core/Ids.h"

inline constexpr MessageId MSG_ON_HIT("OnHit");             // the Hit: health took a hit
inline constexpr MessageId MSG_ON_KNOCK_OUT("OnKnockOut");  // the Hit: health reached zero
inline constexpr MessageId MSG_ON_KILL("OnKill");           // no argument: this character killed someone
