// Exact ray and sphere tests against single colliders, in the collider's own frame.

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionShapes/btOptimizedBvh.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsInternal.h"

namespace
{
// Rotation of v by unit quaternion q (or by its inverse), inline: queries do this for
// every candidate.
inline Vector3 Rotate(const Quaternion& q, Vector3 v, float sign = 1.0f)
{
    // Negating the vector part gives the conjugate, which for a unit quaternion is its inverse, so
    // one routine turns both ways.
    const Vector3 u{q.x * sign, q.y * sign, q.z * sign};
    // Uses v + 2w(u×v) + 2u×(u×v), which needs no matrix. A quarter turn about y, q = (0, 0.707,
    // 0, 0.707), on v = (0, 0, 1): t = (1.414, 0, 0), t·w = (1, 0, 0), u×t = (0, 0, -1), so the
    // result is (1, 0, 0).
    const Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * q.w + Vector3::Cross(u, t);
}
inline Vector3 RotateBack(const Quaternion& q, Vector3 v)
{
    return Rotate(q, v, -1.0f);
}

float DistanceSqToSegment(Vector3 p, Vector3 a, Vector3 b)
{
    const Vector3 ab = b - a;
    const float len2 = ab.SqrMagnitude();
    // A segment of no length gives t = 0, so the distance to a is used and nothing is divided by
    // zero.
    float t = len2 > 0.0f ? Vector3::Dot(p - a, ab) / len2 : 0.0f;
    t = Mathf::Clamp01(t);
    return (a + ab * t - p).SqrMagnitude();
}

// Ray against a sphere from outside it; false when the origin is inside.
bool RaySphere(Vector3 o, Vector3 d, Vector3 c, float r, float& t)
{
    // Solves t² + 2bt + k = 0. The factor of t² is left out, so d must be of unit length.
    const Vector3 oc = o - c;
    const float b = Vector3::Dot(oc, d);
    const float k = oc.SqrMagnitude() - r * r;
    if (k < 0.0f)
        return false;
    const float disc = b * b - k;
    if (disc < 0.0f)
        return false;
    // The smaller root is where the ray enters. From (0, 0, -5) along +z at a unit sphere on the
    // origin: b = -5, k = 24, disc = 1, t = 4. A negative t means the sphere lies behind.
    t = -b - std::sqrt(disc);
    return t >= 0.0f;
}

// Finds which part of the triangle p is nearest to: the corners and edges are ruled out in turn,
// and what remains is the face. The dot products are shared between the tests.
Vector3 ClosestOnTriangle(Vector3 p, Vector3 a, Vector3 b, Vector3 c)
{
    const Vector3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = Vector3::Dot(ab, ap), d2 = Vector3::Dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f)
        return a;
    const Vector3 bp = p - b;
    const float d3 = Vector3::Dot(ab, bp), d4 = Vector3::Dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3)
        return b;
    // vc, vb and va are the unscaled weights of the corners c, b and a. One that is not positive
    // puts p on the far side of the edge opposite its corner.
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
        return a + ab * (d1 / (d1 - d3));
    const Vector3 cp = p - c;
    const float d5 = Vector3::Dot(ab, cp), d6 = Vector3::Dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6)
        return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
        return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // With corners (0,0,0), (1,0,0), (0,1,0) and p = (0.25, 0.25, 1): va = 0.5, vb = vc = 0.25, so
    // the nearest point is (0.25, 0.25, 0).
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// Keeps the nearest hit of a Bullet mesh ray cast. With kF_None back faces are not filtered out,
// so a triangle counts from either side.
struct ClosestTriangleHit : btTriangleRaycastCallback
{
    bool hit = false;
    btVector3 normal;
    ClosestTriangleHit(const btVector3& from, const btVector3& to) : btTriangleRaycastCallback(from, to, kF_None) {}
    btScalar reportHit(const btVector3& n, btScalar fraction, int, int) override
    {
        hit = true;
        normal = n;
        return fraction;  // later triangles must be nearer
    }
};

// Exact test for the triangles Bullet hands over. Its callback cannot end the walk, so after the
// first touch the others return at once. center must be in the mesh's frame.
struct SphereTouch : btTriangleCallback
{
    Vector3 center;
    float radiusSq = 0.0f;
    bool touching = false;
    void processTriangle(btVector3* t, int, int) override
    {
        if (touching)
            return;
        const Vector3 q = ClosestOnTriangle(center, FromBt(t[0]), FromBt(t[1]), FromBt(t[2]));
        touching = (q - center).SqrMagnitude() <= radiusSq;
    }
};
}  // namespace

// Walks the mesh's tree and stops at the first triangle within reach. A node whose box
// lies wholly inside the sphere holds a triangle inside it, so a sphere that swallows
// much of a mesh is answered near the root; one that grazes it visits only the nodes it
// reaches (by distance to each box, not by the sphere's own box).
bool ShapeQueries::SphereTouchesTree(const MeshCollider& mesh, btQuantizedBvh& tree, Vector3 center, float radius)
{
    const QuantizedNodeArray& nodes = tree.getQuantizedNodeArray();
    if (nodes.size() == 0)
        return false;
    const float radiusSq = radius * radius;
    const btVector3 p = ToBt(center);
    // An inner node's escape index is the size of its subtree, so the root's gives the node count.
    // A leaf has none, hence the 1 for a tree of one triangle.
    const int end = nodes[0].isLeafNode() ? 1 : nodes[0].getEscapeIndex();
    int i = 0;
    while (i < end) {
        const btQuantizedBvhNode& node = nodes[i];
        const btVector3 lo = tree.unQuantize(node.m_quantizedAabbMin);
        const btVector3 hi = tree.unQuantize(node.m_quantizedAabbMax);
        // Squared distances from p to the box's nearest point and farthest corner. For a box from
        // 0 to 1 on each axis and p = (2, 0.5, 0.5): nearSq = 1, farSq = 4 + 0.25 + 0.25 = 4.5.
        float nearSq = 0.0f, farSq = 0.0f;
        for (int k = 0; k < 3; ++k) {
            const float below = lo[k] - p[k], above = p[k] - hi[k];
            const float gap = std::max({below, above, 0.0f});
            const float reach = std::max(p[k] - lo[k], hi[k] - p[k]);
            nearSq += gap * gap;
            farSq += reach * reach;
        }
        // Nodes are stored depth first, so adding the escape index jumps over the whole subtree of
        // a node out of reach.
        if (nearSq > radiusSq) {
            i += node.isLeafNode() ? 1 : node.getEscapeIndex();
            continue;
        }
        if (farSq <= radiusSq)
            return true;
        if (node.isLeafNode()) {
            // The leaf's triangle number indexes checkedTriangles, and the vertex numbers there
            // index scaledVertices. Triangle 5 starts at entry 15, vertex 7 at float 21. Both
            // arrays must keep the numbering the tree was built with.
            const size_t t = 3 * static_cast<size_t>(node.getTriangleIndex());
            auto vertex = [&](size_t k) {
                const size_t v = 3 * static_cast<size_t>(mesh.checkedTriangles[t + k]);
                return Vector3{mesh.scaledVertices[v], mesh.scaledVertices[v + 1], mesh.scaledVertices[v + 2]};
            };
            const Vector3 q = ClosestOnTriangle(center, vertex(0), vertex(1), vertex(2));
            if ((q - center).SqrMagnitude() <= radiusSq)
                return true;
        }
        ++i;
    }
    return false;
}

// Turns the ray into the collider's frame, tests it there and turns the normal back. Rotation
// keeps lengths, so the local distance is the world distance. dir must be of unit length; distance
// and normal are written on a hit alone.
bool ShapeQueries::Ray(const Collider& c, Vector3 origin, Vector3 dir, float maxDistance, float& distance,
                       Vector3& normal)
{
    const Vector3 o = RotateBack(c.worldRotation, origin - c.worldPosition);
    const Vector3 d = RotateBack(c.worldRotation, dir);
    switch (c.kind) {
    case Collider::Kind::Box: {
        // Cuts the ray against the three pairs of faces, keeping the latest entry and earliest
        // exit. With half size 1, from (-3, 0.5, 0) along +x: x gives 2 and 4, y and z are
        // parallel and inside, so the hit is at 2 with normal -x.
        float tNear = -INFINITY, tFar = INFINITY;
        int axisNear = -1;
        for (int i = 0; i < 3; ++i) {
            const float h = c.shapeHalf[i];
            // A ray parallel to these faces would divide by nearly zero; it either stays between
            // them or misses.
            if (std::fabs(d[i]) < 1e-12f) {
                if (o[i] < -h || o[i] > h)
                    return false;
                continue;
            }
            float t1 = (-h - o[i]) / d[i], t2 = (h - o[i]) / d[i];
            if (t1 > t2)
                std::swap(t1, t2);
            if (t1 > tNear) {
                tNear = t1;
                axisNear = i;
            }
            tFar = std::min(tFar, t2);
            if (tNear > tFar)
                return false;
        }
        // Behind the ray, beyond it, or around its origin (a ray from inside misses).
        if (axisNear < 0 || tNear < 0.0f || tNear > maxDistance)
            return false;
        Vector3 n;
        n[axisNear] = d[axisNear] > 0.0f ? -1.0f : 1.0f;
        distance = tNear;
        normal = Rotate(c.worldRotation, n);
        return true;
    }
    case Collider::Kind::Sphere: {
        float t;
        if (!RaySphere(o, d, Vector3::Zero(), c.shapeRadius, t) || t > maxDistance)
            return false;
        distance = t;
        normal = Rotate(c.worldRotation, (o + d * t) / c.shapeRadius);
        return true;
    }
    case Collider::Kind::Capsule: {
        const int a = c.shapeAxis;
        Vector3 top, bottom;
        // Sets the axis component alone, which relies on a new Vector3 being zero.
        top[a] = c.shapeHalfSegment;
        bottom[a] = -c.shapeHalfSegment;
        const float r = c.shapeRadius;
        // Checked first because an origin in the middle part can lie outside both cap spheres, and
        // the ray would then hit a cap from within.
        if (DistanceSqToSegment(o, bottom, top) < r * r)
            return false;
        float best = INFINITY;
        Vector3 bestNormal;
        // Side: the infinite cylinder about the axis, kept where it lies between the caps.
        const int u = (a + 1) % 3, v = (a + 2) % 3;
        // Nearly zero when the ray runs along the axis; then only the caps can be met.
        const float A = d[u] * d[u] + d[v] * d[v];
        if (A > 1e-12f) {
            const float B = o[u] * d[u] + o[v] * d[v];
            const float C = o[u] * o[u] + o[v] * o[v] - r * r;
            const float disc = B * B - A * C;
            if (disc >= 0.0f) {
                // For r = 0.5 about y, from (-2, 0, 0) along +x: A = 1, B = -2, C = 3.75, disc =
                // 0.25, t = 1.5.
                const float t = (-B - std::sqrt(disc)) / A;
                const float along = o[a] + d[a] * t;
                if (t >= 0.0f && std::fabs(along) <= c.shapeHalfSegment) {
                    best = t;
                    bestNormal = o + d * t;
                    bestNormal[a] = 0.0f;
                }
            }
        }
        // The half of a cap sphere inside the capsule needs no test of its own: a ray reaching it
        // has entered the capsule earlier, and the nearest hit wins.
        for (const Vector3& cap : {bottom, top}) {
            float t;
            if (RaySphere(o, d, cap, r, t) && t < best) {
                best = t;
                bestNormal = o + d * t - cap;
            }
        }
        if (!(best <= maxDistance))
            return false;
        distance = best;
        normal = Rotate(c.worldRotation, bestNormal.Normalized());
        return true;
    }
    case Collider::Kind::Mesh: {
        auto* mesh = static_cast<btBvhTriangleMeshShape*>(c.shape.get());
        const btVector3 from = ToBt(o), to = ToBt(o + d * maxDistance);
        ClosestTriangleHit result(from, to);
        mesh->performRaycast(&result, from, to);
        if (!result.hit)
            return false;
        // Bullet reports a fraction of the segment cast: 0.25 of a maxDistance of 100 is 25.
        distance = result.m_hitFraction * maxDistance;
        Vector3 n = FromBt(result.normal).Normalized();
        // Turned against the ray, since triangles are hit from both sides.
        if (Vector3::Dot(n, d) > 0.0f)
            n = -n;
        normal = Rotate(c.worldRotation, n);
        return true;
    }
    }
    return false;
}

// Touching counts as overlap. Box, sphere and capsule are solid here; a mesh is its surface, so a
// sphere inside a closed mesh that reaches no triangle does not overlap.
bool ShapeQueries::SphereOverlaps(const Collider& c, Vector3 center, float radius)
{
    switch (c.kind) {
    case Collider::Kind::Sphere: {
        const float r = radius + c.shapeRadius;
        return (center - c.worldPosition).SqrMagnitude() <= r * r;
    }
    case Collider::Kind::Box: {
        const Vector3 p = RotateBack(c.worldRotation, center - c.worldPosition);
        // The box's nearest point to p; for p inside it is p itself, at distance zero.
        const Vector3 q{Mathf::Clamp(p.x, -c.shapeHalf.x, c.shapeHalf.x),
                        Mathf::Clamp(p.y, -c.shapeHalf.y, c.shapeHalf.y),
                        Mathf::Clamp(p.z, -c.shapeHalf.z, c.shapeHalf.z)};
        return (p - q).SqrMagnitude() <= radius * radius;
    }
    case Collider::Kind::Capsule: {
        Vector3 axis;
        axis[c.shapeAxis] = c.shapeHalfSegment;
        const Vector3 offset = Rotate(c.worldRotation, axis);
        const Vector3 a = c.worldPosition + offset;
        const Vector3 b = c.worldPosition - offset;
        const float r = radius + c.shapeRadius;
        return DistanceSqToSegment(center, a, b) <= r * r;
    }
    case Collider::Kind::Mesh: {
        const Vector3 local = RotateBack(c.worldRotation, center - c.worldPosition);
        auto* mesh = static_cast<btBvhTriangleMeshShape*>(c.shape.get());
        // The own tree walk reads quantized nodes, so other meshes go through Bullet's callback.
        if (mesh->getOptimizedBvh() && mesh->getOptimizedBvh()->isQuantized())
            return SphereTouchesTree(static_cast<const MeshCollider&>(c), *mesh->getOptimizedBvh(), local, radius);
        SphereTouch touch;
        touch.center = local;
        touch.radiusSq = radius * radius;
        // Bullet selects by this box around the sphere; the callback then tests the true distance.
        const btVector3 r(radius, radius, radius);
        mesh->processAllTriangles(&touch, ToBt(local) - r, ToBt(local) + r);
        return touch.touching;
    }
    }
    return false;
}
