#pragma once
// Rays and axis-aligned boxes in world space, shared by cameras, renderers and picking.

#include "engine/core/Math.h"

struct Ray
{
    Vector3 origin;
    Vector3 direction;  // unit length

    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

struct Bounds
{
    Vector3 center;
    Vector3 extents;  // half the size on each axis

    Vector3 Min() const { return center - extents; }
    Vector3 Max() const { return center + extents; }
    Vector3 Size() const { return extents * 2.0f; }
    bool Contains(Vector3 p) const;
    void Encapsulate(Vector3 p);
    void Encapsulate(const Bounds& other);
    // The box around this one after placing it with `m` (rotations grow it).
    Bounds Transformed(const Matrix4& m) const;

    static Bounds FromMinMax(Vector3 min, Vector3 max) { return {(min + max) * 0.5f, (max - min) * 0.5f}; }
};
