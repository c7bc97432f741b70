/*
 * Bakes the world's static colliders into one Detour mesh tile and answers position and path
 * queries on it. A bake gathers triangles, marks steep ones, hashes settings and input into a key,
 * then loads the cache file of that key or runs Recast and writes one. The mesh and its query live
 * until the next Free; a dirty flag makes the first query after Invalidate bake again. Area
 * numbers travel through it all: area a is Recast id a + 1 during the bake, then polygon flag 1 <<
 * a, which the query masks test.
 */
#include "engine/nav/NavMesh.h"

#include <sys/stat.h>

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

#include "engine/core/FileIO.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Serialization.h"
#include "engine/core/TypeRegistry.h"
#include "engine/nav/NavBakeSettings.h"
#include "engine/physics/Collider.h"

// CalculatePath hands the NavMesh's polygon buffer straight to Detour, so a Detour built with
// 64-bit references would not fit it.
static_assert(sizeof(dtPolyRef) == sizeof(unsigned int), "polygon buffer sized for 32-bit references");

namespace
{
constexpr uint32_t CACHE_MAGIC = 0x564e5053;  // "SPNV"
// Goes into both the key and the file header. The key covers only settings and input, so a change
// to the bake steps or the file layout needs a new number here, or old files would still match.
constexpr uint32_t CACHE_VERSION = 2;
constexpr uint64_t FNV_OFFSET = 14695981039346656037ull;
// How far a path end may lie from the mesh and still count as on it, and how far a
// destination off the mesh is looked for.
constexpr float END_EXTENTS[3] = {2.0f, 3.0f, 2.0f};
constexpr float FAR_EXTENTS[3] = {25.0f, 25.0f, 25.0f};
// Caps the caller's distance in SamplePosition, so that an infinite one still gives Detour a
// finite search box.
constexpr float MAX_SAMPLE_DISTANCE = 10000.0f;

// FNV-1a. The running hash is passed in and returned, so calls chain over several blocks; start
// with FNV_OFFSET.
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
    // Polygons of area a carry the flag 1 << a, so a mask of 5 admits areas 0 and 2, and -1 admits
    // all sixteen. Bits above the low 16 are dropped.
    explicit Filter(int areaMask) { setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffff)); }
};

bool Finite3(Vector3 v)
{
    return v.IsFinite();
}

// Area of a collider's surface: its nearest NavMeshArea, else walkable ground.
int AreaOf(const Collider& c)
{
    // A disabled marker counts as plain ground here; the search does not go on to one further up.
    const NavMeshArea* a = c.Owner().FindInParents<NavMeshArea>();
    if (!a || !a->IsActiveAndEnabled())
        return 0;
    // Sixteen areas is the limit because each takes one bit of Detour's 16-bit polygon flags.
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
    // Recast's free functions accept null, so a bake that stops half-way releases just what it had
    // allocated.
    ~RecastBuild()
    {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(chf);
        rcFreeContourSet(cset);
        rcFreePolyMesh(pmesh);
        rcFreePolyMeshDetail(dmesh);
    }
};

// A collider's bounds painted with an area after the filters, so that a marked surface
// wins over the ground it lies on. `id` is a Recast area id.
struct AreaBox
{
    Vector3 min, max;
    unsigned char id;
};

// The triangle soup a bake starts from, owned by the NavMesh so its buffers are reused.
struct BakeInput
{
    // Three floats per vertex, three indexes per triangle and one area byte per triangle; `areas`
    // must stay as long as the triangle count.
    std::vector<float>& verts;
    std::vector<int>& tris;
    std::vector<unsigned char>& areas;
    std::vector<AreaBox> boxes;

    int VertCount() const { return static_cast<int>(verts.size() / 3); }
    int TriCount() const { return static_cast<int>(tris.size() / 3); }
};

// Every enabled, solid, static collider on a walkable layer, with its area box if marked.
void GatherGeometry(const World& world, const NavBakeSettings& s, BakeInput& in)
{
    // clear() keeps the capacity, so a repeated bake seldom allocates. The boxes start empty
    // because Bake makes a new BakeInput each time.
    in.verts.clear();
    in.tris.clear();
    in.areas.clear();
    std::vector<Collider*> colliders;
    world.FindAll<Collider>(colliders);
    for (Collider* c : colliders) {
        // Triggers do not block, and a collider with a rigidbody may move, so neither belongs in a
        // fixed mesh.
        if (!c->IsActiveAndEnabled() || c->isTrigger || c->AttachedRigidbody())
            continue;
        // Shifted as unsigned so that -1 fills with zeros: mask 8 passes layer 3, since 8 >> 3 is
        // 1.
        if (!((static_cast<unsigned>(s.walkableLayers) >> c->Owner().Layer()) & 1u))
            continue;
        c->AppendTriangles(in.verts, in.tris);
        // resize writes 1 only into the entries just added, which is area 0 as a Recast id; the
        // earlier colliders' entries keep theirs.
        in.areas.resize(in.tris.size() / 3, 1);
        if (const int area = AreaOf(*c); area != 0) {
            // Area 3 is stored as id 4, since Recast keeps 0 for "nothing"; the not-walkable area
            // maps to that 0.
            AreaBox box{{}, {}, static_cast<unsigned char>(area == NavMesh::NOT_WALKABLE ? RC_NULL_AREA : area + 1)};
            c->GetBounds(box.min, box.max);
            in.boxes.push_back(box);
        }
    }
}

// Steep faces are not walkable, from either side (input winding is not known).
void MarkSteepTriangles(const NavBakeSettings& s, BakeInput& in)
{
    // The least vertical share of a unit normal: 45 degrees gives about 0.707, so a face tilted 60
    // degrees (0.5) is refused.
    const float minUp = std::cos(s.agentMaxSlope * Mathf::DEG2RAD);
    const std::vector<float>& v = in.verts;
    for (int t = 0; t < in.TriCount(); ++t) {
        const float* a = &v[3 * in.tris[3 * t]];
        const float* b = &v[3 * in.tris[3 * t + 1]];
        const float* c = &v[3 * in.tris[3 * t + 2]];
        const Vector3 n =
            Vector3::Cross({b[0] - a[0], b[1] - a[1], b[2] - a[2]}, {c[0] - a[0], c[1] - a[1], c[2] - a[2]});
        const float len = n.Magnitude();
        // Written as a negation so that a NaN length is refused along with a zero one. A refused
        // triangle stays in the soup and still blocks as an obstacle.
        if (!(len > 0.0f) || std::fabs(n.y) / len < minUp)
            in.areas[t] = RC_NULL_AREA;
    }
}

// Must run after MarkSteepTriangles, because the area bytes are hashed too. The order of the
// triangles counts: the same level gathered in another order gets another key and bakes anew.
uint64_t CacheKey(const NavBakeSettings& s, const BakeInput& in)
{
    uint64_t key = Fnv(FNV_OFFSET, &CACHE_VERSION, sizeof CACHE_VERSION);
    // Hashing the raw struct works because its fields are all four bytes wide and leave no
    // padding. A wider field or a string would put undefined bytes or pointers into the key.
    key = Fnv(key, &s, sizeof s);
    key = Fnv(key, in.verts.data(), in.verts.size() * sizeof(float));
    key = Fnv(key, in.tris.data(), in.tris.size() * sizeof(int));
    key = Fnv(key, in.areas.data(), in.areas.size());
    // Field by field: the struct's padding holds no defined bytes.
    for (const AreaBox& box : in.boxes) {
        key = Fnv(key, &box.min, sizeof box.min);
        key = Fnv(key, &box.max, sizeof box.max);
        key = Fnv(key, &box.id, sizeof box.id);
    }
    return key;
}

// The cache: magic, version, key, size, a checksum of the body, then Detour's tile data.
// Returns the tile data (dtAlloc'd, for Detour to take over) or null when the file is
// missing, stale or damaged: Detour trusts the counts inside the body, so one wrong bit
// there lays links out past the buffer.
unsigned char* ReadCache(const std::string& file, uint64_t key, int& size)
{
    // Anything but a regular file (a FIFO would block the open) is no cache.
    struct stat st
    {};
    if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    std::ifstream in{file, std::ios::binary};
    if (!in)
        return nullptr;
    uint32_t magic = 0, version = 0;
    uint64_t storedKey = 0;
    int32_t stored = 0;
    uint64_t checksum = 0;
    in.read(reinterpret_cast<char*>(&magic), sizeof magic);
    in.read(reinterpret_cast<char*>(&version), sizeof version);
    in.read(reinterpret_cast<char*>(&storedKey), sizeof storedKey);
    in.read(reinterpret_cast<char*>(&stored), sizeof stored);
    in.read(reinterpret_cast<char*>(&checksum), sizeof checksum);
    // A short header leaves the stream failed and is caught here too. The size is checked before
    // it is used to allocate: it must be above zero and below 256 MiB.
    if (!in || magic != CACHE_MAGIC || version != CACHE_VERSION || storedKey != key || stored <= 0 ||
        stored >= (256 << 20)) {
        Log::Warning("NavMesh: cached mesh %s does not match; baking again", file.c_str());
        return nullptr;
    }
    // Allocated with dtAlloc because the mesh later releases it with Detour's own free.
    auto* data = static_cast<unsigned char*>(dtAlloc(stored, DT_ALLOC_PERM));
    in.read(reinterpret_cast<char*>(data), stored);
    if (!in || in.gcount() != stored || Fnv(FNV_OFFSET, data, static_cast<size_t>(stored)) != checksum) {
        dtFree(data);
        Log::Debug("NavMesh: cached mesh %s is damaged; baking again", file.c_str());
        return nullptr;
    }
    size = stored;
    return data;
}

// A failed write only costs a bake next time.
void WriteCache(const std::string& folder, const std::string& file, uint64_t key, const unsigned char* data, int size)
{
    if (!Paths::EnsureDirectory(folder))
        return;
    const int32_t size32 = size;
    std::string bytes;
    const uint64_t checksum = Fnv(FNV_OFFSET, data, static_cast<size_t>(size));
    // The header is 4 + 4 + 8 + 4 + 8 = 28 bytes, appended field by field in the order ReadCache
    // reads them, so no struct padding reaches the file. Values are in the machine's byte order.
    bytes.reserve(sizeof CACHE_MAGIC + sizeof CACHE_VERSION + sizeof key + sizeof size32 + sizeof checksum +
                  static_cast<size_t>(size));
    bytes.append(reinterpret_cast<const char*>(&CACHE_MAGIC), sizeof CACHE_MAGIC);
    bytes.append(reinterpret_cast<const char*>(&CACHE_VERSION), sizeof CACHE_VERSION);
    bytes.append(reinterpret_cast<const char*>(&key), sizeof key);
    bytes.append(reinterpret_cast<const char*>(&size32), sizeof size32);
    bytes.append(reinterpret_cast<const char*>(&checksum), sizeof checksum);
    bytes.append(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
    std::string error;
    if (!WriteFileAtomically(file, bytes, error))
        Log::Warning("NavMesh: could not write the cache file (%s)", error.c_str());
}

// Recast's grid for the settings over the input's bounds; false (logged) when there is
// nothing to bake or the level is too large for one piece.
bool MakeConfig(const NavBakeSettings& s, const BakeInput& in, rcConfig& cfg)
{
    cfg = rcConfig{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Each rounding errs on the side of the agent's clearance: height and radius go up, climb goes
    // down. A radius of 0.5 over cells of 0.3 is 1.67 and becomes 2; a climb of 0.5 over 0.2 is
    // 2.5 and becomes 2.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLength / cfg.cs);
    cfg.maxSimplificationError = s.edgeMaxError;
    // The settings give a side length and Recast wants an area in cells, hence the squares: 8
    // becomes 64 and 20 becomes 400.
    cfg.minRegionArea = static_cast<int>(s.regionMinSize * s.regionMinSize);
    cfg.mergeRegionArea = static_cast<int>(s.regionMergeSize * s.regionMergeSize);
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    // Recast takes 0 as no extra height sampling, and values below 0.9 are turned into that. The
    // default of 6 cells of 0.3 m samples about every 1.8 m.
    cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0.0f : cfg.cs * s.detailSampleDistance;
    cfg.detailSampleMaxError = cfg.ch * s.detailSampleMaxError;
    rcCalcBounds(in.verts.data(), in.VertCount(), cfg.bmin, cfg.bmax);
    // Sized in floats first: a huge or broken collider would overflow the cell counts.
    const float cellsX = (cfg.bmax[0] - cfg.bmin[0]) / cfg.cs, cellsZ = (cfg.bmax[2] - cfg.bmin[2]) / cfg.cs;
    const float height = cfg.bmax[1] - cfg.bmin[1];
    // Negated so that NaN bounds fail as well. With the default cell of 0.3 m, 8192 cells span
    // about 2458 m.
    if (!(cellsX <= 8192.0f && cellsZ <= 8192.0f && height <= 10000.0f)) {
        Log::Error("NavMesh: the level is %g x %g cells at %g m (%g m high); too large to bake in one piece", cellsX,
                   cellsZ, cfg.cs, height);
        return false;
    }
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    if (cfg.width < 1 || cfg.height < 1) {
        Log::Debug("NavMesh: the walkable geometry covers no area; no navigation mesh");
        return false;
    }
    return true;
}

bool Rasterise(rcContext& ctx, const rcConfig& cfg, const BakeInput& in, RecastBuild& b)
{
    // Each result is stored in `b` before the next call runs, so a failure at a later step still
    // leaves it to the destructor. The following stages keep this pattern.
    return (b.solid = rcAllocHeightfield()) &&
           rcCreateHeightfield(&ctx, *b.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch) &&
           rcRasterizeTriangles(&ctx, in.verts.data(), in.VertCount(), in.tris.data(), in.areas.data(), in.TriCount(),
                                *b.solid, cfg.walkableClimb);
}

// Drops the spans an agent cannot stand on, compacts the rest, paints the area boxes and
// shrinks the walkable area by the agent's radius.
bool FilterWalkable(rcContext& ctx, const rcConfig& cfg, const BakeInput& in, RecastBuild& b)
{
    // The order matters: this filter makes low steps within the climb height walkable, and the
    // next two take away ledges and spans with too little headroom. Run later, it could bring back
    // spans they had removed.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *b.solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *b.solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *b.solid);
    if (!(b.chf = rcAllocCompactHeightfield()) ||
        !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *b.solid, *b.chf))
        return false;
    for (const AreaBox& box : in.boxes) {
        // The box grows one cell down and two up, because voxels round the surface and a flat
        // collider has no height of its own. A plane at y = 0 with cells of 0.2 paints from -0.2
        // to 0.4.
        const float lo[3] = {box.min.x, box.min.y - cfg.ch, box.min.z};
        const float hi[3] = {box.max.x, box.max.y + 2.0f * cfg.ch, box.max.z};
        // Recast repaints only spans that are still walkable. Where boxes overlap the later one
        // wins, but a not-walkable box cannot be undone by one after it.
        rcMarkBoxArea(&ctx, lo, hi, box.id, *b.chf);
    }
    // Comes after the boxes so that the agent's radius is also kept clear of surfaces they marked
    // as not walkable.
    return rcErodeWalkableArea(&ctx, cfg.walkableRadius, *b.chf);
}

bool BuildRegions(rcContext& ctx, const rcConfig& cfg, RecastBuild& b)
{
    // The regions are grown from the distance field, so it has to be built first. The border is 0
    // because the level is one tile with no neighbours.
    return rcBuildDistanceField(&ctx, *b.chf) &&
           rcBuildRegions(&ctx, *b.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea);
}

bool BuildContours(rcContext& ctx, const rcConfig& cfg, RecastBuild& b)
{
    return (b.cset = rcAllocContourSet()) &&
           rcBuildContours(&ctx, *b.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *b.cset);
}

bool BuildPolyMesh(rcContext& ctx, const rcConfig& cfg, RecastBuild& b)
{
    return (b.pmesh = rcAllocPolyMesh()) && rcBuildPolyMesh(&ctx, *b.cset, cfg.maxVertsPerPoly, *b.pmesh);
}

bool BuildDetailMesh(rcContext& ctx, const rcConfig& cfg, RecastBuild& b)
{
    // Heights are sampled from the compact heightfield, so `chf` has to live until this last
    // stage.
    return (b.dmesh = rcAllocPolyMeshDetail()) &&
           rcBuildPolyMeshDetail(&ctx, *b.pmesh, *b.chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *b.dmesh);
}

// Detour's tile data for the baked meshes; null (logged) when there is none to make.
unsigned char* CreateDetourData(const NavBakeSettings& s, const rcConfig& cfg, RecastBuild& b, int& size)
{
    if (b.pmesh->npolys == 0) {
        Log::Warning("NavMesh: no walkable surface is large enough for the agent; no navigation mesh");
        return nullptr;
    }
    // Recast polygons hold 16-bit vertex indexes, with 0xffff kept as the mark for an unused slot.
    if (b.pmesh->nverts >= 0xffff) {
        Log::Error("NavMesh: %d vertices are too many for one mesh piece", b.pmesh->nverts);
        return nullptr;
    }
    // Recast area ids are the navigation area plus one (0 is Recast's "nothing").
    for (int i = 0; i < b.pmesh->npolys; ++i) {
        // Id 4 becomes area 3 with flag 8. An id outside 1 to 16 falls back to area 0.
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
    // These three are in metres, unlike the cell counts in `cfg`.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    rcVcopy(params.bmin, b.pmesh->bmin);
    rcVcopy(params.bmax, b.pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    if (!dtCreateNavMeshData(&params, &data, &size)) {
        Log::Error("NavMesh: Detour could not build the mesh data");
        return nullptr;
    }
    return data;
}

// Runs Recast over the input; null when nothing walkable came out of it.
unsigned char* BakeTile(const NavBakeSettings& s, const BakeInput& in, int& size)
{
    // The returned block is Detour's own packed copy, so it outlives `b`, whose Recast products
    // are freed on the way out. The caller owns it.
    rcConfig cfg;
    if (!MakeConfig(s, in, cfg))
        return nullptr;
    rcContext ctx(false);
    RecastBuild b;
    if (!Rasterise(ctx, cfg, in, b) || !FilterWalkable(ctx, cfg, in, b) || !BuildRegions(ctx, cfg, b) ||
        !BuildContours(ctx, cfg, b) || !BuildPolyMesh(ctx, cfg, b) || !BuildDetailMesh(ctx, cfg, b)) {
        Log::Error("NavMesh: Recast could not bake the level (out of memory or bad geometry)");
        return nullptr;
    }
    return CreateDetourData(s, cfg, b, size);
}
}  // namespace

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
    // The query points into the mesh, so it goes first. Null pointers are fine for both calls, and
    // clearing them afterwards makes a second Free harmless.
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
    query = nullptr;
    mesh = nullptr;
}

// Does not bake at once; the work waits for the next Ready or Bake. Until then the report is
// blank.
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
    // Bake clears `dirty` even when it ends without a mesh, so a level with nothing to walk on is
    // not baked again on each query.
    if (dirty)
        Bake();
    return query != nullptr;
}

// Takes `data` over whatever the result: on success the mesh frees it along with itself, on
// failure it is freed before returning. The caller must not use or free it afterwards.
bool NavMesh::Load(unsigned char* data, int size)
{
    mesh = dtAllocNavMesh();
    if (!mesh || dtStatusFailed(mesh->init(data, size, DT_TILE_FREE_DATA))) {
        dtFree(data);  // the mesh did not take it over
        Free();
        return false;
    }
    query = dtAllocNavMeshQuery();
    // 4096 is the size of the search's node pool. A search that runs out of nodes gives a partial
    // path. On failure here Free also releases the tile data, which the mesh owns by now.
    if (!query || dtStatusFailed(query->init(mesh, 4096))) {
        Free();
        return false;
    }
    return true;
}

// Returns a reference to the member report, which the next Bake or Invalidate overwrites; copy it
// to keep it.
const NavBakeReport& NavMesh::Bake()
{
    const auto start = std::chrono::steady_clock::now();
    Free();
    dirty = false;
    report = NavBakeReport{};
    const NavBakeSettings s = NavBakeSettings::Read();

    BakeInput in{verts, tris, areas, {}};
    GatherGeometry(GetWorld(), s, in);
    report.triangles = in.TriCount();
    if (report.triangles == 0) {
        Log::Debug("NavMesh: the loaded scenes have no static walkable geometry; no navigation mesh");
        return report;
    }
    MarkSteepTriangles(s, in);
    report.key = CacheKey(s, in);
    char name[32];
    // The key is the file name, as 16 hex digits, so each combination of settings and geometry has
    // its own file and going back to an earlier level finds its mesh again.
    std::snprintf(name, sizeof name, "/%016llx.navmesh", static_cast<unsigned long long>(report.key));
    const std::string folder = CacheFolder();
    const std::string file = folder + name;

    int size = 0;
    if (unsigned char* cached = ReadCache(file, report.key, size)) {
        if (Load(cached, size))
            report.fromCache = true;
        else
            Log::Warning("NavMesh: cached mesh %s is damaged; baking again", file.c_str());
    }
    if (!report.fromCache) {
        // Also reached when a cache file passed its checksum but Detour refused it; the new bake
        // then writes to the same file name.
        if (unsigned char* data = BakeTile(s, in, size)) {
            // Written before Detour takes the buffer over.
            WriteCache(folder, file, report.key, data, size);
            if (!Load(data, size))
                Log::Error("NavMesh: Detour rejected the baked mesh");
        }
    }

    report.baked = mesh != nullptr;
    if (mesh) {
        // The const cast selects Detour's public getTile, as the non-const overload is private.
        // Index 0 is enough because the mesh is initialised from a single tile.
        const dtMeshTile* tile = static_cast<const dtNavMesh&>(*mesh).getTile(0);
        report.polygons = tile && tile->header ? tile->header->polyCount : 0;
    }
    report.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return report;
}

bool NavMesh::SamplePosition(Vector3 point, NavMeshHit& hit, float maxDistance, int areaMask)
{
    hit = NavMeshHit{};
    // An infinite distance is accepted and capped below; NaN and negative ones are refused.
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
    // Detour searches a box, whose corners lie further off than d. With d = 1, a find 0.9 away on
    // both x and z is inside the box but 1.27 away, and is refused.
    if (distance > d)
        return false;
    unsigned char area = 0;
    nav.mesh->getPolyArea(ref, &area);
    hit.position = found;
    hit.distance = distance;
    // The same bit the area masks use, so it can be compared with them or passed back as one.
    hit.mask = 1 << area;
    hit.hit = true;
    return true;
}

// Works through the one shared query and the NavMesh's own buffers, so two calls must not run at
// once. The corners are copied into `path` before returning.
bool NavMesh::CalculatePath(Vector3 from, Vector3 to, int areaMask, NavMeshPath& path)
{
    // Cleared before the checks, so a failed call leaves no corners of an earlier path.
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
    // The goal is looked for close by first, then in the wide box. One found only there counts as
    // partial: a goal 10 m off the edge gives a path to the nearest mesh. The start has no such
    // second try.
    if (dtStatusFailed(q.findNearestPoly(&to.x, END_EXTENTS, &filter, &endRef, end)) || !endRef) {
        if (dtStatusFailed(q.findNearestPoly(&to.x, FAR_EXTENTS, &filter, &endRef, end)) || !endRef)
            return false;
        partial = true;
    }
    int count = 0;
    const dtStatus status = q.findPath(startRef, endRef, start, end, &filter, nav.polys.data(), &count, MAX_POLYS);
    if (dtStatusFailed(status) || count == 0)
        return false;
    // The second test also catches a route cut short by the MAX_POLYS buffer, whose last polygon
    // is not the goal's.
    if (dtStatusDetail(status, DT_PARTIAL_RESULT) || nav.polys[count - 1] != endRef) {
        partial = true;
        // The walk ends on the last polygon reached: aim at its point nearest the goal.
        float clamped[3];
        if (dtStatusSucceed(q.closestPointOnPoly(nav.polys[count - 1], end, clamped, nullptr)))
            std::memcpy(end, clamped, sizeof end);
    }
    int corners = 0;
    // Pulls the polygon corridor tight into corner points, from `start` to the possibly moved
    // `end`. Three floats are written per corner.
    if (dtStatusFailed(q.findStraightPath(start, end, nav.polys.data(), count, nav.straight.data(), nullptr, nullptr,
                                          &corners, MAX_CORNERS)) ||
        corners == 0)
        return false;
    for (int i = 0; i < corners; ++i)
        path.corners.push_back({nav.straight[3 * i], nav.straight[3 * i + 1], nav.straight[3 * i + 2]});
    path.status = partial ? NavMeshPathStatus::Partial : NavMeshPathStatus::Complete;
    return true;
}
