/*
 * Builds the primitive meshes and keeps registered meshes for the whole program. The makers lay
 * out flat faces through AddQuad or AddLathe, which end in AddTriangle, where a face gets its own
 * normal and three vertices. Add then computes the bounds, gives the id and stores the mesh. Find
 * and All first make sure the built-ins exist, so these appear on first request.
 */
#include "engine/render/Mesh.h"

#include <cmath>
#include <memory>

namespace
{
std::vector<std::unique_ptr<Mesh>>& Store()
{
    static std::vector<std::unique_ptr<Mesh>> store;
    return store;
}
// The same meshes as in Store, as const pointers, so that All can hand out a read-only list by
// reference; Add appends to both.
std::vector<const Mesh*>& List()
{
    static std::vector<const Mesh*> list;
    return list;
}

Vector3 FaceNormal(Vector3 a, Vector3 b, Vector3 c)
{
    // Left-handed: clockwise seen from the front.
    return Vector3::Cross(b - a, c - a).Normalized();
}

Mesh MakeBox()
{
    Mesh m;
    m.name = "box";
    const float h = 0.5f;
    // Corners 0 to 3 are the back face and 4 to 7 the same corners at +z. Each quad below goes
    // round clockwise as seen from outside, which is what makes FaceNormal point outward.
    const Vector3 p[8] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                          {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
    m.AddQuad(p[0], p[3], p[2], p[1]);  // back (-z)
    m.AddQuad(p[5], p[6], p[7], p[4]);  // front (+z)
    m.AddQuad(p[4], p[7], p[3], p[0]);  // left
    m.AddQuad(p[1], p[2], p[6], p[5]);  // right
    m.AddQuad(p[3], p[7], p[6], p[2]);  // top
    m.AddQuad(p[4], p[0], p[1], p[5]);  // bottom
    return m;
}

Mesh MakePlane()
{
    Mesh m;
    m.name = "plane";
    const int cells = 10;
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j) {
            const float x0 = -5.0f + i, z0 = -5.0f + j;
            m.AddQuad({x0, 0, z0}, {x0, 0, z0 + 1}, {x0 + 1, 0, z0 + 1}, {x0 + 1, 0, z0});
        }
    return m;
}

// A surface of revolution around y: rings of (radius, height) from bottom to top.
void AddLathe(Mesh& m, const std::vector<Vector2>& profile, int segments)
{
    // Two neighbouring rings make one band, so a profile needs at least two points to give a face.
    for (size_t r = 0; r + 1 < profile.size(); ++r) {
        const Vector2 lo = profile[r], hi = profile[r + 1];
        for (int s = 0; s < segments; ++s) {
            const float a0 = 2.0f * Mathf::PI * s / segments, a1 = 2.0f * Mathf::PI * (s + 1) / segments;
            const Vector3 p00{std::cos(a0) * lo.x, lo.y, std::sin(a0) * lo.x};
            const Vector3 p01{std::cos(a1) * lo.x, lo.y, std::sin(a1) * lo.x};
            const Vector3 p10{std::cos(a0) * hi.x, hi.y, std::sin(a0) * hi.x};
            const Vector3 p11{std::cos(a1) * hi.x, hi.y, std::sin(a1) * hi.x};
            const Vector2 u00{static_cast<float>(s) / segments, static_cast<float>(r) / (profile.size() - 1)};
            const Vector2 u11{static_cast<float>(s + 1) / segments, static_cast<float>(r + 1) / (profile.size() - 1)};
            // A ring of radius zero is a single point, so one triangle of the pair would have no
            // area and no normal; it is left out. The limit is not zero because the cosine of a
            // quarter turn comes out slightly off zero. A sphere thus has 12 x (1 + 6 x 2 + 1) =
            // 168 triangles.
            if (lo.x > 1e-5f)
                m.AddTriangle(p00, p10, p01, u00, {u00.x, u11.y}, {u11.x, u00.y});
            if (hi.x > 1e-5f)
                m.AddTriangle(p01, p10, p11, {u11.x, u00.y}, {u00.x, u11.y}, u11);
        }
    }
}

Mesh MakeSphere()
{
    Mesh m;
    m.name = "sphere";
    std::vector<Vector2> profile;
    const int rings = 8;
    for (int i = 0; i <= rings; ++i) {
        const float a = -Mathf::PI * 0.5f + Mathf::PI * i / rings;
        profile.push_back({0.5f * std::cos(a), 0.5f * std::sin(a)});
    }
    AddLathe(m, profile, 12);
    return m;
}

Mesh MakeCapsule()
{
    Mesh m;
    m.name = "capsule";
    std::vector<Vector2> profile;
    const int cap = 4;
    for (int i = 0; i <= cap; ++i) {
        const float a = -Mathf::PI * 0.5f + Mathf::PI * 0.5f * i / cap;
        profile.push_back({0.5f * std::cos(a), -0.5f + 0.5f * std::sin(a)});
    }
    // The lower cap ended at (0.5, -0.5) and this one starts at (0.5, 0.5); the band between them
    // is the straight wall.
    for (int i = 0; i <= cap; ++i) {
        const float a = Mathf::PI * 0.5f * i / cap;
        profile.push_back({0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    AddLathe(m, profile, 10);
    return m;
}

Mesh MakeCylinder()
{
    Mesh m;
    m.name = "cylinder";
    // The first and last points lie on the axis, which closes both ends with a disc.
    AddLathe(m, {{0.0f, -1.0f}, {0.5f, -1.0f}, {0.5f, 1.0f}, {0.0f, 1.0f}}, 12);
    return m;
}

void EnsureBuiltIns()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    Meshes::Add(MakeBox());
    Meshes::Add(MakeSphere());
    Meshes::Add(MakeCapsule());
    Meshes::Add(MakeCylinder());
    Meshes::Add(MakePlane());
}
}  // namespace

void Mesh::RecalculateBounds()
{
    if (vertices.empty()) {
        bounds = {};
        return;
    }
    Vector3 lo = vertices[0].position, hi = lo;
    for (const MeshVertex& v : vertices) {
        lo = Vector3::Min(lo, v.position);
        hi = Vector3::Max(hi, v.position);
    }
    bounds = Bounds::FromMinMax(lo, hi);
}

void Mesh::AddTriangle(Vector3 a, Vector3 b, Vector3 c, Vector2 ua, Vector2 ub, Vector2 uc)
{
    const Vector3 n = FaceNormal(a, b, c);
    vertices.push_back({a, n, ua});
    vertices.push_back({b, n, ub});
    vertices.push_back({c, n, uc});
}

void Mesh::AddQuad(Vector3 a, Vector3 b, Vector3 c, Vector3 d)
{
    AddTriangle(a, b, c, {0, 0}, {0, 1}, {1, 1});
    AddTriangle(a, c, d, {0, 0}, {1, 1}, {1, 0});
}

const Mesh* Meshes::Find(std::string_view name)
{
    EnsureBuiltIns();
    // The first match wins, so a mesh added under a taken name is listed but not returned here.
    for (const Mesh* m : List())
        if (m->name == name)
            return m;
    return nullptr;
}

const Mesh* Meshes::Add(Mesh mesh)
{
    auto owned = std::make_unique<Mesh>(std::move(mesh));
    owned->RecalculateBounds();
    // Ids count from 1, so 0 stays the mark of a mesh that was not registered.
    owned->id = static_cast<uint32_t>(Store().size() + 1);
    const Mesh* raw = owned.get();
    Store().push_back(std::move(owned));
    List().push_back(raw);
    return raw;
}

const std::vector<const Mesh*>& Meshes::All()
{
    EnsureBuiltIns();
    return List();
}
