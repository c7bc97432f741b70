/*
 * Keeps a moving object's recent positions in a ring of fixed size, read oldest first. OnAlive
 * sizes the ring; AfterUpdate then advances the component's own clock, expires points at the front
 * and, while emitting, adds the current position at the back. first and count mark the live span,
 * which PointAt and WorldBounds read.
 */
#include "engine/render/TrailRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/RenderSystem.h"

void TrailRenderer::OnAlive()
{
    if (maxPoints < 2 || maxPoints > 4096) {
        Log::Warning("TrailRenderer on '%s': maxPoints %d is outside 2..4096; using 64", Owner().Name().c_str(),
                     maxPoints);
        maxPoints = 64;
    }
    ring.resize(static_cast<size_t>(maxPoints));
}

void TrailRenderer::OnEnabled()
{
    membership.Join(this);
}
void TrailRenderer::OnDisabled()
{
    membership.Leave(this);
}

void TrailRenderer::Clear()
{
    first = 0;
    count = 0;
    // Makes the next emitting update drop a point at once, however little the object has moved.
    hasLastDrop = false;
}

const TrailRenderer::Point& TrailRenderer::PointAt(int i) const
{
    return ring[static_cast<size_t>((first + i) % static_cast<int>(ring.size()))];
}

void TrailRenderer::AfterUpdate(float dt)
{
    clock += dt;
    if (ring.empty())
        return;
    while (count > 0 && clock - PointAt(0).birth > time) {
        first = (first + 1) % static_cast<int>(ring.size());
        --count;
    }
    if (!emitting)
        return;
    // Measured from the last dropped point even once it aged out: standing still adds nothing.
    const Vector3 here = Owner().Position();
    if (hasLastDrop && (lastDrop - here).SqrMagnitude() < minVertexDistance * minVertexDistance)
        return;
    lastDrop = here;
    hasLastDrop = true;
    // A full ring gives up its oldest point: with size 64 and first 10, first becomes 11 and the
    // new point lands in slot (11 + 63) % 64 = 10.
    if (count == static_cast<int>(ring.size())) {
        first = (first + 1) % static_cast<int>(ring.size());
        --count;
    }
    ring[static_cast<size_t>((first + count) % static_cast<int>(ring.size()))] = {here, clock};
    ++count;
}

Bounds TrailRenderer::WorldBounds() const
{
    Bounds b{Owner().Position(), {}};
    for (int i = 0; i < count; ++i)
        b.Encapsulate(PointAt(i).position);
    const float w = (startWidth > endWidth ? startWidth : endWidth) * 0.5f;
    b.extents += Vector3{w, w, w};
    return b;
}
