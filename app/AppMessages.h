#pragma once
// Messages and delayed calls of the sample scene's components.

#include "engine/core/Ids.h"

inline const MessageId MSG_ON_PING{"OnPing"};  // to a beacon, with the pinger's count (int)
inline const MessageId MSG_BLINK{"Blink"};     // a beacon's repeating call
inline const MessageId MSG_FINISH{"Finish"};   // a pinger's call at the end of its run time
