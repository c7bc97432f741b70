/*
 * Checks how colliders without a body of their own, counted as statics, follow changes that code
 * makes to their objects. A step re-reads only the statics that were touched, and StaticCount and
 * SyncedLastStep let the tests see how many that was. The usual order is to build a scene, step
 * once so that everything is taken in, change something, step again and then cast rays. The last
 * test leaves movement aside and compares sphere overlaps with exact distances to a mesh.
 */
#include <functional>

#include "PhysicsFixtures.h"

namespace
{
// Casts straight down from y = 10 to y = -10 at z = 0. It is true only if this box is the first
// thing hit, so another collider above it also gives false.
bool HitsBoxAt(float x, const Collider& box, int layerMask = Physics::DEFAULT_RAYCAST_LAYERS)
{
    RaycastHit hit;
    return Physics::Raycast({x, 10, 0}, {0, -1, 0}, 20.0f, hit, layerMask) && hit.collider == &box;
}

TEST_F(PhysicsTest, StepsLeaveUntouchedStaticsAlone)
{
    for (int i = 0; i < 200; ++i)
        AddBox(world, "Wall", {static_cast<float>(i % 20) * 3.0f, 0, static_cast<float>(i / 20) * 3.0f}, {1, 1, 1});
    GameObject& ball = PlaceObject(world, "Ball", {-20, 5, 0});
    ball.AddComponent<Rigidbody>();
    AddConfigured<SphereCollider>(ball, [](SphereCollider&) {});
    SphereCollider& sensor = AddSphere(world, "Sensor", {0, 0, 0}, 0.5f, true);
    // Keeping the local position of 0, 0, 0 puts the sensor at the ball's centre. It has no body
    // of its own, so it counts as a static, the 201st beside the walls, although its parent moves.
    sensor.Owner().SetParent(&ball, false);  // a trigger riding on the falling ball
    // This step takes in the new colliders and the change of parent, so the loop below counts only
    // what the falling ball causes.
    world.Step(1);
    Physics& physics = Physics::Get();
    ASSERT_EQ(physics.StaticCount(), 201);
    for (int frame = 0; frame < 5; ++frame) {
        world.Step(1);
        EXPECT_EQ(physics.SyncedLastStep(), 1) << "only the riding trigger, frame " << frame;
    }
    // The ball has to have really fallen from y = 5, or the sensor matching its position would
    // prove nothing.
    EXPECT_LT(ball.Position().y, 4.95f);
    EXPECT_EQ(sensor.Owner().Position(), ball.Position());
    Vector3 lo, hi;
    sensor.GetBounds(lo, hi);
    EXPECT_NEAR((lo + hi).y * 0.5f, ball.Position().y, 1e-4f);
}

// Each way code can move a static collider: the next step places it anew, and a
// later move is seen as well as the first.
TEST_F(PhysicsTest, StaticsMovedByCodeAreFoundWhereTheyWent)
{
    struct Case
    {
        const char* how;
        std::function<void(GameObject& box, GameObject& group, HeadlessWorld& w)> move;
        float at;      // x where the box is afterwards
        bool oldGone;  // nothing left at x = 0
    };
    // The turned parent carries the box from x = 2 to x = -2. Scaling the parent by 9 stretches
    // the 1 m box to -4.5..4.5, so it is hit at x = 4 and still covers x = 0. The last case moves
    // the parent, adds a second collider below it and moves the parent again: both the old and the
    // new child must arrive at x = 5.
    const Case cases[] = {
        {"own position",
         [](GameObject& b, GameObject&, HeadlessWorld&) {
             b.SetPosition({4, 0, 0});
         },
         4.0f, true},
        {"parent moved",
         [](GameObject&, GameObject& g, HeadlessWorld&) {
             g.SetLocalPosition({-3, 0, 0});
         },
         -3.0f, true},
        {"parent turned",
         [](GameObject& b, GameObject& g, HeadlessWorld&) {
             b.SetLocalPosition({2, 0, 0});
             g.SetRotation(Quaternion::Euler(0, 180, 0));
         },
         -2.0f, true},
        {"new parent, placement kept local",
         [](GameObject& b, GameObject&, HeadlessWorld& w) {
             GameObject& other = w.CreateObject("Other");
             other.SetPosition({6, 0, 0});
             b.SetParent(&other, false);
         },
         6.0f, true},
        {"scaled up",
         [](GameObject&, GameObject& g, HeadlessWorld&) {
             g.SetLocalScale({9, 1, 1});
         },
         4.0f, false},
        {"parent moved again after a child was given a collider",
         [](GameObject&, GameObject& g, HeadlessWorld& w) {
             g.SetLocalPosition({1, 0, 0});
             GameObject& holder = w.CreateObject("Holder", &g);
             holder.SetLocalPosition({0, 0, 2});
             AddConfigured<BoxCollider>(holder, [](BoxCollider&) {});
             g.SetLocalPosition({5, 0, 0});
             w.Step(1);
             RaycastHit hit;
             EXPECT_TRUE(Physics::Raycast({5, 10, 2}, {0, -1, 0}, 20.0f, hit) && hit.Object() == &holder)
                 << "the new collider follows its parent";
         },
         5.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Each case gets a fresh world, which becomes the current one, so the static Physics calls
        // below act on it and not on the fixture's world.
        HeadlessWorld w(1.0f / 50.0f);
        GameObject& group = w.CreateObject("Group");
        BoxCollider& box = AddBox(w, "Box", {0, 0, 0}, {1, 1, 1});
        box.Owner().SetParent(&group, true);
        // These twenty boxes stand at z = 30, away from every ray here. They are never touched, so
        // any needless sync of them would show in the final count of zero.
        for (int i = 0; i < 20; ++i)
            AddBox(w, "Still", {-40.0f + 2.0f * static_cast<float>(i), 0, 30}, {1, 1, 1});
        w.Step(2);
        ASSERT_TRUE(HitsBoxAt(0.0f, box));

        c.move(box.Owner(), group, w);
        w.Step(1);
        EXPECT_TRUE(HitsBoxAt(c.at, box));
        if (c.oldGone) {
            EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 20.0f));
        }

        // A change flag that was not cleared or re-armed after the first sync would miss this
        // move. The box goes 10 m along z, so the ray at z = 0 must lose it and the one at z = 10
        // must find it.
        box.Owner().SetPosition(box.Owner().Position() + Vector3{0, 0, 10});
        w.Step(1);
        EXPECT_FALSE(HitsBoxAt(c.at, box));
        EXPECT_TRUE(Physics::Raycast({c.at, 10, 10}, {0, -1, 0}, 20.0f)) << "the second move";
        // The step before still had the move to sync. Only this idle one can show that nothing
        // stays marked as changed.
        w.Step(1);
        EXPECT_EQ(Physics::Get().SyncedLastStep(), 0) << "nothing moved since";
    }
}

TEST_F(PhysicsTest, StaticLayerChangesReachQueriesAfterTheNextStep)
{
    BoxCollider& box = AddBox(world, "Box", {0, 0, 0}, {1, 1, 1});
    world.Step(1);
    box.Owner().SetLayer(Physics::IGNORE_RAYCAST_LAYER);
    world.Step(1);
    EXPECT_FALSE(HitsBoxAt(0.0f, box));
    // Finding the box with every layer selected proves that the miss above came from its layer and
    // not from a lost collider.
    EXPECT_TRUE(HitsBoxAt(0.0f, box, Physics::ALL_LAYERS));
    box.Owner().SetLayer(0);
    world.Step(1);
    EXPECT_TRUE(HitsBoxAt(0.0f, box));
}

TEST_F(PhysicsTest, RemovedStaticsLeaveNothingToSyncOrHit)
{
    BoxCollider& kept = AddBox(world, "Kept", {0, 0, 0}, {1, 1, 1});
    BoxCollider& gone = AddBox(world, "Gone", {3, 0, 0}, {1, 1, 1});
    world.Step(1);
    // Moved, then destroyed before the step reads it.
    gone.Owner().SetPosition({5, 0, 0});
    // The pending move must go together with the object, so the step syncs only Kept and nothing
    // appears at x = 5.
    world.Destroy(gone.Owner());
    kept.Owner().SetPosition({1, 0, 0});
    world.Step(1);
    EXPECT_EQ(Physics::Get().StaticCount(), 1);
    EXPECT_EQ(Physics::Get().SyncedLastStep(), 1);
    EXPECT_TRUE(HitsBoxAt(1.0f, kept));
    EXPECT_FALSE(Physics::Raycast({5, 10, 0}, {0, -1, 0}, 20.0f));
}

// A 40 x 40 m grid of 2 m cells, turned and lifted, so the test runs in the mesh's frame.
TEST_F(PhysicsTest, SphereOverlapFindsAMeshGroundOnlyWhereItReachesIt)
{
    GameObject& ground = PlaceObject(world, "Ground", {5, 1, -3});
    ground.SetRotation(Quaternion::Euler(0, 30, 0));
    std::vector<Vector3> verts;
    std::vector<int> tris;
    for (int z = 0; z <= 20; ++z)
        for (int x = 0; x <= 20; ++x)
            verts.push_back({-20.0f + 2.0f * static_cast<float>(x), 0, -20.0f + 2.0f * static_cast<float>(z)});
    for (int z = 0; z < 20; ++z)
        for (int x = 0; x < 20; ++x) {
            // A row has 21 vertices, so a + 21 is the same column in the next row. For z = 1, x =
            // 2 this gives a = 23 and the triangles 23, 44, 24 and 24, 44, 45. The whole grid has
            // 441 vertices and 800 triangles.
            const int a = z * 21 + x;
            tris.insert(tris.end(), {a, a + 21, a + 1, a + 1, a + 21, a + 22});
        }
    MeshCollider& mesh = AddConfigured<MeshCollider>(
        ground, [&](MeshCollider& m) { m.SetTriangles(std::move(verts), std::move(tris)); });
    // One triangle filling half of its box: being near the box is not touching it.
    GameObject& wedge = PlaceObject(world, "Wedge", {200, 0, 0});
    MeshCollider& wedgeMesh = AddConfigured<MeshCollider>(wedge, [&](MeshCollider& m) {
        m.SetTriangles({{0, 0, 0}, {10, 0, 0}, {0, 0, 10}}, {0, 1, 2});
    });
    world.Step(1);

    struct Case
    {
        Vector3 local;  // sphere centre in the mesh's frame
        float radius;
        bool touches;
        bool onWedge = false;
    };
    // The wedge's long edge is the line x + z = 10, so the point 12, 12 is 14 / sqrt(2) = 9.9 m
    // from it. At the ground's corner, 0.3 m past on both axes is 0.42 m away and 0.4 m is 0.57,
    // on either side of the 0.5 radius.
    const Case cases[] = {
        {{12, 0, 12}, 9.0f, false, true},  // 9.9 m from the long edge, well inside the box's reach
        {{12, 0, 12}, 10.0f, true, true},
        {{9, 0.5f, 9}, 1.0f, false, true},
        {{0, 0.4f, 0}, 0.5f, true},
        {{0, 0.6f, 0}, 0.5f, false},
        {{7.3f, -0.45f, -11.1f}, 0.5f, true},  // from below: the mesh is two-sided
        {{20.3f, 0, 20.3f}, 0.5f, true},       // just past a corner, still in reach of it
        {{20.4f, 0, 20.4f}, 0.5f, false},      // its box overlaps the mesh's, the sphere does not
        {{25, 0, 0}, 4.9f, false},
        {{25, 0, 0}, 5.1f, true},
        {{0, 50, 0}, 100.0f, true},       // swallows the whole mesh
        {{0, 100.5f, 0}, 100.0f, false},  // its box holds the whole mesh; the sphere stops short
        {{13, 99.5f, -6}, 100.0f, true},
    };
    std::vector<Collider*> found;
    for (const Case& c : cases) {
        const MeshCollider& target = c.onWedge ? wedgeMesh : mesh;
        // Neither object is scaled, so distances are the same in the mesh's frame and in the
        // world, and the radius needs no conversion.
        const Vector3 center = target.Owner().TransformPoint(c.local);
        SCOPED_TRACE(testing::Message() << "local " << c.local.x << ", " << c.local.y << ", " << c.local.z << " r "
                                        << c.radius);
        Physics::OverlapSphere(center, c.radius, found);
        // A touching case needs exactly one entry, so a mesh reported once for each triangle
        // reached would fail.
        EXPECT_EQ(found.size() == 1 && found[0] == &target, c.touches);
    }
}
}  // namespace
