#include "engine/nav/NavMesh.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsInternal.h"

static_assert(sizeof(dtPolyRef) == sizeof(unsigned int), "polygon buffer sized for 32-bit references");

namespace
{
constexpr uint32_t CACHE_MAGIC = 0x564e5053;  // "SPNV"
constexpr uint32_t CACHE_VERSION = 1;
// How far a path end may lie from the mesh and still count as on it, and how far a
// destination off the mesh is looked for.
constexpr float END_EXTENTS[3] = {2.0f, 3.0f, 2.0f};
constexpr float FAR_EXTENTS[3] = {25.0f, 25.0f, 25.0f};
constexpr float MAX_SAMPLE_DISTANCE = 10000.0f;

struct BakeSettings
{
    float cellSize = 0.3f;        // metres across a voxel
    float cellHeight = 0.2f;      // metres up a voxel
    float agentHeight = 2.0f;
    float agentRadius = 0.5f;
    float agentMaxClimb = 0.4f;
    float agentMaxSlope = 45.0f;  // degrees
    float regionMinSize = 8.0f;   // voxels across
    float regionMergeSize = 20.0f;
    float edgeMaxLength = 12.0f;  // metres
    float edgeMaxError = 1.3f;    // voxels
    float detailSampleDistance = 6.0f;   // cells
    float detailSampleMaxError = 1.0f;   // cell heights
    int walkableLayers = -1;

    static BakeSettings Read()
    {
        BakeSettings s;
        const Json& j = PhysicsSettings::Get().navigation;
        auto number = [&](const char* key, float& out, float lo) {
            const auto it = j.find(key);
            if (it == j.end())
                return;
            if (!it->is_number() || !std::isfinite(it->get<float>()) || it->get<float>() < lo) {
                Log::Warning("physics.json: navigation \"%s\" must be a number of at least %g; using %g", key, lo, out);
                return;
            }
            out = it->get<float>();
        };
        number("cellSize", s.cellSize, 0.01f);
        number("cellHeight", s.cellHeight, 0.01f);
        number("agentHeight", s.agentHeight, 0.1f);
        number("agentRadius", s.agentRadius, 0.0f);
        number("agentMaxClimb", s.agentMaxClimb, 0.0f);
        number("agentMaxSlope", s.agentMaxSlope, 0.0f);
        number("regionMinSize", s.regionMinSize, 0.0f);
        number("regionMergeSize", s.regionMergeSize, 0.0f);
        number("edgeMaxLength", s.edgeMaxLength, 0.0f);
        number("edgeMaxError", s.edgeMaxError, 0.1f);
        number("detailSampleDistance", s.detailSampleDistance, 0.0f);
        number("detailSampleMaxError", s.detailSampleMaxError, 0.0f);
        if (const auto it = j.find("walkableLayers"); it != j.end()) {
            if (it->is_number_integer())
                s.walkableLayers = it->get<int>();
            else
                Log::Warning("physics.json: navigation \"walkableLayers\" must be a layer mask");
        }
        s.agentMaxSlope = std::min(s.agentMaxSlope, 89.0f);
        return s;
    }
};

uint64_t Fnv(uint64_t h, const void* data, size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

struct Filter : dtQueryFilter
{
    explicit Filter(int areaMask) { setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffff)); }
};

bool Finite3(Vector3 v) { return v.IsFinite(); }

// Area of a collider's surface: its nearest NavMeshArea, else walkable ground.
int AreaOf(const Collider& c)
{
    const NavMeshArea* a = c.Owner().FindInParents<NavMeshArea>();
    if (!a || !a->IsActiveAndEnabled())
        return 0;
    if (a->area < 0 || a->area > 15) {
        Log::WarningOnce(a, "NavMeshArea on '%s': area %d is outside 0..15; treated as walkable",
                         a->Owner().Name().c_str(), a->area);
        return 0;
    }
    return a->area;
}

// Owns the intermediate Recast products of one bake.
struct RecastBuild
{
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* chf = nullptr;
    rcContourSet* cset = nullptr;
    rcPolyMesh* pmesh = nullptr;
    rcPolyMeshDetail* dmesh = nullptr;
    ~RecastBuild()
    {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(chf);
        rcFreeContourSet(cset);
        rcFreePolyMesh(pmesh);
        rcFreePolyMeshDetail(dmesh);
    }
};
} // namespace

void RegisterNavTypes()
{
    RegisterComponent<NavMeshArea>("NavMeshArea").Field("area", &NavMeshArea::area);
}

NavMesh::NavMesh() = default;

NavMesh::~NavMesh()
{
    Free();
}

NavMesh& NavMesh::Get()
{
    return World::Current().System<NavMesh>();
}

void NavMesh::Free()
{
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
    query = nullptr;
    mesh = nullptr;
}

void NavMesh::Invalidate()
{
    Free();
    dirty = true;
    report = NavBakeReport{};
}

void NavMesh::SceneLoaded(Scene&)
{
    Bake();
}

void NavMesh::SceneUnloading(Scene&)
{
    Invalidate();
}

std::string NavMesh::CacheFolder()
{
    return Paths::PersistentDataPath() + "/navcache";
}

bool NavMesh::Ready()
{
    if (dirty)
        Bake();
    return query != nullptr;
}

bool NavMesh::Load(unsigned char* data, int size)
{
    mesh = dtAllocNavMesh();
    if (!mesh || dtStatusFailed(mesh->init(data, size, DT_TILE_FREE_DATA))) {
        dtFree(data);  // the mesh did not take it over
        Free();
        return false;
    }
    query = dtAllocNavMeshQuery();
    if (!query || dtStatusFailed(query->init(mesh, 4096))) {
        Free();
        return false;
    }
    return true;
}

const NavBakeReport& NavMesh::Bake()
{
    const auto start = std::chrono::steady_clock::now();
    Free();
    dirty = false;
    report = NavBakeReport{};
    const BakeSettings s = BakeSettings::Read();

    verts.clear();
    tris.clear();
    areas.clear();
    std::vector<Collider*> colliders;
    GetWorld().FindAll<Collider>(colliders);
    struct AreaBox
    {
        Vector3 min, max;
        unsigned char id;
    };
    std::vector<AreaBox> areaBoxes;
    for (Collider* c : colliders) {
        if (!c->IsActiveAndEnabled() || c->isTrigger || c->AttachedRigidbody())
            continue;
        if (!((static_cast<unsigned>(s.walkableLayers) >> c->Owner().Layer()) & 1u))
            continue;
        c->AppendTriangles(verts, tris);
        areas.resize(tris.size() / 3, 1);
        // Areas are painted on the voxels the collider covers (its bounds), so that a
        // marked surface wins over the ground it lies on.
        if (const int area = AreaOf(*c); area != 0) {
            AreaBox box{{}, {}, static_cast<unsigned char>(area == NOT_WALKABLE ? RC_NULL_AREA : area + 1)};
            c->GetBounds(box.min, box.max);
            areaBoxes.push_back(box);
        }
    }
    const int nverts = static_cast<int>(verts.size() / 3), ntris = static_cast<int>(tris.size() / 3);
    report.triangles = ntris;
    if (ntris == 0) {
        Log::Debug("NavMesh: the loaded scenes have no static walkable geometry; no navigation mesh");
        return report;
    }
    // Steep faces are not walkable, from either side (input winding is not known).
    const float minUp = std::cos(s.agentMaxSlope * Mathf::DEG2RAD);
    for (int t = 0; t < ntris; ++t) {
        const float* a = &verts[3 * tris[3 * t]];
        const float* b = &verts[3 * tris[3 * t + 1]];
        const float* c = &verts[3 * tris[3 * t + 2]];
        const Vector3 n = Vector3::Cross({b[0] - a[0], b[1] - a[1], b[2] - a[2]}, {c[0] - a[0], c[1] - a[1], c[2] - a[2]});
        const float len = n.Magnitude();
        if (!(len > 0.0f) || std::fabs(n.y) / len < minUp)
            areas[t] = RC_NULL_AREA;
    }

    uint64_t key = Fnv(14695981039346656037ull, &CACHE_VERSION, sizeof CACHE_VERSION);
    key = Fnv(key, &s, sizeof s);
    key = Fnv(key, verts.data(), verts.size() * sizeof(float));
    key = Fnv(key, tris.data(), tris.size() * sizeof(int));
    key = Fnv(key, areas.data(), areas.size());
    for (const AreaBox& box : areaBoxes)
        key = Fnv(key, &box, sizeof box);
    report.key = key;
    char name[32];
    std::snprintf(name, sizeof name, "/%016llx.navmesh", static_cast<unsigned long long>(key));
    const std::string file = CacheFolder() + name;

    auto finish = [&] {
        report.baked = mesh != nullptr;
        if (mesh) {
            const dtNavMesh& m = *mesh;
            const dtMeshTile* tile = m.getTile(0);
            report.polygons = tile && tile->header ? tile->header->polyCount : 0;
        }
        report.milliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        return std::cref(report);
    };

    // The cache: magic, version, key, size, then Detour's tile data.
    if (std::ifstream in{file, std::ios::binary}) {
        uint32_t magic = 0, version = 0;
        uint64_t storedKey = 0;
        int32_t size = 0;
        in.read(reinterpret_cast<char*>(&magic), sizeof magic);
        in.read(reinterpret_cast<char*>(&version), sizeof version);
        in.read(reinterpret_cast<char*>(&storedKey), sizeof storedKey);
        in.read(reinterpret_cast<char*>(&size), sizeof size);
        if (in && magic == CACHE_MAGIC && version == CACHE_VERSION && storedKey == key && size > 0 &&
            size < (256 << 20)) {
            auto* data = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
            in.read(reinterpret_cast<char*>(data), size);
            const bool complete = in && in.gcount() == size;
            if (!complete)
                dtFree(data);
            if (complete && Load(data, size)) {
                report.fromCache = true;
                return finish();
            }
            Log::Warning("NavMesh: cached mesh %s is damaged; baking again", file.c_str());
        } else {
            Log::Warning("NavMesh: cached mesh %s does not match; baking again", file.c_str());
        }
    }

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLength / cfg.cs);
    cfg.maxSimplificationError = s.edgeMaxError;
    cfg.minRegionArea = static_cast<int>(s.regionMinSize * s.regionMinSize);
    cfg.mergeRegionArea = static_cast<int>(s.regionMergeSize * s.regionMergeSize);
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0.0f : cfg.cs * s.detailSampleDistance;
    cfg.detailSampleMaxError = cfg.ch * s.detailSampleMaxError;
    rcCalcBounds(verts.data(), nverts, cfg.bmin, cfg.bmax);
    // Sized in floats first: a huge or broken collider would overflow the cell counts.
    const float cellsX = (cfg.bmax[0] - cfg.bmin[0]) / cfg.cs, cellsZ = (cfg.bmax[2] - cfg.bmin[2]) / cfg.cs;
    const float height = cfg.bmax[1] - cfg.bmin[1];
    if (!(cellsX <= 8192.0f && cellsZ <= 8192.0f && height <= 10000.0f)) {
        Log::Error("NavMesh: the level is %g x %g cells at %g m (%g m high); too large to bake in one piece", cellsX,
                   cellsZ, cfg.cs, height);
        return finish();
    }
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    if (cfg.width < 1 || cfg.height < 1) {
        Log::Debug("NavMesh: the walkable geometry covers no area; no navigation mesh");
        return finish();
    }

    rcContext ctx(false);
    RecastBuild b;
    bool ok = (b.solid = rcAllocHeightfield()) &&
              rcCreateHeightfield(&ctx, *b.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch) &&
              rcRasterizeTriangles(&ctx, verts.data(), nverts, tris.data(), areas.data(), ntris, *b.solid,
                                   cfg.walkableClimb);
    if (ok) {
        rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *b.solid);
        rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *b.solid);
        rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *b.solid);
        ok = (b.chf = rcAllocCompactHeightfield()) &&
             rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *b.solid, *b.chf);
        if (ok)
            for (const AreaBox& box : areaBoxes) {
                const float lo[3] = {box.min.x, box.min.y - cfg.ch, box.min.z};
                const float hi[3] = {box.max.x, box.max.y + 2.0f * cfg.ch, box.max.z};
                rcMarkBoxArea(&ctx, lo, hi, box.id, *b.chf);
            }
        ok = ok && rcErodeWalkableArea(&ctx, cfg.walkableRadius, *b.chf) && rcBuildDistanceField(&ctx, *b.chf) &&
             rcBuildRegions(&ctx, *b.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea) &&
             (b.cset = rcAllocContourSet()) &&
             rcBuildContours(&ctx, *b.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *b.cset) &&
             (b.pmesh = rcAllocPolyMesh()) && rcBuildPolyMesh(&ctx, *b.cset, cfg.maxVertsPerPoly, *b.pmesh) &&
             (b.dmesh = rcAllocPolyMeshDetail()) &&
             rcBuildPolyMeshDetail(&ctx, *b.pmesh, *b.chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *b.dmesh);
    }
    if (!ok) {
        Log::Error("NavMesh: Recast could not bake the level (out of memory or bad geometry)");
        return finish();
    }
    if (b.pmesh->npolys == 0) {
        Log::Warning("NavMesh: no walkable surface is large enough for the agent; no navigation mesh");
        return finish();
    }
    if (b.pmesh->nverts >= 0xffff) {
        Log::Error("NavMesh: %d vertices are too many for one mesh piece", b.pmesh->nverts);
        return finish();
    }
    // Recast area ids are the navigation area plus one (0 is Recast's "nothing").
    for (int i = 0; i < b.pmesh->npolys; ++i) {
        const int area = b.pmesh->areas[i] > 0 && b.pmesh->areas[i] <= 16 ? b.pmesh->areas[i] - 1 : 0;
        b.pmesh->areas[i] = static_cast<unsigned char>(area);
        b.pmesh->flags[i] = static_cast<unsigned short>(1u << area);
    }
    dtNavMeshCreateParams params{};
    params.verts = b.pmesh->verts;
    params.vertCount = b.pmesh->nverts;
    params.polys = b.pmesh->polys;
    params.polyAreas = b.pmesh->areas;
    params.polyFlags = b.pmesh->flags;
    params.polyCount = b.pmesh->npolys;
    params.nvp = b.pmesh->nvp;
    params.detailMeshes = b.dmesh->meshes;
    params.detailVerts = b.dmesh->verts;
    params.detailVertsCount = b.dmesh->nverts;
    params.detailTris = b.dmesh->tris;
    params.detailTriCount = b.dmesh->ntris;
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    rcVcopy(params.bmin, b.pmesh->bmin);
    rcVcopy(params.bmax, b.pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) {
        Log::Error("NavMesh: Detour could not build the mesh data");
        return finish();
    }
    // Written before Detour takes the buffer over; a failed write only costs a bake next time.
    if (Paths::EnsureDirectory(CacheFolder())) {
        const std::string temp = file + ".tmp";
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        const int32_t size32 = size;
        out.write(reinterpret_cast<const char*>(&CACHE_MAGIC), sizeof CACHE_MAGIC);
        out.write(reinterpret_cast<const char*>(&CACHE_VERSION), sizeof CACHE_VERSION);
        out.write(reinterpret_cast<const char*>(&key), sizeof key);
        out.write(reinterpret_cast<const char*>(&size32), sizeof size32);
        out.write(reinterpret_cast<const char*>(data), size);
        out.close();
        if (!out || std::rename(temp.c_str(), file.c_str()) != 0) {
            Log::Warning("NavMesh: could not write the cache file %s", file.c_str());
            std::remove(temp.c_str());
        }
    }
    if (!Load(data, size))
        Log::Error("NavMesh: Detour rejected the baked mesh");
    return finish();
}

bool NavMesh::SamplePosition(Vector3 point, NavMeshHit& hit, float maxDistance, int areaMask)
{
    hit = NavMeshHit{};
    if (!Finite3(point) || std::isnan(maxDistance) || maxDistance < 0.0f)
        return false;
    NavMesh& nav = Get();
    if (!nav.Ready())
        return false;
    const float d = std::min(maxDistance, MAX_SAMPLE_DISTANCE);
    const float extents[3] = {d, d, d};
    const Filter filter(areaMask);
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(nav.query->findNearestPoly(&point.x, extents, &filter, &ref, nearest)) || !ref)
        return false;
    const Vector3 found{nearest[0], nearest[1], nearest[2]};
    const float distance = Vector3::Distance(found, point);
    if (distance > d)
        return false;
    unsigned char area = 0;
    nav.mesh->getPolyArea(ref, &area);
    hit.position = found;
    hit.distance = distance;
    hit.mask = 1 << area;
    hit.hit = true;
    return true;
}

bool NavMesh::CalculatePath(Vector3 from, Vector3 to, int areaMask, NavMeshPath& path)
{
    path.ClearCorners();
    if (!Finite3(from) || !Finite3(to))
        return false;
    NavMesh& nav = Get();
    if (!nav.Ready())
        return false;
    const Filter filter(areaMask);
    dtNavMeshQuery& q = *nav.query;
    dtPolyRef startRef = 0, endRef = 0;
    float start[3], end[3];
    if (dtStatusFailed(q.findNearestPoly(&from.x, END_EXTENTS, &filter, &startRef, start)) || !startRef)
        return false;
    bool partial = false;
    if (dtStatusFailed(q.findNearestPoly(&to.x, END_EXTENTS, &filter, &endRef, end)) || !endRef) {
        if (dtStatusFailed(q.findNearestPoly(&to.x, FAR_EXTENTS, &filter, &endRef, end)) || !endRef)
            return false;
        partial = true;
    }
    int count = 0;
    const dtStatus status =
        q.findPath(startRef, endRef, start, end, &filter, nav.polys.data(), &count, MAX_POLYS);
    if (dtStatusFailed(status) || count == 0)
        return false;
    if (dtStatusDetail(status, DT_PARTIAL_RESULT) || nav.polys[count - 1] != endRef) {
        partial = true;
        // The walk ends on the last polygon reached: aim at its point nearest the goal.
        float clamped[3];
        if (dtStatusSucceed(q.closestPointOnPoly(nav.polys[count - 1], end, clamped, nullptr)))
            std::memcpy(end, clamped, sizeof end);
    }
    int corners = 0;
    if (dtStatusFailed(q.findStraightPath(start, end, nav.polys.data(), count, nav.straight.data(), nullptr, nullptr,
                                          &corners, MAX_CORNERS)) ||
        corners == 0)
        return false;
    for (int i = 0; i < corners; ++i)
        path.corners.push_back({nav.straight[3 * i], nav.straight[3 * i + 1], nav.straight[3 * i + 2]});
    path.status = partial ? NavMeshPathStatus::Partial : NavMeshPathStatus::Complete;
    return true;
}
