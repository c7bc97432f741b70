/*
 * Gives access to the current world's clock. Nothing is stored here, so the same call can answer
 * differently once another world becomes current.
 */
#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"

namespace Time
{
float DeltaTime()
{
    return World::Current().Time().deltaTime;
}
float UnscaledDeltaTime()
{
    return World::Current().Time().unscaledDeltaTime;
}
float FixedDeltaTime()
{
    return World::Current().Time().fixedDeltaTime;
}

void SetFixedDeltaTime(float seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0.0f)
        return;
    // Zero, negative and non-finite steps were ignored above; tiny ones are raised, so 0.00001
    // becomes 0.0001.
    World::Current().Time().fixedDeltaTime = std::max(seconds, 0.0001f);
}

float TimeScale()
{
    return World::Current().Time().timeScale;
}

void SetTimeScale(float scale)
{
    if (!std::isfinite(scale))
        return;
    // Out-of-range scales are clamped, not refused: -1 becomes 0 and 250 becomes 100.
    World::Current().Time().timeScale = std::clamp(scale, 0.0f, 100.0f);
}

double GameTime()
{
    return World::Current().Time().time;
}
double UnscaledTime()
{
    return World::Current().Time().unscaledTime;
}
uint64_t FrameCount()
{
    return World::Current().Time().frameCount;
}
}  // namespace Time
