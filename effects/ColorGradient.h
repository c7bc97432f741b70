#pragma once
// Colours along 0..1: keys at places, blended linearly between them and held flat
// before the first and after the last. Scene data:
// [[0, "#0b1020"], [0.3, "#ff8040"], {"time": 1, "color": [1, 1, 1]}].

#include <vector>

#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

struct ColorGradient
{
    struct Key
    {
        float time = 0.0f;  // 0..1
        Color color;
    };

    static constexpr size_t MAX_KEYS = 64;

    std::vector<Key> keys;  // by time, earliest first

    bool Empty() const { return keys.empty(); }
    // The blend at `t` (kept to 0..1; not a number counts as 0); white when there are no keys.
    Color Evaluate(float t) const;
    // Puts keys in time order, the earlier of two at one time first.
    void Sort();
};

template <>
struct FieldTraits<ColorGradient>
{
    static bool Read(const Json& v, ColorGradient& out, LoadContext& ctx);
    static Json Write(const ColorGradient& value, SaveContext& ctx);
};
