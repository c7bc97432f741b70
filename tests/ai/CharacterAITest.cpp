// The AI brain: dormant until provoked, the wake rules, path following and replanning,
// the knock-out event, and a hunt over a baked navigation mesh.

#include "AIKit.h"

namespace
{
// Tests reach the brain in two ways: Step() lets the world run it as in play, or a method such as
// WakeBy(), HandPathMovement() or GetNewCorners() is called directly, so that one decision can be
// checked with no frame in between.
class CharacterAITest : public AITest
{
protected:
    // A gangster whose brain and motor are alive; dormant unless `active`.
    CharacterAI& Brain(Vector3 at = {}, bool active = false, int team = 0, const char* name = "Gangster")
    {
        AISpec spec;
        spec.name = name;
        spec.position = at;
        spec.active = active;
        spec.team = team;
        GameObject& o = MakeAI(spec);
        return *o.GetComponent<CharacterAI>();
    }
    // A player-side body carrying the "Player" tag.
    GameObject& Player(Vector3 at, int team = 1)
    {
        GameObject& o = Body("Player", at, team);
        o.SetTag("Player");
        return o;
    }
};

TEST_F(CharacterAITest, DormantCharactersStandAndNeverShoot)
{
    Floor();
    GameObject& player = Player({0, 0, 8});
    CharacterAI& asleep = Brain({-5, 0, 0}, false, 0, "Asleep");
    CharacterAI& targetless = Brain({5, 0, 0}, true, 0, "Targetless");
    Step();
    // One character has a target but sleeps, the other is awake but has its target cleared before
    // each step. Either lack alone must be enough to keep it standing.
    asleep.states->targetActor = &player;
    for (int f = 0; f < 90; ++f) {
        // A non-zero direction is planted before each step. A zero afterwards therefore shows that
        // the brain wrote it in that step, not merely that nobody had touched it.
        asleep.states->inp.moveDirection = Vector3::Right();
        targetless.states->inp.moveDirection = Vector3::Right();
        targetless.states->targetActor.Reset();
        Step();
        ASSERT_TRUE(asleep.states->inp.moveDirection == Vector3::Zero()) << "frame " << f;
        ASSERT_TRUE(targetless.states->inp.moveDirection == Vector3::Zero()) << "frame " << f;
    }
    EXPECT_FALSE(asleep.shooting->hasTarget);  // its shooting was never ticked
    EXPECT_FALSE(targetless.shooting->hasTarget);
    EXPECT_TRUE(asleep.paths.empty());
}

TEST_F(CharacterAITest, WakesOnAHitAndOnAPlayerOfAnotherTeamEnteringItsZone)
{
    GameObject& shooter = Player({0, 0, 30});
    GameObject& ally = Body("Ally", {10, 0, 30}, 0);
    CharacterAI& hitOne = Brain({0, 0, 0}, false, 0, "Hit");
    Step();
    // The hit carries the shooter's Actor, and this is how the woken character learns whom to
    // target. No zone or line of sight takes part.
    Hit hit(shooter.GetComponent<Actor>(), Vector3::Back(), {}, 0, 1.0f, 0.0f, 0.0f, Color::White);
    bool killed = false;
    hitOne.GetComponent<CharacterHealth>()->TakeDamage(hit, killed);
    EXPECT_TRUE(hitOne.states->states.isActive);
    EXPECT_EQ(hitOne.states->targetActor.Get(), &shooter);

    // A hit with no shooter wakes it but leaves the target alone.
    CharacterAI& blind = Brain({40, 0, 0}, false, 0, "Blind");
    Step();
    // The target is preset so that the check below can tell "left alone" from "overwritten with
    // nothing"; with an empty target both would look the same.
    blind.states->targetActor = &ally;
    blind.GetComponent<CharacterHealth>()->TakeDamage(Hit({}, 0, 1.0f, 0, 0, Color::White), killed);
    EXPECT_TRUE(blind.states->states.isActive);
    EXPECT_EQ(blind.states->targetActor.Get(), &ally);

    struct Case
    {
        const char* name;
        const char* tag;
        int team;  // -1: no Actor
        bool wakes;
    };
    const Case cases[] = {
        {"player of another team", "Player", 1, true},
        {"player of its own team", "Player", 0, false},
        {"untagged opponent", "Untagged", 1, false},
        {"tagged collider with no team", "Player", -1, false},
    };
    // The characters of earlier cases stay in the world, so each case moves 50 units on to keep
    // them apart.
    float x = 100.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        x += 50.0f;
        CharacterAI& ai = Brain({x, 0, 0}, false, 0, "Zoned");
        Step();
        GameObject& comer = world.CreateObject("Comer");
        // The newcomer is inactive while it is put together, so its tag, collider and team are all
        // in place when it comes alive.
        comer.SetActive(false);
        comer.SetTag(c.tag);
        BoxCollider& box = comer.AddComponent<BoxCollider>();
        if (c.team >= 0)
            comer.AddComponent<Actor>().actorID = c.team;
        comer.SetActive(true);
        ai.WakeBy(box);
        EXPECT_EQ(ai.states->states.isActive, c.wakes);
        // Checked in both directions: the newcomer becomes the target exactly when it wakes the
        // character, so a refused one must not leave a target behind either.
        EXPECT_EQ(ai.states->targetActor.Get() == &comer, c.wakes);
    }
}

TEST_F(CharacterAITest, APlayerWalkingIntoTheWakeZoneWakesIt)
{
    Floor();
    CharacterAI& ai = Brain({0, 0, 0});
    GameObject& zone = world.CreateObject("Wake Zone", &ai.Owner());
    zone.SetActive(false);
    zone.SetLayer(Physics::IGNORE_RAYCAST_LAYER);
    SphereCollider& sphere = zone.AddComponent<SphereCollider>();
    // With the zone centred on the sleeper, the player starts at 20, well outside the radius of 6,
    // and is later put at 4, inside it. Only the overlap changes between the two checks.
    sphere.radius = 6.0f;
    sphere.isTrigger = true;
    zone.AddComponent<AIWakeZone>();
    zone.SetActive(true);
    GameObject& player = Player({0, 0, 20});
    player.AddComponent<Rigidbody>().isKinematic = true;
    Step(5);
    EXPECT_FALSE(ai.states->states.isActive);
    player.SetPosition({0, 0, 4});
    Step(5);
    EXPECT_TRUE(ai.states->states.isActive);
    EXPECT_EQ(ai.states->targetActor.Get(), &player);
}

TEST_F(CharacterAITest, ReplansAtTheLastCornerAfterTheDwellLimitAndAfterTwoSecondsOfTravel)
{
    Floor();
    GameObject& target = Player({0, 0, 30});
    CharacterAI& ai = Brain({0, 0, 0});
    Step();
    ai.states->targetActor = &target;
    // No path here has height, so steering cannot produce this direction. Finding it unchanged
    // after the call proves that a planning call wrote no direction.
    const Vector3 SENTINEL{0, 7, 0};
    struct Case
    {
        const char* name;
        std::vector<Vector3> corners;
        float stayLimit;
        float travelled;
        bool plans;
        int indexAfter;
    };
    // Every corner at 0.5 counts as reached and those at 5 do not. Reaching the last corner plans
    // whatever the dwell limit; reaching an earlier one plans only once the stay timer has met the
    // limit, which a limit of 0 does at once. In the third case the index goes from 0 to 1
    // instead. While walking, 1.9 s still steers and 2.0 s plans.
    const Case cases[] = {
        {"one corner reached, dwell limit far off", {{0.5f, 0, 0}}, 1.5f, 0.0f, true, 0},
        {"first of two reached, dwell limit 0", {{0.5f, 0, 0}, {5, 0, 0}}, 0.0f, 0.0f, true, 0},
        {"first of two reached, within the dwell limit", {{0.5f, 0, 0}, {5, 0, 0}}, 1.5f, 0.0f, false, 1},
        {"walking, 1.9 s travelled", {{5, 0, 0}, {9, 0, 0}}, 1.5f, 1.9f, false, 0},
        {"walking, 2.0 s travelled", {{5, 0, 0}, {9, 0, 0}}, 1.5f, 2.0f, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole path state is rewritten for each case, because the call before it may have
        // replaced the corners, the index, both timers and the dwell limit.
        ai.paths = c.corners;
        ai.curentPathIndex = 0;
        ai.moveStayTime = c.stayLimit;
        ai.stayTimer = 0.0f;
        ai.moveTimer = c.travelled;
        ai.states->inp.moveDirection = SENTINEL;
        ai.HandPathMovement();
        EXPECT_EQ(ai.curentPathIndex, c.indexAfter);
        if (c.plans) {
            // A plan resets both timers and leaves the move direction as it was.
            EXPECT_FLOAT_EQ(ai.moveTimer, 0.0f);
            EXPECT_FLOAT_EQ(ai.stayTimer, 0.0f);
            EXPECT_TRUE(ai.states->inp.moveDirection == SENTINEL);
            EXPECT_GE(ai.moveStayTime, 0.0f);
            EXPECT_LE(ai.moveStayTime, 1.5f);
        } else {
            // Steered at the corner it was walking to, even when it has just moved on.
            EXPECT_NEAR((ai.states->inp.moveDirection - c.corners[0].Normalized()).Magnitude(), 0.0f, 1e-4f);
        }
    }
}

TEST_F(CharacterAITest, PlansEndOnTheMeshWithinTheDrawnRadiusOfTheTarget)
{
    Floor(100.0f);
    GameObject& target = Player({0, 0, 0});
    CharacterAI& ai = Brain({-30, 0, -30});
    Step();
    // The end point is drawn anew for each plan, so a single plan could meet the bound by luck;
    // forty make an overshoot likely to show.
    for (int i = 0; i < 40; ++i) {
        std::vector<Vector3> corners;
        ai.GetNewCorners(target.Position(), corners);
        ASSERT_FALSE(corners.empty()) << "plan " << i;
        const Vector3 end = corners.back();
        // Distance is measured on the ground plane with the height set to 0. Height has its own
        // check below, so a small offset of the mesh cannot eat into the radius.
        EXPECT_LE(Vector3::Distance({end.x, 0, end.z}, target.Position()), 19.5f) << "plan " << i;
        EXPECT_NEAR(end.y, 0.0f, 0.3f);
    }
}

TEST_F(CharacterAITest, AHuntingCharacterClosesInAndShoots)
{
    Floor(120.0f);
    Pool();
    GameObject& target = Player({0, 0, 0});
    // Set before the first Step, as the target has to start from this figure: the last check takes
    // anything below it as proof of a hit.
    target.GetComponent<CharacterHealth>()->startingHealth = 10000.0f;
    CharacterAI& ai = Brain({0, 0, -45}, true);
    Step();
    ai.states->targetActor = &target;
    // Fifteen seconds at 60 frames each. The hunter starts 45 away and must end under 30, which it
    // can only do by walking.
    Step(60 * 15);
    EXPECT_LT(Vector3::Distance(ai.Owner().Position(), target.Position()), 30.0f);
    EXPECT_LT(target.GetComponent<CharacterHealth>()->CurrentHealth(), 10000.0f);
}

TEST_F(CharacterAITest, AKnockedOutHunterStopsWalkingAndShooting)
{
    Floor(120.0f);
    Pool();
    GameObject& target = Player({0, 0, 0});
    target.GetComponent<CharacterHealth>()->startingHealth = 10000.0f;
    CharacterAI& ai = Brain({0, 0, -20}, true);
    Step();
    ai.states->targetActor = &target;
    // Two seconds of hunting come first, and the assertion after them makes sure there is an
    // active hunt to be stopped.
    Step(120);
    ASSERT_TRUE(ai.shooting->hasTarget);
    bool killed = false;
    ai.GetComponent<CharacterHealth>()->TakeDamage(Hit({}, 0, 500.0f, 0, 0, Color::White), killed);
    ASSERT_TRUE(killed);
    // Cleared by hand because a tick of the shooting would set it again while the target stands.
    // If it is still false at the end, no tick has found the target since.
    ai.shooting->hasTarget = false;
    Step(60);  // bullets already flying land within this second
    const float afterFlight = target.GetComponent<CharacterHealth>()->CurrentHealth();
    for (int f = 0; f < 180; ++f) {
        Step();
        ASSERT_TRUE(ai.states->inp.moveDirection == Vector3::Zero()) << "frame " << f;
    }
    EXPECT_FALSE(ai.shooting->hasTarget);  // never ticked again
    EXPECT_FLOAT_EQ(target.GetComponent<CharacterHealth>()->CurrentHealth(), afterFlight);
}

TEST_F(CharacterAITest, KnockOutRaisesTheEventOnceForEveryTeamButThePlayers)
{
    struct Case
    {
        int team;
        bool subscribed;
        int raised;
    };
    const Case cases[] = {{0, true, 1}, {1, true, 0}, {2, true, 1}, {0, false, 0}};
    int raised = 0;
    auto count = [&raised] { ++raised; };
    float x = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "team " << c.team << (c.subscribed ? "" : ", no subscriber"));
        // The event is static and outlives each case. Without clearing it, earlier subscriptions
        // would add up and the last case would count 1 instead of 0. That case subscribes nothing,
        // so no callback holding the local counter is left behind after the test.
        CharacterAI::OnEnemyDestroyed.Clear();
        raised = 0;
        if (c.subscribed)
            CharacterAI::OnEnemyDestroyed.Subscribe(count);
        GameObject& squad = world.CreateObject("Squad");
        x += 20.0f;
        squad.SetPosition({x, 0, 0});
        CharacterAI& ai = Brain({x + 3, 0, 0}, false, c.team);
        // The character is put under a squad with its world position kept. The knock-out must
        // detach it and still leave it at x + 3, not at its offset of 3 from the squad.
        ai.Owner().SetParent(&squad, true);
        Step();
        bool killed = false;
        CharacterHealth* health = ai.GetComponent<CharacterHealth>();
        health->TakeDamage(Hit({}, 0, 500.0f, 0, 0, Color::White), killed);
        // The second blow lands on a character already knocked out and must not raise the event
        // again.
        health->TakeDamage(Hit({}, 0, 500.0f, 0, 0, Color::White), killed);
        EXPECT_EQ(raised, c.raised);
        EXPECT_EQ(ai.Owner().Parent(), nullptr);
        EXPECT_NEAR(ai.Owner().Position().x, x + 3, 1e-4f);
    }
}

TEST_F(CharacterAITest, WithoutANavigationMeshItLogsOnceAndStands)
{
    GameObject& target = Player({0, 0, 15});
    // Floor() is not called here, so there is no mesh to plan on even though the character is
    // awake and has a target.
    CharacterAI& ai = Brain({0, 0, 0}, true);
    Step();
    ai.states->targetActor = &target;
    LogCapture log;
    // The lack of a mesh lasts for all 120 frames, yet the count below allows one message, so the
    // brain has to remember that it has reported it.
    Step(120);
    EXPECT_EQ(log.Count("CharacterAI on 'Gangster': there is no navigation mesh in the scene; it walks nowhere"), 1);
    EXPECT_TRUE(ai.paths.empty());
    EXPECT_TRUE(ai.states->inp.moveDirection == Vector3::Zero());
    EXPECT_TRUE(ai.shooting->hasTarget);  // it still shoots from where it stands
}
}  // namespace
