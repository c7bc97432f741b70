/*
 * Turns linear progress into eased progress and converts curves to and from scene data. Eased
 * clamps its input to 0..1 and then applies the chosen formula, with Bounce doing the work for
 * OutBounce. Reading and writing share one table of names.
 */
#include "engine/tween/Ease.h"

#include <cmath>

#include "engine/core/JsonFile.h"
#include "engine/core/Serialization.h"

namespace
{
// Indexed by the enum's value, so the order must match Ease exactly; a new curve needs its name at
// the same place.
const char* const EASE_NAMES[] = {"Linear",     "InQuad", "OutQuad", "InOutQuad", "InCubic", "OutCubic",
                                  "InOutCubic", "InSine", "OutSine", "InOutSine", "OutBack", "OutBounce"};
constexpr int EASE_COUNT = sizeof(EASE_NAMES) / sizeof(EASE_NAMES[0]);

float Bounce(float t)
{
    // 7.5625 is 2.75 squared, so the pieces meet at 1: at t = 1 / 2.75 the first gives 1 and the
    // second 0.25 + 0.75.
    if (t < 1.0f / 2.75f)
        return 7.5625f * t * t;
    if (t < 2.0f / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}
}  // namespace

float Eased(Ease ease, float t)
{
    t = Mathf::Clamp01(t);
    switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return t * (2.0f - t);
    case Ease::InOutQuad: return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: {
        const float u = 1.0f - t;
        return 1.0f - u * u * u;
    }
    case Ease::InOutCubic: return t < 0.5f ? 4.0f * t * t * t : 1.0f - 4.0f * (1.0f - t) * (1.0f - t) * (1.0f - t);
    case Ease::InSine: return 1.0f - std::cos(t * Mathf::PI * 0.5f);
    case Ease::OutSine: return std::sin(t * Mathf::PI * 0.5f);
    case Ease::InOutSine: return 0.5f * (1.0f - std::cos(t * Mathf::PI));
    case Ease::OutBack: {
        constexpr float s = 1.70158f;
        const float u = t - 1.0f;
        // Overshoots before settling: t = 0.5 gives u = -0.5 and a result of about 1.088.
        return 1.0f + u * u * ((s + 1.0f) * u + s);
    }
    case Ease::OutBounce: return Bounce(t);
    }
    return t;
}

bool FieldTraits<Ease>::Read(const Json& v, Ease& out, LoadContext& ctx)
{
    for (int i = 0; i < EASE_COUNT; ++i)
        if ((v.is_string() && v.get<std::string>() == EASE_NAMES[i]) || (v.is_number_integer() && v.get<int>() == i)) {
            out = static_cast<Ease>(i);
            return true;
        }
    ctx.Problem(LogLevel::Warning, "unknown ease %s (Linear, OutQuad, InOutSine, OutBack, ...)",
                JsonFile::Preview(v).c_str());
    return false;
}

Json FieldTraits<Ease>::Write(const Ease& value, SaveContext&)
{
    const int i = static_cast<int>(value);
    return i >= 0 && i < EASE_COUNT ? EASE_NAMES[i] : EASE_NAMES[0];
}
