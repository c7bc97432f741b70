#pragma once
// Triangle meshes with flat (per-face) normals for the game's low-poly look, and the
// built-in primitives scene data names: "box", "sphere", "capsule", "cylinder", "plane".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Geometry.h"

struct MeshVertex
{
    Vector3 position;
    Vector3 normal;
    Vector2 uv;
};

class Mesh
{
public:
    std::string name;
    std::vector<MeshVertex> vertices;  // three per triangle, no index list
    Bounds bounds;                     // local space

    int TriangleCount() const { return static_cast<int>(vertices.size() / 3); }
    void RecalculateBounds();
    void AddTriangle(Vector3 a, Vector3 b, Vector3 c, Vector2 ua = {}, Vector2 ub = {}, Vector2 uc = {});
    void AddQuad(Vector3 a, Vector3 b, Vector3 c, Vector3 d);  // a-b-c-d around the face

    // Identity of this mesh in a backend (vertex buffers are made on first draw).
    uint32_t id = 0;
};

namespace Meshes
{
// A built-in primitive by name; nullptr when unknown. Sizes follow the usual unit shapes:
// box 1 x 1 x 1, sphere 1 across, capsule and cylinder 2 tall and 1 across, plane 10 x 10.
const Mesh* Find(std::string_view name);
// Registers a mesh made in code under its name; the mesh lives for the program.
const Mesh* Add(Mesh mesh);
const std::vector<const Mesh*>& All();
}  // namespace Meshes
