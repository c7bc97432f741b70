/*
 * Builds small worlds of box colliders, bakes a navigation mesh from them and checks the paths and
 * nearest points it gives. Most tests place geometry with Floor and AddBox, call Bake, and then
 * use the static NavMesh queries, which answer from the mesh baked last; geometry must therefore
 * be in place before the bake. Two tests load a scene instead and rely on the bake that comes with
 * loading. Baked meshes are cached on disk under the persistent data folder, so the fixture gives
 * each test an empty one and deletes it afterwards.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>

#include "engine/core/Assets.h"
#include "engine/nav/NavMesh.h"
#include "physics/PhysicsFixtures.h"
#include "support/TempDir.h"

namespace
{
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Adds the navigation types and a private cache folder to the physics fixture. A mesh cached by an
// earlier test would make a first bake report fromCache.
class NavMeshTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        RegisterNavTypes();
        savedData = Paths::PersistentDataPath();
        // The process ID keeps test processes that run at the same time out of each other's cache.
        Paths::SetPersistentDataPath(testing::TempDir() + "streetpaint-nav-" + std::to_string(getpid()));
    }
    void TearDown() override
    {
        // The folder must go before the path is restored. In the other order this would delete the
        // saved data folder.
        std::filesystem::remove_all(Paths::PersistentDataPath());
        Paths::SetPersistentDataPath(savedData);
    }

    // A 10 x 10 m floor with its top at y = 0, centred at `middle`.
    BoxCollider& Floor(Vector3 middle, float size = 10.0f)
    {
        // The box is 1 m thick, so its centre lies half a metre below the surface.
        return AddBox(world, "Floor", middle + Vector3{0, -0.5f, 0}, {size, 1, size});
    }
    // Returns a reference, so a test that compares two bakes stores copies of the reports.
    const NavBakeReport& Bake() { return NavMesh::Get().Bake(); }

    std::string savedData;
};

// The corner polyline, raised to chest height, crosses no collider of `mask`.
void ExpectClearOf(const std::vector<Vector3>& corners, int mask)
{
    // Written as i + 1 < size() because size() - 1 would wrap round on an empty list. With fewer
    // than two corners there is no leg to check.
    for (size_t i = 0; i + 1 < corners.size(); ++i) {
        const Vector3 a = corners[i] + Vector3{0, 1, 0}, b = corners[i + 1] + Vector3{0, 1, 0};
        // The leg's length limits the ray, so a collider beyond the next corner does not count.
        EXPECT_FALSE(Physics::Raycast(a, b - a, Vector3::Distance(a, b), mask)) << "leg " << i;
    }
}

TEST_F(NavMeshTest, PathGoesAroundAnObstacleFromStartToEnd)
{
    Floor({0, 0, 0}, 20.0f);
    // The wall covers x from -1 to 1 and z from -6 to 6 on a floor reaching 10 m each way. It
    // blocks the direct line at z = 0 and leaves about 4 m free at either end. Layer 9 lets the
    // rays below test the wall without the floor.
    AddBox(world, "Wall", {0, 1.5f, 0}, {2, 3, 12}, 9);
    const NavBakeReport& report = Bake();
    ASSERT_TRUE(report.baked);
    EXPECT_GT(report.polygons, 0);
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({-6, 0, 0}, {6, 0, 0}, NavMesh::ALL_AREAS, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::Complete);
    ASSERT_GE(path.corners.size(), 3u) << "a straight line would cut through the wall";
    EXPECT_NEAR(Vector3::Distance(path.corners.front(), {-6, 0, 0}), 0.0f, 0.3f);
    EXPECT_NEAR(Vector3::Distance(path.corners.back(), {6, 0, 0}), 0.0f, 0.3f);
    // The wall's half sizes of 1 and 6 are widened by 0.4, a little less than the agent's radius
    // of about half a metre, which leaves room for the mesh's coarseness.
    for (const Vector3& c : path.corners)
        EXPECT_FALSE(std::fabs(c.x) < 1.4f && std::fabs(c.z) < 6.4f) << "corner inside the wall's margin";
    ExpectClearOf(path.corners, 1 << 9);

    // The holder is reused: a second plan replaces the corners in place.
    const Vector3* storage = path.corners.data();
    // The new goal is on the same side of the wall, so the path is a straight line of two corners.
    // They fit in the room the longer path took, so the buffer must not move.
    ASSERT_TRUE(NavMesh::CalculatePath({-6, 0, 0}, {-6, 0, 4}, NavMesh::ALL_AREAS, path));
    EXPECT_EQ(path.corners.size(), 2u);
    EXPECT_EQ(path.corners.data(), storage);
}

TEST_F(NavMeshTest, IslandsAndDestinationsOffTheMeshGivePartialOrEmptyPaths)
{
    // The floors cover x from -15 to -5 and from 5 to 15, which leaves a 10 m gap.
    Floor({-10, 0, 0});
    Floor({10, 0, 0});
    ASSERT_TRUE(Bake().baked);
    struct Case
    {
        const char* what;
        Vector3 from, to;
        NavMeshPathStatus status;
        float endX, endZ;  // where the last corner lies (partial and complete paths)
    };
    // The walkable part of each floor ends about the agent's radius inside its edge.
    const Case cases[] = {
        {"same island", {-12, 0, -2}, {-8, 0, 2}, NavMeshPathStatus::Complete, -8, 2},
        {"other island", {-10, 0, 0}, {10, 0, 0}, NavMeshPathStatus::Partial, -5.5f, 0},
        {"destination 7 m off the edge", {-10, 0, 0}, {-10, 0, 12}, NavMeshPathStatus::Partial, -10, 4.5f},
        {"destination high above the floor", {-10, 0, 0}, {-10, 10, 0}, NavMeshPathStatus::Partial, -10, 0},
        {"destination far away", {-10, 0, 0}, {-10, 0, 60}, NavMeshPathStatus::Invalid, 0, 0},
        {"start off the mesh", {-10, 20, 0}, {-10, 0, 2}, NavMeshPathStatus::Invalid, 0, 0},
        {"start in the gap", {0, 0, 0}, {-10, 0, 0}, NavMeshPathStatus::Invalid, 0, 0},
        {"NaN destination", {-10, 0, 0}, {NaN, 0, 0}, NavMeshPathStatus::Invalid, 0, 0},
        {"infinite start", {INFINITY, 0, 0}, {-10, 0, 0}, NavMeshPathStatus::Invalid, 0, 0},
    };
    NavMeshPath path;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        path.corners.assign(3, Vector3::One());  // stale corners must go
        // True covers partial paths as well, so callers that need to arrive must look at the
        // status.
        const bool found = NavMesh::CalculatePath(c.from, c.to, NavMesh::ALL_AREAS, path);
        EXPECT_EQ(path.status, c.status);
        EXPECT_EQ(found, c.status != NavMeshPathStatus::Invalid);
        if (c.status == NavMeshPathStatus::Invalid) {
            EXPECT_TRUE(path.corners.empty());
            // The end columns mean nothing for an invalid row, and there is no last corner to
            // read.
            continue;
        }
        ASSERT_FALSE(path.corners.empty());
        EXPECT_NEAR(path.corners.back().x, c.endX, 0.6f);
        EXPECT_NEAR(path.corners.back().z, c.endZ, 0.6f);
    }
}

TEST_F(NavMeshTest, NearestPointIsFoundOnlyWithinTheSearchDistance)
{
    Floor({0, 0, 0});
    ASSERT_TRUE(Bake().baked);
    NavMeshHit hit;
    // The mesh ends about half a metre inside the floor's edge at z = 5; the point lies beyond.
    ASSERT_TRUE(NavMesh::SamplePosition({0, 0, 8}, hit, 20.0f, 1));
    EXPECT_NEAR(hit.position.z, 4.4f, 0.5f);
    EXPECT_NEAR(hit.position.y, 0.0f, 0.25f);
    EXPECT_NEAR(hit.distance, Vector3::Distance(hit.position, {0, 0, 8}), 1e-4f);
    // The hit names its area as a bit: area 0 is 1 << 0, which is 1.
    EXPECT_EQ(hit.mask, 1);
    // The measured distance is used as the limit for the next searches: 5 cm less must miss and 5
    // cm more must hit.
    const float edge = hit.distance;
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 8}, hit, edge - 0.05f, 1));
    // The same `hit` held a result a moment ago, so a failed search has to overwrite it.
    EXPECT_FALSE(hit.hit);
    EXPECT_FALSE(hit.position.IsFinite()) << "nothing found: the position is infinite";
    EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 8}, hit, edge + 0.05f, 1));
    ASSERT_TRUE(NavMesh::SamplePosition({1, 3, 1}, hit, 5.0f, NavMesh::ALL_AREAS));
    EXPECT_NEAR(hit.position.x, 1.0f, 0.01f);
    EXPECT_NEAR(hit.distance, 3.0f, 0.25f) << "straight below";
    // A distance that is NaN or negative finds nothing, even for a point on the floor itself.
    for (float bad : {NaN, -1.0f}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, bad, 1));
    }
    EXPECT_FALSE(NavMesh::SamplePosition({NaN, 0, 0}, hit, 5.0f, 1));
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 5.0f, 0)) << "an empty area mask finds nothing";
}

TEST_F(NavMeshTest, AreaMasksChooseWhichSurfacesCount)
{
    Floor({0, 0, 0}, 20.0f);
    // A painted strip of area 3 across the whole floor, and a no-go box (area 1).
    BoxCollider& strip = AddBox(world, "Strip", {0, 0.05f, 0}, {20, 0.1f, 2});
    AddConfigured<NavMeshArea>(strip.Owner(), [](NavMeshArea& a) { a.area = 3; });
    BoxCollider& pit = AddBox(world, "Pit", {6, 0.05f, 6}, {4, 0.1f, 4});
    AddConfigured<NavMeshArea>(pit.Owner(), [](NavMeshArea& a) { a.area = NavMesh::NOT_WALKABLE; });
    ASSERT_TRUE(Bake().baked);
    NavMeshHit hit;
    ASSERT_TRUE(NavMesh::SamplePosition({0, 0.1f, 0}, hit, 0.5f, NavMesh::ALL_AREAS));
    // The component holds an area number, 3, while masks and hits hold its bit, 8.
    EXPECT_EQ(hit.mask, 1 << 3);
    // The strip reaches 1 m to each side of z = 0, so the nearest plain ground is further away
    // than the 0.5 m searched before; hence the 3 m.
    ASSERT_TRUE(NavMesh::SamplePosition({0, 0.1f, 0}, hit, 3.0f, 1 << 0));
    EXPECT_GT(std::fabs(hit.position.z), 0.9f) << "ground only: found beside the strip";
    // The box covers 4 to 8 on both axes, so its centre is 2 m from the nearest edge and the 1 m
    // search cannot reach the ground around it.
    EXPECT_FALSE(NavMesh::SamplePosition({6, 0.1f, 6}, hit, 1.0f, NavMesh::ALL_AREAS)) << "not walkable";
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({0, 0, -5}, {0, 0, 5}, NavMesh::ALL_AREAS, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::Complete);
    // The same trip as above, which was complete with every area allowed. Without the strip's bit
    // it ends on the near side, before z = -1.
    ASSERT_TRUE(NavMesh::CalculatePath({0, 0, -5}, {0, 0, 5}, 1 << 0, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::Partial) << "the strip cuts ground-only walkers off";
    EXPECT_LT(path.corners.back().z, -0.9f);
}

TEST_F(NavMeshTest, BakedMeshIsCachedByContentAndRebuiltWhenDamaged)
{
    Floor({0, 0, 0});
    AddBox(world, "Crate", {2, 0.5f, 2}, {1, 1, 1});
    // Copied, because further bakes follow and this report is compared with them.
    const NavBakeReport cold = Bake();
    ASSERT_TRUE(cold.baked);
    EXPECT_FALSE(cold.fromCache);
    NavMeshPath coldPath;
    // The crate stands on the straight line between these points, so the corners depend on the
    // obstacle and comparing them later says something about the mesh.
    ASSERT_TRUE(NavMesh::CalculatePath({-3, 0, -3}, {4, 0, 4}, NavMesh::ALL_AREAS, coldPath));

    const NavBakeReport warm = Bake();
    EXPECT_TRUE(warm.fromCache);
    EXPECT_EQ(warm.key, cold.key);
    EXPECT_EQ(warm.polygons, cold.polygons);
    NavMeshPath warmPath;
    ASSERT_TRUE(NavMesh::CalculatePath({-3, 0, -3}, {4, 0, 4}, NavMesh::ALL_AREAS, warmPath));
    EXPECT_EQ(warmPath.corners, coldPath.corners);

    char name[32];
    // The cache file is named after the key, written as 16 hexadecimal digits with leading zeros.
    std::snprintf(name, sizeof name, "/%016llx.navmesh", static_cast<unsigned long long>(cold.key));
    const std::string file = NavMesh::CacheFolder() + name;
    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(f.good()) << file;
        f.seekp(20);
        f.write("garbage!", 8);
    }
    std::ofstream(file, std::ios::binary | std::ios::app) << "";
    {
        std::ofstream truncated(file, std::ios::binary | std::ios::trunc);
        truncated.write("SPNV", 4);
    }
    LogCapture log;
    // The geometry is unchanged, so the key leads to the same file. Its content is rejected and
    // the mesh is built again from the colliders.
    const NavBakeReport rebuilt = Bake();
    EXPECT_TRUE(rebuilt.baked);
    EXPECT_FALSE(rebuilt.fromCache);
    EXPECT_TRUE(log.Mentions("baking again")) << log.Dump();
    EXPECT_TRUE(Bake().fromCache) << "the rebuilt mesh was written back";

    world.FindObject("Crate")->SetPosition({-2, 0.5f, -2});
    // Brings the colliders to the crate's new place before the bake reads them, since no step runs
    // in between.
    Physics::SyncTransforms();
    EXPECT_NE(Bake().key, cold.key) << "moved geometry is new content";
}

TEST_F(NavMeshTest, SceneLoadBakesAndUnloadForgetsTheMesh)
{
    const char* level = R"({"objects":[
        {"name":"Ground","position":[0,-0.5,0],"components":[{"type":"BoxCollider","size":[12,1,12]}]},
        {"name":"Ball","position":[0,5,0],"components":[{"type":"Rigidbody"},{"type":"SphereCollider","radius":3}]}
    ]})";
    // Asking for the system before the load brings it into being, so that it is there when the
    // scene arrives.
    NavMesh& nav = world.System<NavMesh>();
    ASSERT_TRUE(world.LoadSceneFromText("Yard", level).loaded);
    EXPECT_TRUE(nav.LastBake().baked) << "baked as the scene loaded";
    // A box has six faces of two triangles each. The ball has a Rigidbody, so its sphere adds
    // none.
    EXPECT_EQ(nav.LastBake().triangles, 12) << "only the static ground: bodies are not level geometry";
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 0}, hit, 1.0f, NavMesh::ALL_AREAS));
    LogCapture log;
    // Loading an empty scene also unloads the yard. Its mesh must not go on answering queries, so
    // the point found above is now missed.
    ASSERT_TRUE(world.LoadSceneFromText("Void", R"({"objects":[]})").loaded);
    EXPECT_FALSE(nav.LastBake().baked);
    EXPECT_TRUE(log.Mentions("no static walkable geometry"));
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 1.0f, NavMesh::ALL_AREAS));
    NavMeshPath path;
    EXPECT_FALSE(NavMesh::CalculatePath({0, 0, 0}, {1, 0, 1}, NavMesh::ALL_AREAS, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::Invalid);
}

TEST_F(NavMeshTest, BakeSettingsAreReadFromThePhysicsFileAtEachBake)
{
    const std::string savedAssets = Assets::Root();
    TempDir dir;
    // The settings file is looked up under the asset root, so the test can supply its own.
    Assets::SetRoot(dir.path);
    Floor({0, 0, 0});
    NavMeshHit hit;

    // walkableLayers is a bit mask: 2 is layer 1 alone, while the floor is on layer 0, whose bit
    // is 1. The text given as a radius is a separate error and is logged.
    dir.Write("physics.json", R"({"navigation": {"walkableLayers": 2, "agentRadius": "wide"}})");
    LogCapture log;
    EXPECT_FALSE(Bake().baked) << "the floor's layer 0 is not among the walkable layers";
    EXPECT_TRUE(log.Mentions("navigation \"agentRadius\" must be a number")) << log.Dump();

    // With nothing set, the defaults apply, among them the radius of about half a metre.
    dir.Write("physics.json", R"({"navigation": {}})");
    const NavBakeReport narrow = Bake();
    ASSERT_TRUE(narrow.baked);
    // The floor ends at x = 5 and the mesh near 4.5, so the point is about 0.3 m away. With a
    // radius of 2 the mesh ends near 3, which is 1.8 m away and beyond the 1 m search.
    EXPECT_TRUE(NavMesh::SamplePosition({4.8f, 0, 0}, hit, 1.0f, NavMesh::ALL_AREAS))
        << "about half a metre from the edge";

    dir.Write("physics.json", R"({"navigation": {"agentRadius": 2.0}})");
    const NavBakeReport wide = Bake();
    ASSERT_TRUE(wide.baked);
    EXPECT_NE(wide.key, narrow.key) << "settings are part of the cache key";
    EXPECT_FALSE(NavMesh::SamplePosition({4.8f, 0, 0}, hit, 1.0f, NavMesh::ALL_AREAS)) << "a wider agent keeps 2 m off";
    Assets::SetRoot(savedAssets);
}
}  // namespace

namespace
{
TEST_F(NavMeshTest, DemoLevelFromDataSettlesAndCanBeWalked)
{
    // As above, the system has to exist before the scene loads; no test code calls Bake here.
    world.System<NavMesh>();
    ASSERT_TRUE(world.LoadScene("PhysicsDemo").loaded);
    EXPECT_EQ(Physics::NameToLayer("Player"), 11);
    EXPECT_EQ(Physics::LayerToName(2), "Ignore Raycast");
    // Three seconds at 50 steps a second, for the crate to land and the shade to stop swinging.
    world.Step(150);
    EXPECT_NEAR(world.FindObject("Crate")->Position().y, 0.5f, 0.05f) << "landed on the ground";
    GameObject* shade = world.FindObject("Lamp/Shade");
    ASSERT_NE(shade, nullptr);
    EXPECT_TRUE(shade->GetComponent<Joint>()->IsConnected());
    EXPECT_NEAR(shade->Position().y, 4.5f, 0.1f) << "hangs from the lamp";
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({10, 5, 10}, {0, -1, 0}, 10.0f, hit));
    EXPECT_EQ(hit.collider->material, PhysicsMaterial::Find("Wood"));
    EXPECT_NEAR(hit.point.y, 0.75f, 0.01f) << "half way up the ramp";
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::ALL_AREAS, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::Complete);
    EXPECT_GE(path.corners.size(), 3u) << "around the wall";
}
}  // namespace
