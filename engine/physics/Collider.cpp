/*
 * Turns collider components into Bullet shapes and hands them to the physics world. Sizes read
 * from data are repaired, scaled and checked against a maximum extent before Bullet receives them;
 * a collider that fails the check gets no new shape. Enabling and disabling pass through Physics,
 * and a change of data removes and adds the collider again so that the shape matches it. The
 * scaled sizes stay beside the shape, because triangle export for baking reads them and not
 * Bullet's own data. Everything that reads a shape must accept null.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Rigidbody.h"

namespace
{
// A size from data: finite and positive, else the default (with a warning).
float CheckedSize(const Collider& c, const char* field, float value, float fallback)
{
    // For a box edge, whose fallback is 1, 2.5 passes unchanged, -2 becomes 2, and 0, NaN or
    // infinity become 1.
    if (std::isfinite(value) && value > 0.0f)
        return value;
    if (std::isfinite(value) && value < 0.0f) {
        Log::WarningOnce(&c, "%s on '%s': negative %s; using its size", c.TypeName(), c.Owner().Name().c_str(), field);
        return -value;
    }
    Log::WarningOnce(&c, "%s on '%s': %s must be positive; using %g", c.TypeName(), c.Owner().Name().c_str(), field,
                     fallback);
    return fallback;
}

// Bullet's broadphase and contact code lose all precision far beyond this and, with sizes of
// 1e20 and up, corrupt their own trees; such a collider stays out of the world instead.
constexpr float MAX_EXTENT = 1e6f;

bool Within(float v)
{
    return std::isfinite(v) && std::fabs(v) <= MAX_EXTENT;
}

bool Within(Vector3 v)
{
    return Within(v.x) && Within(v.y) && Within(v.z);
}

// The built shape's extent and the collider's place, checked before Bullet sees either.
bool PlaceableShape(const Collider& c, Vector3 extent, Vector3 scale)
{
    // A centre that is not finite counts as zero here, so it alone does not keep the collider out.
    // The sum with the object's position is tested as well, since two values within the limit can
    // add up to one beyond it.
    const Vector3 offset = Vector3::Scale(c.center.IsFinite() ? c.center : Vector3::Zero(), scale);
    if (Within(extent) && Within(offset) && Within(c.Owner().Position() + offset))
        return true;
    Log::WarningOnce(&c, "%s on '%s': size or position beyond %g m; it takes no part in physics", c.TypeName(),
                     c.Owner().Name().c_str(), static_cast<double>(MAX_EXTENT));
    return false;
}

void AppendBox(Vector3 position, Quaternion rotation, Vector3 half, std::vector<float>& verts, std::vector<int>& tris)
{
    // Indices count vertices, not floats: with 24 floats already in the list, the new corners
    // start at 8. This lets many colliders share one pair of lists.
    const int base = static_cast<int>(verts.size() / 3);
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i pick the sign of x, y and z, so corner 5 is (+x, -y, +z). The face
        // table depends on this numbering.
        const Vector3 corner{(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z};
        const Vector3 w = position + rotation * corner;
        verts.push_back(w.x);
        verts.push_back(w.y);
        verts.push_back(w.z);
    }
    // Two triangles per face; winding does not matter to the baker (two-sided).
    static const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    for (const auto& f : faces) {
        // Each quad is split along the diagonal from its first to its third corner, which makes 12
        // triangles per box.
        tris.insert(tris.end(), {base + f[0], base + f[1], base + f[2], base + f[0], base + f[2], base + f[3]});
    }
}
}  // namespace

// The derived part is already destroyed at this point, so nothing called from here may rely on
// BuildShape.
Collider::~Collider()
{
    if (registered && physics)
        physics->Forget(*this);
}

Collider::Collider(Kind kind) : kind(kind) {}

// Does nothing while the collider is inactive; the changed data is then picked up when OnEnabled
// adds it.
void Collider::Reregister()
{
    if (!IsActiveAndEnabled())
        return;
    Physics& world = physics ? *physics : Physics::Of(GetWorld());
    world.RemoveCollider(*this);
    world.AddCollider(*this);
}

void Collider::OnEnabled()
{
    Physics::Of(GetWorld()).AddCollider(*this);
}

void Collider::OnDisabled()
{
    if (physics)
        physics->RemoveCollider(*this);
}

// Without a shape both corners are the world origin, not the collider's position, so callers can't
// tell that case from the bounds alone.
void Collider::GetBounds(Vector3& min, Vector3& max) const
{
    btVector3 lo(0, 0, 0), hi(0, 0, 0);
    if (shape)
        shape->getAabb(ToBt(worldPosition, worldRotation), lo, hi);
    min = FromBt(lo);
    max = FromBt(hi);
}

void Collider::AppendTriangles(std::vector<float>& verts, std::vector<int>& tris) const
{
    if (!shape)
        return;
    switch (kind) {
    case Kind::Box: AppendBox(worldPosition, worldRotation, shapeHalf, verts, tris); break;
    case Kind::Sphere:
        AppendBox(worldPosition, worldRotation, {shapeRadius, shapeRadius, shapeRadius}, verts, tris);
        break;
    case Kind::Capsule: {
        Vector3 half{shapeRadius, shapeRadius, shapeRadius};
        // Only the capsule's own axis grows: radius 0.5 and half segment 0.5 along y give half
        // extents (0.5, 1, 0.5).
        half[shapeAxis] += shapeHalfSegment;
        AppendBox(worldPosition, worldRotation, half, verts, tris);
        break;
    }
    case Kind::Mesh: {
        const auto& mesh = static_cast<const MeshCollider&>(*this);
        const int base = static_cast<int>(verts.size() / 3);
        // Vertices are appended in their original order and number, so the checked indices only
        // need the base added.
        for (size_t i = 0; i + 2 < mesh.scaledVertices.size(); i += 3) {
            const Vector3 w =
                worldPosition +
                worldRotation * Vector3{mesh.scaledVertices[i], mesh.scaledVertices[i + 1], mesh.scaledVertices[i + 2]};
            verts.push_back(w.x);
            verts.push_back(w.y);
            verts.push_back(w.z);
        }
        for (int index : mesh.checkedTriangles)
            tris.push_back(base + index);
        break;
    }
    }
}

void BoxCollider::BuildShape(Vector3 scale)
{
    const Vector3 s{CheckedSize(*this, "size.x", size.x, 1.0f), CheckedSize(*this, "size.y", size.y, 1.0f),
                    CheckedSize(*this, "size.z", size.z, 1.0f)};
    shapeHalf = Vector3::Scale(s, scale) * 0.5f;
    if (!PlaceableShape(*this, shapeHalf, scale))
        return;
    auto box = std::make_unique<btBoxShape>(ToBt(shapeHalf));
    const float smallest = std::min({shapeHalf.x, shapeHalf.y, shapeHalf.z});
    // Bullet counts a box's margin inside its half extents, so a thin box needs a smaller one than
    // the usual 0.04. A smallest half extent of 0.05 gets 0.025; one of 0.5 keeps 0.04.
    box->setMargin(std::min(0.04f, smallest * 0.5f));
    shape = std::move(box);
}

void SphereCollider::BuildShape(Vector3 scale)
{
    // A sphere can't stretch, so the largest scale decides: radius 0.5 under scale (1, 2, 3)
    // becomes 1.5.
    shapeRadius = CheckedSize(*this, "radius", radius, 0.5f) * std::max({scale.x, scale.y, scale.z});
    if (!PlaceableShape(*this, {shapeRadius, shapeRadius, shapeRadius}, scale))
        return;
    shape = std::make_unique<btSphereShape>(shapeRadius);
}

void CapsuleCollider::BuildShape(Vector3 scale)
{
    int a = direction;
    if (a < 0 || a > 2) {
        Log::WarningOnce(this, "CapsuleCollider on '%s': direction %d is not 0, 1 or 2; using 1 (y)",
                         Owner().Name().c_str(), direction);
        a = 1;
    }
    shapeAxis = a;
    // The radius follows the larger scale of the two other axes; for y (1) these are 2 and 0.
    const float across = std::max(scale[(a + 1) % 3], scale[(a + 2) % 3]);
    shapeRadius = CheckedSize(*this, "radius", radius, 0.5f) * across;
    // The length is never less than the diameter, which keeps the half segment from going
    // negative. Height 2 and radius 0.5 give a half segment of 0.5; height 1 and radius 2 give
    // length 4 and half segment 0, a plain sphere.
    const float length = std::max(CheckedSize(*this, "height", height, 2.0f) * scale[a], 2.0f * shapeRadius);
    shapeHalfSegment = length * 0.5f - shapeRadius;
    // Bullet's capsule height is the distance between the cap centres, not the full length.
    const float r = shapeRadius, h = 2.0f * shapeHalfSegment;
    if (!PlaceableShape(*this, {r, r + h, r}, scale))
        return;
    if (a == 0)
        shape = std::make_unique<btCapsuleShapeX>(r, h);
    else if (a == 1)
        shape = std::make_unique<btCapsuleShape>(r, h);
    else
        shape = std::make_unique<btCapsuleShapeZ>(r, h);
}

MeshCollider::MeshCollider() : Collider(Kind::Mesh) {}
// Defined here because the header only forward-declares the Bullet type that `meshData` owns, and
// deleting it needs the full type.
MeshCollider::~MeshCollider() = default;

void MeshCollider::SetTriangles(std::vector<Vector3> newVertices, std::vector<int> newTriangles)
{
    vertices = std::move(newVertices);
    triangles = std::move(newTriangles);
    Reregister();
}

void MeshCollider::BuildShape(Vector3 scale)
{
    // The old shape goes first: it points to `meshData`, which in turn points into the two vectors
    // cleared below.
    shape.reset();
    meshData.reset();
    scaledVertices.clear();
    checkedTriangles.clear();
    bool badVertex = false;
    for (const Vector3& v : vertices) {
        Vector3 s = Vector3::Scale(v, scale);
        if (!Within(s)) {
            // A bad vertex is replaced, not removed, because removal would shift every later
            // index.
            s = Vector3::Zero();
            badVertex = true;
        }
        scaledVertices.insert(scaledVertices.end(), {s.x, s.y, s.z});
    }
    const int count = static_cast<int>(vertices.size());
    int dropped = 0;
    // One or two leftover indices at the end never form a triangle and are left out.
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const int a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        // Bullet reads vertices through these indices without a range check. With 4 vertices,
        // index 4 drops its whole triangle.
        if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) {
            ++dropped;
            continue;
        }
        checkedTriangles.insert(checkedTriangles.end(), {a, b, c});
    }
    if (badVertex)
        Log::Warning("MeshCollider on '%s': vertices that are not finite or beyond %g m were put at the origin",
                     Owner().Name().c_str(), static_cast<double>(MAX_EXTENT));
    if (dropped > 0 || triangles.size() % 3 != 0)
        Log::Warning("MeshCollider on '%s': %d triangle(s) with indices outside 0..%d skipped%s",
                     Owner().Name().c_str(), dropped, count - 1,
                     triangles.size() % 3 ? " (the index list is not a multiple of 3)" : "");
    if (checkedTriangles.empty()) {
        Log::Warning("MeshCollider on '%s' has no triangles; it takes no part", Owner().Name().c_str());
        return;
    }
    // The vertices were bounded one by one above, so only the placement is left to test.
    if (!PlaceableShape(*this, Vector3::Zero(), scale))
        return;
    // Bullet keeps these pointers and does not copy the arrays, so both vectors must stay
    // unchanged for as long as the shape lives. The strides are in bytes.
    meshData = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(checkedTriangles.size() / 3), checkedTriangles.data(), 3 * static_cast<int>(sizeof(int)),
        count, scaledVertices.data(), 3 * static_cast<int>(sizeof(float)));
    // The tree over the triangles is built in this call, from the vertices as they are now; `true`
    // selects its compressed, quantized form.
    shape = std::make_unique<btBvhTriangleMeshShape>(meshData.get(), true);
}
