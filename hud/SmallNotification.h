#pragma once
// A small message; the manager stacks these upwards. A `drift` one is the single line
// that later requests refresh instead of stacking another.

#include "engine/core/TypeRegistry.h"
#include "hud/GameplayNotification.h"

enum class SmallNotifType
{
    normal = 0,
    drift = 1,
};

// In data a number (0, 1) or the name ("normal", "drift").
template <>
struct FieldTraits<SmallNotifType>
{
    static bool Read(const Json& v, SmallNotifType& out, LoadContext& ctx);
    static Json Write(const SmallNotifType& value, SaveContext& ctx);
};

class SmallNotification : public GameplayNotification
{
public:
    SmallNotifType notifType = SmallNotifType::normal;
};
