#pragma once
// The navigation mesh of the loaded scenes. It is baked with Recast when a scene has
// loaded (or at the first query after that) from the static walkable geometry: every
// enabled, non-trigger collider without a Rigidbody on a layer of the bake's
// `walkableLayers` (physics.json "navigation"; all layers by default). A NavMeshArea
// above a collider gives its surface an area; area 1 is not walkable. The baked mesh is
// cached in the data folder under navcache/, keyed by a hash of the input geometry and
// the bake settings, so a level loads without baking after the first time.
//
// Areas: 0 is walkable ground; areas 0..15 each have a bit in an area mask; -1 means all.
// Paths, by case:
//  - start and destination on one connected part: Complete, corners from start to end;
//  - destination on another island, or beyond reach of the start's part: Partial, the
//    corners end at the reachable point nearest to it;
//  - destination off the mesh (nothing within 2 m across, 3 m up or down): Partial towards
//    the mesh point nearest it within 25 m, Invalid with no corners beyond that;
//  - start off the mesh (same distances), no mesh, or non-finite input: Invalid, no corners.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"

class dtNavMesh;
class dtNavMeshQuery;

struct NavMeshHit
{
    Vector3 position{INFINITY, INFINITY, INFINITY};  // stays infinite when nothing was found
    float distance = INFINITY;
    int mask = 0;  // area bit of the polygon found
    bool hit = false;
};

enum class NavMeshPathStatus
{
    Complete,
    Partial,
    Invalid
};

// A reusable path holder: a plan clears and refills its corner list in place.
class NavMeshPath
{
public:
    NavMeshPathStatus status = NavMeshPathStatus::Invalid;
    std::vector<Vector3> corners;

    void ClearCorners()
    {
        corners.clear();
        status = NavMeshPathStatus::Invalid;
    }
};

// Marks the surface of the colliders on its object and below with a navigation area.
class NavMeshArea : public Component
{
public:
    int area = 0;  // 0 walkable, 1 not walkable, 2..15 further kinds
};

struct NavBakeReport
{
    bool baked = false;  // a mesh exists
    bool fromCache = false;
    double milliseconds = 0.0;
    int triangles = 0;  // input triangles
    int polygons = 0;
    uint64_t key = 0;  // hash of the input and settings
};

class NavMesh : public WorldSystem
{
public:
    static constexpr int ALL_AREAS = -1;
    static constexpr int NOT_WALKABLE = 1;

    NavMesh();
    ~NavMesh() override;

    static NavMesh& Get();

    // The nearest point on the mesh, in the areas of `areaMask`, within `maxDistance` of `point`.
    static bool SamplePosition(Vector3 point, NavMeshHit& hit, float maxDistance, int areaMask);
    // Plans from `from` to `to` over the areas of `areaMask`; see the cases above. True
    // when the path has corners (Complete or Partial).
    static bool CalculatePath(Vector3 from, Vector3 to, int areaMask, NavMeshPath& path);

    // Bakes now from the loaded scenes (using the cache when it holds this input).
    const NavBakeReport& Bake();
    const NavBakeReport& LastBake() const { return report; }
    // Forgets the mesh; the next query bakes again.
    void Invalidate();
    static std::string CacheFolder();

    // Low-level access for benchmarks and tools; null before a bake.
    dtNavMeshQuery* Query() { return query; }

    void SceneLoaded(Scene& scene) override;
    void SceneUnloading(Scene& scene) override;

private:
    static constexpr int MAX_POLYS = 512;
    static constexpr int MAX_CORNERS = 256;

    bool Ready();
    void Free();
    bool Load(unsigned char* data, int size);

    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    bool dirty = true;
    NavBakeReport report;
    std::vector<float> verts;  // bake input, kept to reuse the buffers
    std::vector<int> tris;
    std::vector<unsigned char> areas;
    std::array<unsigned int, MAX_POLYS> polys{};  // Detour polygon references
    std::array<float, MAX_CORNERS * 3> straight{};
};

// Registers NavMeshArea under the name scene data uses.
void RegisterNavTypes();
