/*
 * Pins down when overlap with a trigger volume is reported, to which of the two objects, and how
 * often. The usual arrangement is one zone and one ball whose recorders write into a single log,
 * so an expected log fixes the order between the two objects as well as the count. Tests move or
 * switch the objects, step the world and compare. Entering is found by a step, while a leave
 * caused by deactivating, destroying or disabling is already in the log when that call returns.
 */
#include "PhysicsFixtures.h"

namespace
{
using Log = std::vector<std::string>;

// A trigger volume with a recorder, and a kinematic ball with a recorder that the
// test moves in and out of it.
struct TriggerScene
{
    // Both recorders hold this member's address, so a scene must stay where it was constructed; a
    // copy's log would receive nothing.
    Log log;
    BoxCollider* zone = nullptr;
    GameObject* ball = nullptr;

    // The default start is well outside the zone; passing the origin starts the ball inside, so
    // the first step reports the enter.
    explicit TriggerScene(World& world, Vector3 ballStart = {10, 0, 0})
    {
        zone = &AddBox(world, "Zone", {0, 0, 0}, {4, 4, 4}, 0, true);
        zone->Owner().AddComponent<TriggerRecorder>().log = &log;
        ball = &PlaceObject(world, "Ball", ballStart);
        // Kinematic keeps gravity and contacts from moving the ball, so it stays exactly where a
        // test puts it.
        AddConfigured<Rigidbody>(*ball, [](Rigidbody& r) { r.isKinematic = true; });
        AddConfigured<SphereCollider>(*ball, [](SphereCollider& s) { s.radius = 0.5f; });
        ball->AddComponent<TriggerRecorder>().log = &log;
    }
};

TEST_F(PhysicsTest, TriggerReportsEnterAndLeaveOncePerChangeToBothObjects)
{
    TriggerScene scene(world);
    world.Step(2);
    EXPECT_TRUE(scene.log.empty());
    scene.ball->SetPosition({1, 0, 0});
    world.Step(3);
    scene.ball->SetPosition({0, 1, 0});  // still inside
    world.Step(3);
    scene.ball->SetPosition({10, 0, 0});
    world.Step(3);
    // Within each change the zone's recorder is called before the ball's.
    const Log expected = {"Zone: enter Ball", "Ball: enter Zone", "Zone: leave Ball", "Ball: leave Zone"};
    EXPECT_EQ(scene.log, expected);
}

TEST_F(PhysicsTest, DeactivationAndDestructionInsideAVolumeLeaveIt)
{
    struct Case
    {
        const char* what;
        // The lambdas below capture nothing, which is what lets them convert to this plain
        // function pointer.
        void (*act)(TriggerScene&);
        Log expected;
    };
    // An object that was deactivated or destroyed does not hear its own leave, so only the other
    // side logs one. Disabling just the collider leaves the ball active, and both sides log.
    const Case cases[] = {
        {"ball deactivated", [](TriggerScene& s) { s.ball->SetActive(false); }, {"Zone: leave Ball"}},
        {"ball destroyed", [](TriggerScene& s) { Destroy(*s.ball); }, {"Zone: leave Ball"}},
        {"ball's collider disabled",
         [](TriggerScene& s) { s.ball->GetComponent<Collider>()->SetEnabled(false); },
         {"Zone: leave Ball", "Ball: leave Zone"}},
        {"zone deactivated", [](TriggerScene& s) { s.zone->Owner().SetActive(false); }, {"Ball: leave Zone"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh world, because its action leaves objects destroyed or switched
        // off.
        HeadlessWorld w(1.0f / 50.0f);
        TriggerScene scene(w, {0, 0, 0});
        w.Step(2);
        ASSERT_EQ(scene.log.size(), 2u) << "entered at the first step";
        // Dropping the two enter entries leaves only what the action itself causes.
        scene.log.clear();
        c.act(scene);
        EXPECT_EQ(scene.log, c.expected) << "reported at once";
        w.Step(3);
        EXPECT_EQ(scene.log, c.expected) << "and only once";
    }
}

TEST_F(PhysicsTest, AppearingInsideAVolumeEntersItAtTheNextStep)
{
    TriggerScene scene(world, {0, 0, 0});
    // Switched off before the first step, the ball has never been paired with the zone, so there
    // is no leave to log either.
    scene.ball->SetActive(false);
    world.Step(2);
    EXPECT_TRUE(scene.log.empty());
    scene.ball->SetActive(true);
    EXPECT_TRUE(scene.log.empty());
    world.Step(1);
    const Log expected = {"Zone: enter Ball", "Ball: enter Zone"};
    EXPECT_EQ(scene.log, expected);
    scene.ball->SetActive(false);
    scene.ball->SetActive(true);  // off and on between two steps: leave now, enter again next step
    world.Step(1);
    // The first two entries are from the earlier enter. Switching off adds one leave, for the zone
    // only, and the next step adds two enters: 2 + 1 + 2 = 5.
    const Log again = {"Zone: enter Ball", "Ball: enter Zone", "Zone: leave Ball", "Zone: enter Ball",
                       "Ball: enter Zone"};
    EXPECT_EQ(scene.log, again);
}

TEST_F(PhysicsTest, TriggerPairsNeedABodyAndSkipTheBodysOwnColliders)
{
    Log log;
    // A character: body, solid capsule and a sensing sphere on one object.
    GameObject& guard = PlaceObject(world, "Guard", {0, 0, 0});
    AddConfigured<Rigidbody>(guard, [](Rigidbody& r) { r.isKinematic = true; });
    AddConfigured<CapsuleCollider>(guard, [](CapsuleCollider&) {});
    AddConfigured<SphereCollider>(guard, [](SphereCollider& s) {
        s.radius = 3.0f;
        s.isTrigger = true;
    });
    guard.AddComponent<TriggerRecorder>().log = &log;
    AddBox(world, "Crate", {2, 0, 0}, {1, 1, 1});  // static, no recorder
    BoxCollider& rock = AddBox(world, "StaticZone", {0, 0, 0}, {9, 9, 9}, 0, true);
    rock.Owner().AddComponent<TriggerRecorder>().log = &log;
    world.Step(2);
    // The order in which separate pairs are reported is not under test, so sorting makes the
    // comparison independent of it. Duplicates survive the sort and still count.
    std::sort(log.begin(), log.end());
    // The sensing sphere meets the crate and the zone; the zone meets the sphere and the
    // capsule. Nothing meets its own body, and the static crate and zone never meet.
    const Log expected = {"Guard: enter Crate", "Guard: enter StaticZone", "Guard: enter StaticZone",
                          "StaticZone: enter Guard", "StaticZone: enter Guard"};
    EXPECT_EQ(log, expected) << testing::PrintToString(log);
}

TEST_F(PhysicsTest, LayersThatDoNotCollideDoNotTrigger)
{
    Physics::IgnoreLayerCollision(8, 9, true);
    TriggerScene scene(world, {0, 0, 0});
    scene.ball->SetLayer(8);
    scene.zone->Owner().SetLayer(9);
    world.Step(2);
    EXPECT_TRUE(scene.log.empty());
    // The rule is set through a static call, not on this world, so it is put back here. The ball
    // still overlaps the zone, and the next step therefore reports the enter that was held back.
    Physics::IgnoreLayerCollision(8, 9, false);
    world.Step(1);
    EXPECT_EQ(scene.log.size(), 2u);
}

// A handler that switches its own object off from inside the hook.
class SwitchOffOnEnter : public Component
{
public:
    int enters = 0;

protected:
    void OnTriggerEnter(Collider&) override
    {
        ++enters;
        Owner().SetActive(false);
    }
};

TEST_F(PhysicsTest, HandlersMaySwitchObjectsOffInsideTheHook)
{
    TriggerScene scene(world, {0, 0, 0});
    // Added after the ball's recorder, so the recorder logs its enter before this handler switches
    // the ball off.
    auto& quitter = scene.ball->AddComponent<SwitchOffOnEnter>();
    world.Step(3);
    EXPECT_EQ(quitter.enters, 1);
    // The leave comes from SetActive inside the hook, and only the zone gets it because the ball
    // is already inactive. The remaining steps add nothing, as the ball stays off.
    const Log expected = {"Zone: enter Ball", "Ball: enter Zone", "Zone: leave Ball"};
    EXPECT_EQ(scene.log, expected);
}
}  // namespace
