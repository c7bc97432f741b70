/*
 * Forwards each splat call to the paint kit and, while the switch is on, adds its time and outcome
 * to one shared set of totals. Start and Stop only flip the switch, so figures add up across runs
 * until Clear zeroes them. Totals returns a reference to the live figures, so copy them to keep a
 * snapshot.
 */
#include "SplatLog.h"

#include <algorithm>
#include <chrono>

#include "AllocationCounter.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/render/Renderer.h"

// The linker sends the game's splat calls here (see CMakeLists.txt); the __real_ name reaches
// the paint kit itself, so the kit carries no timing of its own.
bool RealSplat(GameObject&, Vector3, Vector3, Color) asm("__real__ZN8PaintKit5SplatER10GameObject7Vector3S2_5Color");
bool WrapSplat(GameObject&, Vector3, Vector3, Color) asm("__wrap__ZN8PaintKit5SplatER10GameObject7Vector3S2_5Color");

namespace
{
SplatLog::Figures totals;
bool on = false;
}  // namespace

bool WrapSplat(GameObject& target, Vector3 point, Vector3 normal, Color color)
{
    if (!on)
        return RealSplat(target, point, normal, color);
    const MeshRenderer* renderer = target.GetComponent<MeshRenderer>();
    // Must be read before the call, since the splat itself may give the renderer its own material.
    const bool first = renderer && !renderer->HasOwnMaterial();
    const uint64_t allocations = AllocationCounter::Count();
    const auto t0 = std::chrono::steady_clock::now();
    const bool painted = RealSplat(target, point, normal, color);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // A splat that leaves the renderer without its own material is not counted, so a later one can
    // still be its first.
    if (first && renderer->HasOwnMaterial()) {
        ++totals.firstPaints;
        totals.firstPaintAllocations += AllocationCounter::Count() - allocations;
    }
    ++totals.calls;
    totals.painted += painted;
    totals.seconds += s;
    if (painted)
        totals.paintedSeconds += s;
    totals.worstSeconds = std::max(totals.worstSeconds, s);
    return painted;
}

namespace SplatLog
{
void Start()
{
    on = true;
}

void Stop()
{
    on = false;
}

void Clear()
{
    totals = {};
}

const Figures& Totals()
{
    return totals;
}
}  // namespace SplatLog
