#pragma once
// The game's one random generator, seeded once (command line `--seed`) so that runs repeat.

#include <cstdint>

#include "engine/core/Math.h"

namespace Random
{
void Seed(uint64_t seed);
uint64_t CurrentSeed();
// Integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
int Range(int minInclusive, int maxExclusive);
// Float in [minInclusive, maxInclusive].
float Range(float minInclusive, float maxInclusive);
// Float in [0, 1].
float Value();
// Point inside (or on) the unit sphere.
Vector3 InsideUnitSphere();
Vector2 InsideUnitCircle();
// Uniformly distributed unit vector.
Vector3 OnUnitSphere();
}  // namespace Random
