#pragma once
// The frame clock of the current world.

#include <cstdint>

namespace Time
{
float DeltaTime();  // scaled; the fixed step inside FixedUpdate
float UnscaledDeltaTime();
float FixedDeltaTime();
void SetFixedDeltaTime(float seconds);
float TimeScale();
void SetTimeScale(float scale);  // clamped to 0..100
double GameTime();
double UnscaledTime();
uint64_t FrameCount();
}  // namespace Time
