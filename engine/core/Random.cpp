/*
 * Every draw comes from one 256-bit state shared by the whole process: Seed expands a single
 * number into it and Next steps it forward. Unit turns a raw draw into a float, and the float and
 * vector functions build on Unit, while the integer Range works on the raw 64 bits. The same seed
 * repeats a run only if the draws also happen in the same order, so an added or removed draw
 * shifts all later ones.
 */
#include "engine/core/Random.h"

#include <cmath>

namespace
{
// xoshiro256** seeded through splitmix64: fast, small state, good quality.
uint64_t state[4];
uint64_t seedValue = 0;

uint64_t SplitMix(uint64_t& x)
{
    uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

uint64_t Rotl(uint64_t x, int k)
{
    return (x << k) | (x >> (64 - k));
}

uint64_t Next()
{
    const uint64_t result = Rotl(state[1] * 5, 7) * 9;
    const uint64_t t = state[1] << 17;
    state[2] ^= state[0];
    state[3] ^= state[1];
    state[1] ^= state[2];
    state[0] ^= state[3];
    state[2] ^= t;
    state[3] = Rotl(state[3], 45);
    return result;
}

struct AutoSeed
{
    // Runs during static initialization. Until then the state is all zero, from which the
    // generator can produce nothing but zeros.
    AutoSeed() { Random::Seed(0x5eed); }
} autoSeed;

// 24 random bits as a float in [0, 1].
float Unit()
{
    // The top 24 bits give 0 to 16777215, all exact in a float; dividing by 16777215 makes both 0
    // and 1 reachable.
    return static_cast<float>(Next() >> 40) / static_cast<float>((1u << 24) - 1);
}
}  // namespace

namespace Random
{
void Seed(uint64_t seed)
{
    seedValue = seed;
    uint64_t x = seed;
    for (uint64_t& s : state)
        s = SplitMix(x);
}

uint64_t CurrentSeed()
{
    return seedValue;
}

int Range(int minInclusive, int maxExclusive)
{
    if (maxExclusive <= minInclusive)
        return minInclusive;
    // Widened first, because the span from INT_MIN to INT_MAX does not fit an int.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // Rejection sampling keeps the distribution uniform.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    // With span 10, limit ends in 610 and is a multiple of 10, so each remainder is equally likely
    // below it.
    uint64_t r;
    do
        r = Next();
    while (r >= limit);
    return static_cast<int>(minInclusive + static_cast<int64_t>(r % span));
}

float Range(float minInclusive, float maxInclusive)
{
    return minInclusive + (maxInclusive - minInclusive) * Unit();
}

float Value()
{
    return Unit();
}

Vector3 InsideUnitSphere()
{
    for (;;) {
        const Vector3 p{Unit() * 2 - 1, Unit() * 2 - 1, Unit() * 2 - 1};
        if (p.SqrMagnitude() <= 1.0f)
            return p;
    }
}

Vector2 InsideUnitCircle()
{
    for (;;) {
        const Vector2 p{Unit() * 2 - 1, Unit() * 2 - 1};
        if (p.SqrMagnitude() <= 1.0f)
            return p;
    }
}

Vector3 OnUnitSphere()
{
    for (;;) {
        const Vector3 p = InsideUnitSphere();
        const float len = p.Magnitude();
        // Very short vectors are drawn again, which keeps the division away from zero.
        if (len > 1e-3f)
            return p / len;
    }
}
}  // namespace Random
