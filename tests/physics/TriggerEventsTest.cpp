/*
 * Exercises TriggerEvents, which turns overlaps with a trigger volume into onEnter and onLeave
 * raises, filtered by tag, counted per object and optionally limited to the first visit. EventZone
 * builds the zone and the ball and counts the raises through listeners; MoveBall places the ball
 * and steps the world, so the counters are up to date when it returns. The last test builds the
 * same arrangement from scene text, with the raises bound to calls on another object, and then
 * reads the component back from a dump.
 */
#include "PhysicsFixtures.h"

#include "engine/physics/TriggerEvents.h"

namespace
{
// A trigger zone with TriggerEvents counting its raises, and a kinematic ball the test
// moves in and out of it.
struct EventZone
{
    TriggerEvents* events = nullptr;
    GameObject* ball = nullptr;
    int enters = 0;
    int leaves = 0;

    EventZone(World& world, const char* filterTag, const char* ballTag, bool once = false)
    {
        BoxCollider& zone = AddBox(world, "Zone", {0, 0, 0}, {4, 4, 4}, 0, true);
        events = &AddConfigured<TriggerEvents>(zone.Owner(), [&](TriggerEvents& t) {
            t.tag = filterTag;
            t.once = once;
        });
        // The listeners capture this, so an EventZone must not be copied or moved once built.
        events->onEnter.AddListener([this] { ++enters; });
        events->onLeave.AddListener([this] { ++leaves; });
        // The ball starts outside and the constructor takes no step, so its tag, body and collider
        // are all in place before the first overlap test.
        ball = &PlaceObject(world, "Ball", {10, 0, 0});
        ball->SetTag(ballTag);
        AddConfigured<Rigidbody>(*ball, [](Rigidbody& r) { r.isKinematic = true; });
        AddConfigured<SphereCollider>(*ball, [](SphereCollider& s) { s.radius = 0.5f; });
    }

    void MoveBall(World& world, Vector3 to)
    {
        ball->SetPosition(to);
        // The cast is unchecked: the world passed in must really be a HeadlessWorld. Setting the
        // position raises nothing by itself; the steps are what find the overlap.
        static_cast<HeadlessWorld&>(world).Step(3);
    }
};

TEST_F(PhysicsTest, TriggerEventsRaiseOnlyForTheirTag)
{
    struct Case
    {
        const char* filter;
        const char* ballTag;
        int raised;
    };
    // The last number serves as the expected enters, leaves and inside count alike. A \"Player\"
    // filter with an \"Enemy\" ball expects 0 for all three.
    const Case cases[] = {{"Player", "Player", 1}, {"Player", "Enemy", 0}, {"", "Enemy", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "filter '" << c.filter << "', ball '" << c.ballTag << "'");
        HeadlessWorld w(1.0f / 50.0f);
        EventZone zone(w, c.filter, c.ballTag);
        zone.MoveBall(w, {1, 0, 0});
        zone.MoveBall(w, {0, 1, 0});  // moving about inside raises nothing
        EXPECT_EQ(zone.enters, c.raised);
        EXPECT_EQ(zone.leaves, 0);
        // A visitor turned away by the filter is not counted as inside either, so its departure
        // below raises no leave.
        EXPECT_EQ(zone.events->InsideCount(), c.raised);
        zone.MoveBall(w, {10, 0, 0});
        EXPECT_EQ(zone.enters, c.raised);
        EXPECT_EQ(zone.leaves, c.raised);
    }
}

TEST_F(PhysicsTest, TriggerEventsCountAnObjectOnceWhateverItsColliders)
{
    EventZone zone(world, "Player", "Player");
    // A second, sensing collider on the ball: two pairs with the zone, one object.
    AddConfigured<SphereCollider>(*zone.ball, [](SphereCollider& s) {
        s.radius = 1.5f;
        s.isTrigger = true;
    });
    // The zone reaches to x = 2. From 2.8 the big sphere extends in to 1.3, while the small one
    // stops at 2.3.
    zone.MoveBall(world, {2.8f, 0, 0});  // only the big sphere reaches in
    zone.MoveBall(world, {0, 0, 0});     // now both
    zone.MoveBall(world, {2.8f, 0, 0});  // the small one is out again, the object is not
    EXPECT_EQ(zone.enters, 1);
    EXPECT_EQ(zone.leaves, 0);
    // Now the last pair ends, and only this raises the leave.
    zone.MoveBall(world, {10, 0, 0});
    EXPECT_EQ(zone.leaves, 1);
}

TEST_F(PhysicsTest, TriggerEventsOnceRaisesTheFirstVisitOnly)
{
    EventZone zone(world, "Player", "Player", true);
    // The limit covers whole visits: the first raises both its enter and its leave, and the other
    // two raise neither.
    for (int visit = 0; visit < 3; ++visit) {
        zone.MoveBall(world, {0, 0, 0});
        zone.MoveBall(world, {10, 0, 0});
    }
    EXPECT_EQ(zone.enters, 1);
    EXPECT_EQ(zone.leaves, 1);
}

TEST_F(PhysicsTest, TriggerEventsLeaveWhenTheVisitorIsGone)
{
    struct Case
    {
        const char* what;
        void (*act)(GameObject& ball);
    };
    const Case cases[] = {
        {"destroyed", [](GameObject& b) { Destroy(b); }},
        {"switched off", [](GameObject& b) { b.SetActive(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessWorld w(1.0f / 50.0f);
        EventZone zone(w, "", "Untagged");
        zone.MoveBall(w, {0, 0, 0});
        // A leave proves nothing unless the ball was counted in first, so the case stops here if
        // it was not.
        ASSERT_EQ(zone.enters, 1);
        c.act(*zone.ball);
        w.Step(2);
        EXPECT_EQ(zone.leaves, 1);
        // A destroyed visitor must not linger in the count, which would keep the zone occupied for
        // good.
        EXPECT_EQ(zone.events->InsideCount(), 0);
    }
}

// Scene data binds the lists: the gate closes behind the player and opens when it leaves.
TEST_F(PhysicsTest, TriggerEventsBindCallsInSceneData)
{
    // Capturing starts before the load so that the dump below can show the problems the load
    // reports.
    LogCapture log;
    const SceneLoadReport report = world.LoadSceneFromText("Gate", R"({
      "objects": [
        { "name": "Gate", "id": "gate" },
        { "name": "Zone", "components": [
            { "type": "BoxCollider", "isTrigger": true, "size": [4, 4, 4] },
            { "type": "TriggerEvents", "tag": "Player",
              "onEnter": [{ "target": "gate", "call": "SetActive", "arg": false }],
              "onLeave": [{ "target": "gate", "call": "SetActive", "arg": true }] } ] },
        { "name": "Ball", "tag": "Player", "position": [10, 0, 0], "components": [
            { "type": "Rigidbody", "isKinematic": true },
            { "type": "SphereCollider", "radius": 0.5 } ] }
      ]
    })");
    ASSERT_TRUE(report.loaded) << report.error;
    EXPECT_EQ(report.problems, 0) << log.Dump();
    // The bound calls find the gate by its id, \"gate\"; the test finds it by its name, \"Gate\".
    GameObject* gate = world.FindObject("Gate");
    GameObject* ball = world.FindObject("Ball");
    ASSERT_TRUE(gate && ball);
    // The ball begins at x = 10, so these steps show that loading alone does not fire onEnter.
    world.Step(2);
    EXPECT_TRUE(gate->ActiveSelf());
    ball->SetPosition({0, 0, 0});
    world.Step(2);
    EXPECT_FALSE(gate->ActiveSelf());
    ball->SetPosition({10, 0, 0});
    world.Step(2);
    EXPECT_TRUE(gate->ActiveSelf());

    // The indices follow the scene text: object 1 is the zone, and its component 1 is
    // TriggerEvents, after the BoxCollider.
    const Json zone = world.Dump()["scenes"][0]["objects"][1]["components"][1];
    EXPECT_EQ(zone["type"], "TriggerEvents");
    EXPECT_EQ(zone["tag"], "Player");
    // The scene text does not set this field, so the dump has to write out its default.
    EXPECT_EQ(zone["once"], false);
    EXPECT_EQ(zone["onEnter"].size(), 1u) << zone.dump();
}
}  // namespace
