/*
 * Runs rigid bodies in small worlds at 50 steps a second and compares the results with simple
 * arithmetic. Velocities and forces go in through the Rigidbody, Step moves the simulation on, and
 * the outcome is read from the owning object's position, from the body's velocity or by raycast.
 * Moving an object directly also works, but the body takes that up at the next step. Most tests
 * use the fixture's world; those that run several cases build a new world for each, so that
 * nothing carries over.
 */
#include <btBulletDynamicsCommon.h>

#include "PhysicsFixtures.h"

namespace
{
// The world owns the body that is returned, so the reference is good only while both exist. The
// sphere's radius of 0.5 enters the expected ray distances.
Rigidbody& AddBody(World& w, const char* name, Vector3 position, bool kinematic)
{
    GameObject& o = PlaceObject(w, name, position);
    Rigidbody& body = AddConfigured<Rigidbody>(o, [&](Rigidbody& r) { r.isKinematic = kinematic; });
    AddConfigured<SphereCollider>(o, [](SphereCollider& s) { s.radius = 0.5f; });
    return body;
}

TEST_F(PhysicsTest, DynamicBodiesFallUnderGravityKinematicOnesFollowTheirObject)
{
    EXPECT_EQ(Physics::Gravity(), Vector3(0, -9.81f, 0));
    Rigidbody& falling = AddBody(world, "Falling", {0, 100, 0}, false);
    Rigidbody& held = AddBody(world, "Held", {5, 100, 0}, true);
    // With 50 steps the drop is 9.81 x 51 / 100 = 5.003 m, slightly more than the 4.905 m of
    // continuous motion, because each step updates the speed before the position.
    world.Step(50);  // one second
    // Semi-implicit Euler: y drops by g t² (n + 1) / 2n with n steps.
    EXPECT_NEAR(falling.Owner().Position().y, 100.0f - 9.81f * 51.0f / 100.0f, 0.05f);
    EXPECT_NEAR(falling.Velocity().y, -9.81f, 0.01f);
    EXPECT_EQ(held.Owner().Position(), Vector3(5, 100, 0));
    // Written to the object, not the body. The step carries it over to the collider, and the ray
    // from below then meets the sphere at 50 - 0.5 = 49.5.
    held.Owner().SetPosition({5, 50, 0});
    world.Step(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({5, 0, 0}, {0, 1, 0}, 200.0f, hit));
    EXPECT_EQ(hit.collider->AttachedRigidbody(), &held);
    EXPECT_NEAR(hit.distance, 49.5f, 1e-3f) << "its collider moved with the object";
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 1, 0}, 200.0f, hit));
    EXPECT_EQ(hit.rigidbody, &falling) << "queries see dynamic bodies where the last step put them";
    EXPECT_NEAR(hit.point.y, falling.Owner().Position().y - 0.5f, 1e-3f);
}

TEST_F(PhysicsTest, GravityCanBeChangedAndSwitchedOffPerBody)
{
    Rigidbody& floating = AddBody(world, "Floating", {0, 10, 0}, false);
    floating.SetUseGravity(false);
    Rigidbody& sideways = AddBody(world, "Sideways", {5, 10, 0}, false);
    // Gravity belongs to the world, so it acts on bodies already in it. The floating body has
    // opted out and must not move at all.
    Physics::SetGravity({2, 0, 0});
    world.Step(50);
    EXPECT_EQ(floating.Owner().Position(), Vector3(0, 10, 0));
    EXPECT_NEAR(sideways.Velocity().x, 2.0f, 1e-3f);
    EXPECT_NEAR(sideways.Velocity().y, 0.0f, 1e-4f);
}

TEST_F(PhysicsTest, VelocityWriteReplacesAllComponentsForTheNextStep)
{
    Rigidbody& body = AddBody(world, "Runner", {0, 10, 0}, false);
    world.Step(10);
    ASSERT_LT(body.Velocity().y, -1.0f);
    const Vector3 before = body.Owner().Position();
    // After ten steps the body falls at nearly 2 m/s. The write drops that as well, because y is
    // given as 0.
    body.SetVelocity({3, 0, 0});
    EXPECT_EQ(body.Velocity(), Vector3(3, 0, 0)) << "read back at once";
    world.Step(1);
    const Vector3 moved = body.Owner().Position() - before;
    EXPECT_NEAR(moved.x, 3.0f / 50.0f, 1e-4f);
    // One step adds g x 0.02 to the speed and then moves by speed x 0.02, so the drop is 9.81 x
    // 0.0004, about 4 mm.
    EXPECT_NEAR(moved.y, -9.81f / 2500.0f, 1e-4f) << "only this step's gravity";
    // No step follows: the change shows in the velocity at once. After one step of gravity y was
    // -0.196, so it becomes 4.804.
    body.AddForce({0, 5, 0}, ForceMode::VelocityChange);
    EXPECT_NEAR(body.Velocity().y, 5.0f - 9.81f / 50.0f, 1e-3f) << "an instant change adds to the velocity";
    EXPECT_NEAR(body.Velocity().x, 3.0f, 1e-4f);
}

TEST_F(PhysicsTest, ForceModesScaleByMassAndTime)
{
    struct Case
    {
        ForceMode mode;
        float expectedSpeed;  // after one 0.02 s step, mass 2, force 10 along x
    };
    // Force and Impulse are divided by the mass; Force and Acceleration are multiplied by the step
    // time. The four speeds are 0.1, 0.2, 5 and 10, all different, so no mode can pass for
    // another.
    const Case cases[] = {{ForceMode::Force, 10.0f / 2.0f * 0.02f},
                          {ForceMode::Acceleration, 10.0f * 0.02f},
                          {ForceMode::Impulse, 10.0f / 2.0f},
                          {ForceMode::VelocityChange, 10.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        HeadlessWorld w(1.0f / 50.0f);
        Rigidbody& body = AddBody(w, "Pushed", {0, 0, 0}, false);
        body.SetUseGravity(false);
        body.SetMass(2.0f);
        body.AddForce({10, 0, 0}, c.mode);
        w.Step(1);
        EXPECT_NEAR(body.Velocity().x, c.expectedSpeed, 1e-4f);
    }
}

TEST_F(PhysicsTest, BodiesLandOnStaticCollidersAndFrozenOnesStayUpright)
{
    AddBox(world, "Ground", {0, -0.5f, 0}, {20, 1, 20});
    GameObject& o = PlaceObject(world, "Walker", {0, 3, 0});
    o.SetRotation(Quaternion::Euler(0, 30, 0));
    Rigidbody& body = AddConfigured<Rigidbody>(o, [](Rigidbody& r) { r.freezeRotation = true; });
    // The centre is raised so that the capsule's lower end sits at the object's origin. That is
    // why resting on the ground means y = 0.
    AddConfigured<CapsuleCollider>(o, [](CapsuleCollider& c) { c.center = {0, 1, 0}; });
    // The spin and the torque would both tip a free body; a frozen one must keep its 30 degree
    // turn exactly.
    body.SetAngularVelocity({5, 0, 0});
    body.AddTorque({0, 0, 100}, ForceMode::Impulse);
    // Falling 3 m takes about 0.8 s, so the rest of the three seconds is for settling.
    world.Step(150);
    EXPECT_NEAR(o.Position().y, 0.0f, 0.05f) << "resting on the ground with its feet at the origin";
    EXPECT_EQ(o.Rotation(), Quaternion::Euler(0, 30, 0));
    o.SetPosition({4, 0.2f, 4});  // moved by game code: the body follows
    world.Step(1);
    EXPECT_NEAR(o.Position().x, 4.0f, 1e-3f);
    EXPECT_NEAR(o.Position().z, 4.0f, 1e-3f);
}

TEST_F(PhysicsTest, SwitchingToKinematicAndBackKeepsTheBodyInPlace)
{
    Rigidbody& body = AddBody(world, "Limb", {0, 10, 0}, false);
    body.SetKinematic(true);
    world.Step(20);
    // No gravity builds up a drop while the body is kinematic, so the position is unchanged to the
    // last digit.
    EXPECT_EQ(body.Owner().Position(), Vector3(0, 10, 0));
    body.SetKinematic(false);
    // Twenty steps drop a body that starts from rest by about 0.82 m, to roughly 9.2.
    world.Step(20);
    EXPECT_LT(body.Owner().Position().y, 9.5f);
}

TEST_F(PhysicsTest, JointHoldsABodyUnderItsAnchor)
{
    // Kinematic, so the arm's weight cannot pull it down.
    Rigidbody& anchor = AddBody(world, "Shoulder", {0, 10, 0}, true);
    GameObject& arm = PlaceObject(world, "Arm", {0, 9, 0});
    AddConfigured<Rigidbody>(arm, [](Rigidbody&) {});
    AddConfigured<SphereCollider>(arm, [](SphereCollider& s) { s.radius = 0.2f; });
    CharacterJoint& joint = AddConfigured<CharacterJoint>(arm, [&](CharacterJoint& j) {
        j.connectedBody = &anchor;
        // Given in the arm's own space: 1 m above y = 9 is y = 10, the centre of the shoulder.
        j.anchor = {0, 1, 0};
    });
    world.Step(100);
    EXPECT_TRUE(joint.IsConnected());
    EXPECT_NEAR(Vector3::Distance(arm.Position(), {0, 10, 0}), 1.0f, 0.05f) << "hangs at the joint";
    // Deactivating the object takes its body out of the world. The joint reports the loss at once,
    // before any step.
    anchor.Owner().SetActive(false);
    EXPECT_FALSE(joint.IsConnected());
    // One second of free fall is about 5 m, which takes the arm from 9 to about 4.
    world.Step(50);
    EXPECT_LT(arm.Position().y, 5.0f) << "falls once its anchor body is gone";
}

// The connected body dies while the joint holds it: the joint must neither read the freed
// body on later steps nor fall back to holding its arm to the world.
TEST(JointTarget, DestroyedConnectedBodyLetsGo)
{
    // A plain test without the fixture, so it registers the types itself.
    RegisterPhysicsTypes();
    struct Case
    {
        const char* name;
        bool wholeObject;
    };
    // Either way the connected body is gone, but in the second case its object lives on, so the
    // joint must follow the component and not the object.
    const Case cases[] = {{"body's object destroyed", true}, {"only the Rigidbody destroyed", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessWorld world{1.0f / 50.0f};
        Rigidbody& anchor = AddBody(world, "Shoulder", {0, 10, 0}, true);
        GameObject& arm = PlaceObject(world, "Arm", {0, 9, 0});
        AddConfigured<Rigidbody>(arm, [](Rigidbody&) {});
        AddConfigured<SphereCollider>(arm, [](SphereCollider& s) { s.radius = 0.2f; });
        CharacterJoint& joint = AddConfigured<CharacterJoint>(arm, [&](CharacterJoint& j) {
            j.connectedBody = &anchor;
            j.anchor = {0, 1, 0};
        });
        world.Step(20);
        ASSERT_TRUE(joint.IsConnected());
        if (c.wholeObject)
            Destroy(anchor.Owner());
        else
            Destroy(anchor);
        world.Step(50);  // the anchor's memory is gone after the first of these frames
        EXPECT_EQ(joint.connectedBody.Get(), nullptr);
        EXPECT_FALSE(joint.IsConnected()) << "not re-made against the world";
        EXPECT_LT(arm.Position().y, 5.0f) << "falls once its anchor body is gone";
        const Json dumped = world.Dump();
        // The lost body must also read as null in the field itself, in the world dump and in a
        // copy of the arm. None of these may pass on the old pointer.
        EXPECT_EQ(FieldValue(joint, "connectedBody"), nullptr);
        EXPECT_NE(dumped.dump().find("\"connectedBody\":null"), std::string::npos);
        GameObject* copy = world.Instantiate(arm, {5, 9, 0}, Quaternion::Identity());
        ASSERT_NE(copy, nullptr);
        // Lets the copy's joint come alive before it is examined.
        world.Step(2);
        EXPECT_EQ(copy->GetComponent<CharacterJoint>()->connectedBody.Get(), nullptr);
    }
}

TEST_F(PhysicsTest, SceneReloadStartsFromAnEmptyWorld)
{
    const char* scene = R"({"objects":[
        {"name":"Floor","components":[{"type":"BoxCollider","size":[10,1,10]}]},
        {"name":"Ball","position":[0,3,0],"components":[{"type":"Rigidbody","mass":2},{"type":"SphereCollider"}]}
    ]})";
    ASSERT_TRUE(world.LoadSceneFromText("One", scene).loaded);
    world.Step(5);
    // Loading the same scene twice must leave one of each; leftovers from the first load would
    // make the counts 2.
    ASSERT_TRUE(world.LoadSceneFromText("One", scene).loaded);
    // Static colliders are counted apart from Bullet's collision objects, so the floor does not
    // appear in this number.
    EXPECT_EQ(Physics::Get().BulletWorld().getNumCollisionObjects(), 1);  // the ball's body
    EXPECT_EQ(Physics::Get().StaticCount(), 1);                           // the floor
    ASSERT_TRUE(world.LoadSceneFromText("Empty", R"({"objects":[]})").loaded);
    EXPECT_EQ(Physics::Get().BulletWorld().getNumCollisionObjects(), 0);
    EXPECT_EQ(Physics::Get().StaticCount(), 0);
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 20.0f));
}
}  // namespace

namespace
{
TEST_F(PhysicsTest, BodiesBelowOtherBodiesKeepTheirOwnMotion)
{
    // Ragdoll bones: each has its own body, and the bones are parent and child objects.
    // The parent's body is switched off and on so that it joins the world after the child's.
    GameObject& hips = PlaceObject(world, "Hips", {0, 10, 0});
    GameObject& leg = world.CreateObject("Leg", &hips);
    leg.SetLocalPosition({0, -1, 0});
    AddConfigured<Rigidbody>(leg, [](Rigidbody&) {});
    AddConfigured<SphereCollider>(leg, [](SphereCollider& s) { s.radius = 0.2f; });
    // Without gravity the hips move only along x and the leg only along y, so motion passed from
    // one to the other shows on an axis where it should be zero.
    Rigidbody& hipsBody = AddConfigured<Rigidbody>(hips, [](Rigidbody& r) { r.useGravity = false; });
    AddConfigured<SphereCollider>(hips, [](SphereCollider& s) { s.radius = 0.2f; });
    hipsBody.SetEnabled(false);
    hipsBody.SetEnabled(true);
    // Set after the body has been switched back on, so the speed is given to the body that takes
    // part in the steps.
    hipsBody.SetVelocity({1, 0, 0});
    // In one second the hips travel 1 m and the leg drops 5.003 m from y = 9. Were the parent's
    // motion added on top, the leg's x would be near 1.
    world.Step(50);
    EXPECT_NEAR(hips.Position().x, 1.0f, 1e-3f);
    EXPECT_NEAR(hips.Position().y, 10.0f, 1e-3f);
    EXPECT_NEAR(leg.Position().x, 0.0f, 1e-3f) << "the parent's motion is not added to the child's";
    EXPECT_NEAR(leg.Position().y, 9.0f - 9.81f * 51.0f / 100.0f, 0.05f);
}
}  // namespace

namespace
{
TEST_F(PhysicsTest, IgnoredLayerPairsPassThroughEachOther)
{
    struct Case
    {
        bool ignore;
        bool rests;  // on the slab, rather than falling through
    };
    // The first case is the control: with the pair not ignored, the ball must land on the slab.
    for (const Case& c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.ignore);
        HeadlessWorld w(1.0f / 50.0f);
        Physics::IgnoreLayerCollision(12, 13, c.ignore);  // the matrix is the new world's own
        AddBox(w, "Slab", {0, -0.5f, 0}, {10, 1, 10}, 13);
        Rigidbody& body = AddBody(w, "Ball", {0, 1, 0}, false);
        body.Owner().SetLayer(12);  // after joining: the next step picks the layer up
        // Two seconds are ample to tell the cases apart: a resting ball has its centre near 0.5, a
        // falling one is almost 20 m lower.
        w.Step(100);
        EXPECT_EQ(body.Owner().Position().y > 0.0f, c.rests);
    }
    Physics::IgnoreLayerCollision(12, 13, false);
}
}  // namespace
