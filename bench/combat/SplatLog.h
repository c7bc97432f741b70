#pragma once
// Every paint splat a bullet leaves while the log is on: counted, and the time spent inside
// the paint kit's splat call summed (and its longest call kept), so the kit's cost per splat
// is read off a whole fire fight; the first splat on each renderer is counted apart with the
// allocations it makes. The log itself allocates nothing.

#include <cstdint>

namespace SplatLog
{
struct Figures
{
    uint64_t calls = 0;           // splat calls the game made
    uint64_t painted = 0;         // of them, those that changed a layer
    double seconds = 0.0;         // wall clock inside the kit's splat call
    double paintedSeconds = 0.0;  // of it, in the calls that changed a layer
    double worstSeconds = 0.0;
    // Splats on a renderer that had no material of its own yet: the kit binds the layer to the
    // renderer's own copy, which the first paint makes. The allocations made inside those calls.
    uint64_t firstPaints = 0;
    uint64_t firstPaintAllocations = 0;
};

void Start();
void Stop();
void Clear();
const Figures& Totals();
}  // namespace SplatLog
