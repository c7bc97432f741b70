/*
 * Tests, grows and transforms axis-aligned boxes kept as centre and half size.
 */
#include "engine/render/Geometry.h"

#include <cmath>

bool Bounds::Contains(Vector3 p) const
{
    const Vector3 lo = Min(), hi = Max();
    // Points on a face count as inside.
    return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
}

void Bounds::Encapsulate(Vector3 p)
{
    *this = FromMinMax(Vector3::Min(Min(), p), Vector3::Max(Max(), p));
}

void Bounds::Encapsulate(const Bounds& other)
{
    *this = FromMinMax(Vector3::Min(Min(), other.Min()), Vector3::Max(Max(), other.Max()));
}

Bounds Bounds::Transformed(const Matrix4& m) const
{
    // The centre moves as a point. A half size of 0.5 on x and z turned 45° about y becomes 0.707
    // on both.
    const Vector3 c = m.MultiplyPoint(center);
    Vector3 e;
    for (int row = 0; row < 3; ++row) {
        // Extent along each world axis: sum of the absolute basis components.
        e[row] = std::fabs(m.m[0 + row]) * extents.x + std::fabs(m.m[4 + row]) * extents.y +
                 std::fabs(m.m[8 + row]) * extents.z;
    }
    return {c, e};
}
