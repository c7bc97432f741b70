#pragma once
// Easing curves for tweens: progress 0..1 in, eased progress out (0 at 0, 1 at 1).

#include "engine/core/TypeRegistry.h"

// clang-format off
enum class Ease
{
    Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic,
    InSine, OutSine, InOutSine, OutBack, OutBounce,
};
// clang-format on

float Eased(Ease ease, float t);

// Scene data names the curve ("OutQuad") or gives its number.
template <>
struct FieldTraits<Ease>
{
    static bool Read(const Json& v, Ease& out, LoadContext& ctx);
    static Json Write(const Ease& value, SaveContext& ctx);
};
