#pragma once
// One painted renderer's paint layer: an RGBA picture (straight alpha, clear where nothing
// is painted) laid out as six cells, one per side of the mesh's local box, sized by the
// object's scaled side lengths so a texel covers the same area everywhere. The lit shader
// picks a vertex's cell by its dominant local normal and blends the layer over the material.

#include <cstdint>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Texture.h"

class MeshRenderer;

// A cell of the layer, in texels. Sides: +X, -X, +Y, -Y, +Z, -Z.
struct PaintCell
{
    int x = 0, y = 0, w = 0, h = 0;
};

class PaintSurface
{
public:
    static constexpr int SIDES = 6;

    Texture layer;
    PaintCell cells[SIDES];
    Vector3 boundsMin;   // the mesh's local box the cells cover
    Vector3 boundsSize;  // never 0 on any axis (flat meshes get a sliver)
    Handle<MeshRenderer> renderer;
    uint64_t propertyHash = 0;  // the material property the layer is bound under
    uint64_t lastPainted = 0;   // the kit's paint count at the last decal: the oldest is recycled
    bool inUse = false;

    // Texels changed since the backend last uploaded them: [x0, x1) x [y0, y1); empty when x0 >= x1.
    int dirtyX0 = 0, dirtyY0 = 0, dirtyX1 = 0, dirtyY1 = 0;
    bool Dirty() const { return dirtyX0 < dirtyX1 && dirtyY0 < dirtyY1; }
    void MarkDirty(int x0, int y0, int x1, int y1);
    void MarkAllDirty() { MarkDirty(0, 0, layer.Width(), layer.Height()); }
    void ClearDirty() { dirtyX0 = dirtyY0 = dirtyX1 = dirtyY1 = 0; }
    // Bytes of picture this surface holds.
    size_t Bytes() const { return layer.Pixels().size(); }
};
