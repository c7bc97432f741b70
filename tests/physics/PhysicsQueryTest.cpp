/*
 * Checks ray casts and sphere overlaps against small scenes whose distances can be worked out by
 * hand. Most tests place colliders and query them at once, without a step, because a collider is
 * in the query world as soon as AddConfigured switches its object back on. Later changes of
 * placement need a sync or a step first. The remaining tests cover what feeds those queries: mesh
 * data, materials read from a scene, removal of physics components and objects at non-finite
 * positions.
 */
#include <cmath>
#include <limits>

#include "PhysicsFixtures.h"

namespace
{
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

TEST_F(PhysicsTest, ClosestRayReportsPointNormalDistanceAndCollider)
{
    // The wall is 1 m thick around z = 10, so its near face is at 9.5. With a direction of length
    // 2, a cast that skipped normalising would report 4.75 instead. The 9.4 m ray further down
    // ends 0.1 m before the face.
    BoxCollider& wall = AddBox(world, "Wall", {0, 0, 10}, {4, 4, 1});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 2}, 50.0f, hit));  // direction need not be unit
    EXPECT_EQ(hit.collider, &wall);
    EXPECT_EQ(hit.Object(), &wall.Owner());
    EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);
    EXPECT_EQ(hit.point, Vector3(0, 0, 9.5f));
    EXPECT_EQ(hit.normal, Vector3(0, 0, -1));
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 9.4f, hit)) << "short of the wall";
}

TEST_F(PhysicsTest, ShapesAreHitOnTheirSurfaceWhateverTheirPlacement)
{
    struct Case
    {
        const char* what;
        Vector3 origin, direction;
        float distance;
        Vector3 normal;
    };
    // A sphere of radius 1 at (0,0,10); a y-capsule r 0.5 h 3 at (5,0,10), rotated 90° about z
    // (lying along x); a box 2x2x2 at (-5,0,10) turned 45° about y; a scaled sphere at (0,10,10).
    AddSphere(world, "Ball", {0, 0, 10}, 1.0f);
    // Rotation is set before the collider is added, so the capsule is built in its final pose. The
    // same holds for the scale of Big below.
    GameObject& pipe = PlaceObject(world, "Pipe", {5, 0, 10});
    pipe.SetRotation(Quaternion::Euler(0, 0, 90));
    AddConfigured<CapsuleCollider>(pipe, [](CapsuleCollider& c) {
        c.radius = 0.5f;
        c.height = 3.0f;
    });
    BoxCollider& turned = AddBox(world, "Turned", {-5, 0, 10}, {2, 2, 2});
    turned.Owner().SetRotation(Quaternion::Euler(0, 45, 0));
    // The box was switched on unrotated and turned afterwards. No step runs in this test, so
    // without this call the queries would still see the old pose.
    Physics::SyncTransforms();
    GameObject& big = PlaceObject(world, "Big", {0, 10, 10});
    big.SetLocalScale({3, 1, 1});
    AddConfigured<SphereCollider>(big, [](SphereCollider& s) { s.radius = 1.0f; });
    // The capsule reaches 1.5 m either way from x = 5, so a ray from x = 20 meets its cap at 6.5,
    // after 13.5 m. The turned box has its nearest edge at z = 10 - sqrt(2) for x = -5; 0.3 m to
    // the side its 45° face lies 0.3 m further back. The sphere scaled by 3, 1, 1 gets radius 3 in
    // every direction, hence 10 - 3 = 7.
    const Case cases[] = {
        {"sphere front", {0, 0, 0}, {0, 0, 1}, 9.0f, {0, 0, -1}},
        {"sphere from above", {0, 5, 10}, {0, -1, 0}, 4.0f, {0, 1, 0}},
        {"capsule side", {5.5f, 0, 0}, {0, 0, 1}, 9.5f, {0, 0, -1}},
        {"capsule cap", {20, 0, 10}, {-1, 0, 0}, 13.5f, {1, 0, 0}},
        {"turned box face", {-5.3f, 0, 0}, {0, 0, 1}, 10.3f - std::sqrt(2.0f), {-0.7071f, 0, -0.7071f}},
        {"scaled sphere (largest axis)", {0, 10, 0}, {0, 0, 1}, 7.0f, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(c.origin, c.direction, 100.0f, hit));
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        // For unit vectors a dot product within 0.001 of 1 means the normals differ by less than
        // about 2.6 degrees.
        EXPECT_NEAR(Vector3::Dot(hit.normal, c.normal), 1.0f, 1e-3f);
    }
}

TEST_F(PhysicsTest, RayStartingInsideAColliderSeesOnlyWhatLiesBeyond)
{
    // The crate encloses the ray's origin. It must neither be reported at distance zero nor by its
    // far side as the ray leaves it, so both the closest hit and the full list name the wall
    // alone.
    AddBox(world, "Crate", {0, 0, 0}, {2, 2, 2});
    BoxCollider& wall = AddBox(world, "Wall", {0, 0, 10}, {4, 4, 1});
    AddSphere(world, "Ball", {20, 0, 0}, 2.0f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 50.0f, hit));
    EXPECT_EQ(hit.collider, &wall);
    EXPECT_FALSE(Physics::Raycast({20, 0, 0}, {1, 0, 0}, 50.0f, hit)) << "from the sphere's centre outwards";
    std::vector<RaycastHit> all;
    EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 50.0f, all), 1);
}

TEST_F(PhysicsTest, RayThatMissesOrIsMalformedGivesNoHitAndClearsTheRecord)
{
    AddBox(world, "Wall", {0, 0, 10}, {4, 4, 1});
    struct Case
    {
        const char* what;
        Vector3 origin, direction;
        float distance;
    };
    const Case cases[] = {
        {"beside", {10, 0, 0}, {0, 0, 1}, 50.0f},
        {"away", {0, 0, 0}, {0, 0, -1}, 50.0f},
        {"zero direction", {0, 0, 0}, {0, 0, 0}, 50.0f},
        {"NaN origin", {NaN, 0, 0}, {0, 0, 1}, 50.0f},
        {"infinite origin", {0, INF, 0}, {0, 0, 1}, 50.0f},
        {"NaN direction", {0, 0, 0}, {0, NaN, 1}, 50.0f},
        {"infinite direction", {0, 0, 0}, {0, 0, INF}, 50.0f},
        {"NaN distance", {0, 0, 0}, {0, 0, 1}, NaN},
        {"negative distance", {0, 0, 0}, {0, 0, 1}, -5.0f},
        {"zero distance", {0, 0, 0}, {0, 0, 1}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaycastHit hit;
        // The pointer is a marker that is only compared, never followed. A failed cast has to
        // reset it to null, just as RaycastAll has to empty the three entries it is handed.
        hit.collider = reinterpret_cast<Collider*>(&world);  // stale data must not survive
        EXPECT_FALSE(Physics::Raycast(c.origin, c.direction, c.distance, hit));
        EXPECT_EQ(hit.collider, nullptr);
        std::vector<RaycastHit> all(3);
        EXPECT_EQ(Physics::RaycastAll(c.origin, c.direction, c.distance, all), 0);
        EXPECT_TRUE(all.empty());
    }
    RaycastHit hit;
    // Infinity is accepted as a ray length but refused as a sphere radius below. NaN is refused in
    // both.
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, INF, hit)) << "infinite length means no limit";
    std::vector<Collider*> found;
    EXPECT_EQ(Physics::OverlapSphere({NaN, 0, 10}, 5.0f, found), 0);
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 10}, INF, found), 0);
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 10}, -1.0f, found), 0);
    // Radius zero is still valid and tests a single point, here the wall's centre, whereas a
    // negative radius finds nothing.
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 10}, 0.0f, found), 1) << "a point inside touches";
}

TEST_F(PhysicsTest, LayerMaskAndTheIgnoreRaycastLayerDecideWhatRaysSee)
{
    // The three boxes stand in line, so the nearest one the mask admits is the one reported. Each
    // mask bit stands for one layer: clearing bit 11 hides the first box, and a mask of 0 admits
    // nothing.
    BoxCollider& near = AddBox(world, "Near", {0, 0, 5}, {2, 2, 1}, 11);
    BoxCollider& ignored = AddBox(world, "Ignored", {0, 0, 8}, {2, 2, 1}, Physics::IGNORE_RAYCAST_LAYER);
    BoxCollider& far = AddBox(world, "Far", {0, 0, 12}, {2, 2, 1}, 0);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 50.0f, hit));
    EXPECT_EQ(hit.collider, &near);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 50.0f, hit, Physics::DEFAULT_RAYCAST_LAYERS & ~(1 << 11)));
    EXPECT_EQ(hit.collider, &far) << "layer 11 masked out, layer 2 left out by the default selection";
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 50.0f, hit, 1 << Physics::IGNORE_RAYCAST_LAYER));
    EXPECT_EQ(hit.collider, &ignored) << "named explicitly, layer 2 is seen";
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 50.0f, hit, 0));
    std::vector<Collider*> found;
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 8}, 10.0f, found), 3) << "overlaps default to every layer";
}

TEST_F(PhysicsTest, TriggerVolumesAreHitOrIgnoredByMode)
{
    BoxCollider& volume = AddBox(world, "Volume", {0, 0, 5}, {2, 2, 2}, 0, true);
    BoxCollider& wall = AddBox(world, "Wall", {0, 0, 10}, {2, 2, 1});
    struct Case
    {
        bool globalHits;
        QueryTriggers mode;
        Collider* expected;
    };
    // The global switch counts only under UseGlobal. Collide and Ignore override it, which is why
    // each is paired with the opposite global value.
    const Case cases[] = {
        {true, QueryTriggers::UseGlobal, &volume},
        {false, QueryTriggers::UseGlobal, &wall},
        {false, QueryTriggers::Collide, &volume},
        {true, QueryTriggers::Ignore, &wall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "global " << c.globalHits << " mode " << int(c.mode));
        Physics::SetQueriesHitTriggers(c.globalHits);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 50.0f, hit, Physics::DEFAULT_RAYCAST_LAYERS, c.mode));
        EXPECT_EQ(hit.collider, c.expected);
        std::vector<Collider*> found;
        // The volume ends at z = 6 and the wall starts at 9.5, so they are 1.5 and 2.0 m from the
        // centre and both within 2.2. The wall is found in every mode, and the volume makes it two
        // when triggers count.
        Physics::OverlapSphere({0, 0, 7.5f}, 2.2f, found, Physics::ALL_LAYERS, c.mode);
        EXPECT_EQ(found.size(), c.expected == &volume ? 2u : 1u);
    }
}

TEST_F(PhysicsTest, AllHitsGoThroughStackedBoxesNearestFirst)
{
    // Created far to near, so the order cannot come from creation.
    std::vector<Collider*> boxes;
    // boxes[0] is the top slab, at y = 9 with its upper face at 9.5, so a ray from y = 20 meets it
    // after 10.5 m. The others follow at 12.5, 14.5, 16.5 and 18.5, which is why a reach of 17
    // gives four hits.
    for (int i = 4; i >= 0; --i)
        boxes.push_back(&AddBox(world, "Slab", {0, 1.0f + 2.0f * i, 0}, {3, 1, 3}));
    std::vector<RaycastHit> hits;
    ASSERT_EQ(Physics::RaycastAll({0, 20, 0}, {0, -1, 0}, INF, hits), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(hits[i].collider, boxes[i]);
        EXPECT_NEAR(hits[i].distance, 20.0f - (1.5f + 2.0f * (4 - i)), 1e-4f);
        EXPECT_EQ(hits[i].normal, Vector3(0, 1, 0));
    }
    EXPECT_EQ(Physics::RaycastAll({0, 20, 0}, {0, -1, 0}, 17.0f, hits), 4) << "the lowest slab is beyond reach";
    // The list held five hits before, so filling it with five again needs no new memory. A query
    // that built a fresh vector or released the storage could change the capacity.
    const size_t capacity = hits.capacity();
    Physics::RaycastAll({0, 20, 0}, {0, -1, 0}, INF, hits);
    EXPECT_EQ(hits.capacity(), capacity) << "a warm buffer is reused";
}

TEST_F(PhysicsTest, OverlapSphereFindsEachTouchingColliderOnceTriggersIncluded)
{
    BoxCollider& box = AddBox(world, "Box", {3, 0, 0}, {2, 2, 2});         // face at x = 2
    SphereCollider& ball = AddSphere(world, "Ball", {-3.4f, 0, 0}, 1.0f);  // surface at x = -2.4
    BoxCollider& zone = AddBox(world, "Zone", {0, 0, 2.8f}, {1, 1, 1}, 0, true);
    AddBox(world, "Corner", {2.6f, 2.6f, 0}, {1, 1, 1});  // inside the sphere's bounds, but 2.97 m away
    std::vector<Collider*> found;
    // The radius leaves 0.05 m to spare for the ball at 2.4, and the zone's face is at 2.8 - 0.5 =
    // 2.3. The order of results is left open, so each collider is searched for.
    ASSERT_EQ(Physics::OverlapSphere({0, 0, 0}, 2.45f, found), 3);
    EXPECT_NE(std::find(found.begin(), found.end(), &box), found.end());
    EXPECT_NE(std::find(found.begin(), found.end(), &ball), found.end());
    EXPECT_NE(std::find(found.begin(), found.end(), &zone), found.end());
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 2.45f, found, Physics::ALL_LAYERS, QueryTriggers::Ignore), 2);
}

TEST_F(PhysicsTest, MeshColliderFromCodeIsHitFromBothSides)
{
    GameObject& floor = PlaceObject(world, "Floor", {0, 1, 0});
    MeshCollider& mesh = AddConfigured<MeshCollider>(floor, [](MeshCollider&) {});
    // The collider is already switched on and empty, so this call has to build the shape itself.
    // By the right-hand rule this winding faces down, yet the ray from above expects an upward
    // normal: the reported normal is turned against the ray and does not follow the winding.
    mesh.SetTriangles({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, {0, 1, 2, 0, 2, 3});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({1, 10, 1}, {0, -1, 0}, 20.0f, hit));
    EXPECT_EQ(hit.collider, &mesh);
    EXPECT_NEAR(hit.distance, 9.0f, 1e-4f);
    EXPECT_EQ(hit.normal, Vector3(0, 1, 0));
    ASSERT_TRUE(Physics::Raycast({1, -10, 1}, {0, 1, 0}, 20.0f, hit));
    EXPECT_EQ(hit.normal, Vector3(0, -1, 0));
    std::vector<Collider*> found;
    // The floor lies at y = 1, so the gaps are 0.5 and 0.7 m around a radius of 0.6.
    EXPECT_EQ(Physics::OverlapSphere({0, 1.5f, 0}, 0.6f, found), 1);
    EXPECT_EQ(Physics::OverlapSphere({0, 1.7f, 0}, 0.6f, found), 0);
}

TEST_F(PhysicsTest, BadMeshDataIsLoggedAndSkipped)
{
    LogCapture log;
    GameObject& o = PlaceObject(world, "Broken", {0, 0, 0});
    MeshCollider& mesh = AddConfigured<MeshCollider>(o, [](MeshCollider& m) {
        m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
        // Index 7 has no vertex and the last two indices make no full triangle, so nothing usable
        // is left. Both messages come when the object is switched on, so the log capture has to
        // exist before that.
        m.triangles = {0, 1, 7, 0, 1};
    });
    EXPECT_TRUE(log.Mentions("outside 0..2"));
    EXPECT_TRUE(log.Mentions("has no triangles"));
    EXPECT_FALSE(Physics::Raycast({0.2f, 5, 0.2f}, {0, -1, 0}, 10.0f));
    // The same collider must recover once it gets valid data. The ray at 0.2, 0.2 falls inside the
    // triangle because 0.2 + 0.2 is less than 1.
    mesh.SetTriangles({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2});
    EXPECT_TRUE(Physics::Raycast({0.2f, 5, 0.2f}, {0, -1, 0}, 10.0f));
}

TEST_F(PhysicsTest, MaterialsAreSharedByNameAndReadFromSceneData)
{
    // Both colliders in the scene refer to this name and must end up with this very object, so the
    // checks compare pointers. The explicit null must leave the third without a material.
    PhysicsMaterial* made = PhysicsMaterial::Create("TestRubber", 0.9f, 0.8f);
    EXPECT_EQ(PhysicsMaterial::Find("TestRubber"), made);
    const char* scene = R"({"objects":[
        {"name":"A","components":[{"type":"BoxCollider","material":"TestRubber","size":[1,1,1]}]},
        {"name":"B","position":[5,0,0],"components":[{"type":"SphereCollider","material":"TestRubber"}]},
        {"name":"C","position":[9,0,0],"components":[{"type":"CapsuleCollider","center":[0,1,0],"material":null}]}
    ]})";
    ASSERT_TRUE(world.LoadSceneFromText("MaterialScene", scene).loaded);
    auto* a = world.FindObject("A")->GetComponent<Collider>();
    auto* b = world.FindObject("B")->GetComponent<Collider>();
    auto* c = world.FindObject("C")->GetComponent<Collider>();
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->material, made);
    EXPECT_EQ(b->material, made);
    EXPECT_EQ(c->material, nullptr);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({9, 10, 0}, {0, -1, 0}, 20.0f, hit));
    EXPECT_NEAR(hit.distance, 8.0f, 1e-4f) << "capsule raised by its centre: top at 2 m";
}

TEST_F(PhysicsTest, RemovingPhysicsBelowAnObjectStripsCollidersBodiesAndJoints)
{
    GameObject& root = world.CreateObject("Copy");
    GameObject& hips = world.CreateObject("Hips", &root);
    GameObject& leg = world.CreateObject("Leg", &hips);
    AddConfigured<CapsuleCollider>(hips, [](CapsuleCollider&) {});
    Rigidbody& hipsBody = AddConfigured<Rigidbody>(hips, [](Rigidbody&) {});
    AddConfigured<SphereCollider>(leg, [](SphereCollider&) {});
    AddConfigured<Rigidbody>(leg, [](Rigidbody&) {});
    AddConfigured<CharacterJoint>(leg, [&](CharacterJoint& j) { j.connectedBody = &hipsBody; });
    leg.AddComponent<TriggerRecorder>();
    world.Step(2);
    std::vector<Component*> found;
    Physics::FindPhysicsBelow(root, found);
    // The five are a collider and a body on each of Hips and Leg, plus the joint on Leg. The
    // recorder is a component too but must not be counted.
    EXPECT_EQ(found.size(), 5u);
    EXPECT_EQ(Physics::RemovePhysicsBelow(root), 5);
    world.Step(2);
    EXPECT_EQ(hips.GetComponent<Collider>(), nullptr);
    EXPECT_EQ(leg.GetComponent<Joint>(), nullptr);
    EXPECT_NE(leg.GetComponent<TriggerRecorder>(), nullptr) << "other components stay";
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 20.0f));
}
}  // namespace

namespace
{
TEST_F(PhysicsTest, ObjectsPlacedAtNonFinitePositionsAreKeptOutOfHarm)
{
    LogCapture log;
    BoxCollider& box = AddBox(world, "Box", {0, 0, 5}, {1, 1, 1});
    // The box had a valid pose before this move, so there is a last good place to keep: its near
    // face stays at z = 4.5. Lost is at infinity from the start and has none.
    box.Owner().SetPosition({NaN, 0, 0});
    GameObject& lost = PlaceObject(world, "Lost", {0, INF, 0});
    AddConfigured<Rigidbody>(lost, [](Rigidbody&) {});
    AddConfigured<SphereCollider>(lost, [](SphereCollider&) {});
    AddBox(world, "Zone", {0, 0, 0}, {50, 50, 50}, 0, true);
    world.Step(5);
    RaycastHit hit;
    // Triggers are ignored here, so the large zone around the origin has no part in the answer.
    ASSERT_TRUE(
        Physics::Raycast({0, 0, 0}, {0, 0, 1}, 10.0f, hit, Physics::DEFAULT_RAYCAST_LAYERS, QueryTriggers::Ignore));
    EXPECT_EQ(hit.collider, &box) << "the box stays where it last was";
    std::vector<Collider*> found;
    Physics::OverlapSphere({0, 0, 0}, 100.0f, found);
    EXPECT_TRUE(log.Mentions("not finite")) << log.Dump();
}
}  // namespace
