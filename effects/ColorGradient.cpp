/*
 * Looks up a colour on a list of timed keys and converts that list to and from JSON. Evaluate
 * needs the keys in time order, which Read ensures by calling Sort before it hands over the
 * result; code that fills the keys itself has to call Sort first.
 */
#include "effects/ColorGradient.h"

#include <algorithm>

#include "engine/core/Serialization.h"

Color ColorGradient::Evaluate(float t) const
{
    if (keys.empty())
        return Color::White;
    t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;  // NaN fails the first test: 0
    if (t <= keys.front().time)
        return keys.front().color;
    // Finds the first key at or after t and blends from the one before it. With keys at 0.2 and
    // 0.6, t = 0.3 gives a blend of 0.25. Of two keys at one time, the earlier ends the blend
    // before it and the later starts the next, which makes a hard step.
    for (size_t i = 1; i < keys.size(); ++i) {
        const Key& b = keys[i];
        if (t > b.time)
            continue;
        const Key& a = keys[i - 1];
        const float span = b.time - a.time;
        return span > 0.0f ? Color::Lerp(a.color, b.color, (t - a.time) / span) : b.color;
    }
    return keys.back().color;
}

void ColorGradient::Sort()
{
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}

bool FieldTraits<ColorGradient>::Read(const Json& v, ColorGradient& out, LoadContext& ctx)
{
    if (!v.is_array() || v.empty() || v.size() > ColorGradient::MAX_KEYS) {
        ctx.Problem(
            LogLevel::Warning, "expected a list of 1 to %zu colour keys like [0.5, \"#ff8800\"], got %s; default kept",
            ColorGradient::MAX_KEYS, v.is_array() ? (v.empty() ? "an empty list" : "too many") : JsonKindName(v));
        return false;
    }
    // Filled apart from `out`, so a bad key halfway through leaves the old gradient whole.
    ColorGradient read;
    read.keys.resize(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        FieldScope scope(ctx, IndexLabel(i));
        const Json& key = v[i];
        const Json* time = nullptr;
        const Json* color = nullptr;
        if (key.is_array() && key.size() == 2) {
            time = &key[0];
            color = &key[1];
        } else if (key.is_object() && key.contains("time") && key.contains("color")) {
            time = &key["time"];
            color = &key["color"];
        }
        if (!time || !color || !time->is_number()) {
            ctx.Problem(LogLevel::Warning, "expected [time, colour] or {\"time\": t, \"color\": c}; default kept");
            return false;
        }
        const float t = time->get<float>();
        // Written as a negated range so that NaN, which fails both comparisons, is refused too.
        if (!(t >= 0.0f && t <= 1.0f)) {
            ctx.Problem(LogLevel::Warning, "key time %g is outside 0..1; default kept", time->get<double>());
            return false;
        }
        read.keys[i].time = t;
        if (!FieldTraits<Color>::Read(*color, read.keys[i].color, ctx))
            return false;
    }
    read.Sort();
    out = std::move(read);
    return true;
}

Json FieldTraits<ColorGradient>::Write(const ColorGradient& value, SaveContext& ctx)
{
    Json a = Json::array();
    for (const ColorGradient::Key& k : value.keys)
        a.push_back(Json::array({k.time, FieldTraits<Color>::Write(k.color, ctx)}));
    return a;
}
