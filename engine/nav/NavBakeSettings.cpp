/*
 * Builds the bake settings by starting from the defaults and copying over the values in the file
 * that pass their checks. A missing file or block leaves the defaults standing without a message
 * from here.
 */
#include "engine/nav/NavBakeSettings.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unistd.h>

#include "engine/core/Assets.h"
#include "engine/core/Log.h"

NavBakeSettings NavBakeSettings::Read()
{
    NavBakeSettings s;
    const std::string path = Assets::Root() + "/physics.json";
    if (access(path.c_str(), F_OK) != 0)
        return s;
    Json doc;
    std::string error;
    // A broken file is reported by the physics settings, which read it too.
    if (!Assets::ReadJsonFile(path, doc, error) || !doc.is_object())
        return s;
    const auto block = doc.find("navigation");
    if (block == doc.end() || !block->is_object())
        return s;
    const Json& j = *block;
    auto number = [&](const char* key, float& out, float lo) {
        const auto it = j.find(key);
        if (it == j.end())
            return;
        // The type test comes first, so get<float> runs only on a number. On failure `out` still
        // holds the default, which the message prints.
        if (!it->is_number() || !std::isfinite(it->get<float>()) || it->get<float>() < lo) {
            Log::Warning("physics.json: navigation \"%s\" must be a number of at least %g; using %g", key, lo, out);
            return;
        }
        out = it->get<float>();
    };
    // The cell sizes need a lower bound above zero because the bake divides by them.
    number("cellSize", s.cellSize, 0.01f);
    number("cellHeight", s.cellHeight, 0.01f);
    number("agentHeight", s.agentHeight, 0.1f);
    number("agentRadius", s.agentRadius, 0.0f);
    number("agentMaxClimb", s.agentMaxClimb, 0.0f);
    number("agentMaxSlope", s.agentMaxSlope, 0.0f);
    number("regionMinSize", s.regionMinSize, 0.0f);
    number("regionMergeSize", s.regionMergeSize, 0.0f);
    number("edgeMaxLength", s.edgeMaxLength, 0.0f);
    number("edgeMaxError", s.edgeMaxError, 0.1f);
    number("detailSampleDistance", s.detailSampleDistance, 0.0f);
    number("detailSampleMaxError", s.detailSampleMaxError, 0.0f);
    if (const auto it = j.find("walkableLayers"); it != j.end()) {
        // A mask may be negative: -1 has all bits set and selects all layers.
        if (it->is_number_integer())
            s.walkableLayers = it->get<int>();
        else
            Log::Warning("physics.json: navigation \"walkableLayers\" must be a layer mask");
    }
    // Capped after reading, so 120 becomes 89 without a warning; at 90 the cosine limit would be
    // about zero and walls would pass as ground.
    s.agentMaxSlope = std::min(s.agentMaxSlope, 89.0f);
    return s;
}
