// The arena's stand-in enemy gunner: it fires only at a living target in range and in sight.

#include "weapons/ArenaShooter.h"
#include "WeaponTestKit.h"

namespace
{
// Checks when the arena's gunner agrees to fire, by calling Fire directly and comparing its answer
// with the scene around it. MakeTarget and MakeShooter build their objects switched off, so the
// fields are filled in before the components wake, and the shooter is pointed at the target's
// Actor. A shot that is allowed is followed through to the target, which must be hit once with the
// shooter's own damage.
class ArenaShooterTest : public WeaponsTest
{
protected:
    // A target body of team 1 at `pos` with a capsule-sized box.
    Actor& MakeTarget(Vector3 pos)
    {
        GameObject& o = world.CreateObject("Target");
        o.SetActive(false);
        o.SetPosition(pos);
        o.AddComponent<Actor>().actorID = 1;
        // At the height of 1.8 used by the tests, a box 3.6 tall reaches from the ground at 0 up
        // to 3.6.
        o.AddComponent<BoxCollider>().size = {0.8f, 3.6f, 0.8f};
        o.AddComponent<TestTarget>();
        o.SetActive(true);
        return *o.GetComponent<Actor>();
    }
    ArenaShooter& MakeShooter(Actor& target)
    {
        GameObject& o = world.CreateObject("Gangster");
        o.SetActive(false);
        o.AddComponent<Actor>().actorID = 0;
        ArenaShooter& s = o.AddComponent<ArenaShooter>();
        s.target = &target;
        s.spread = 0.0f;
        // With active off and no spread, the explicit Fire call is what shoots and the bullet goes
        // straight, so one call can be matched to one hit.
        s.active = false;
        o.SetActive(true);
        return s;
    }
};

TEST_F(ArenaShooterTest, FiresOnlyAtATargetInRangeAndInSight)
{
    struct Case
    {
        const char* name;
        float distance;
        bool wall;
        bool fires;
    };
    const Case cases[] = {
        {"in range, clear", 10.0f, false, true},
        {"beyond range", 40.0f, false, false},
        {"behind a wall", 10.0f, true, false},
    };
    MakePool();
    float x = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one world and stand at x = 100, 200 and 300, far enough apart that the
        // wall and targets of one stay out of another's line of fire.
        x += 100.0f;  // each case on its own stretch of ground
        Actor& target = MakeTarget({x, 1.8f, c.distance});
        if (c.wall)
            MakeWall("Wall", {x, 1.5f, c.distance * 0.5f}, {6, 6, 0.3f});
        ArenaShooter& shooter = MakeShooter(target);
        shooter.Owner().SetPosition({x, 0, 0});
        Step(3);
        EXPECT_EQ(shooter.Fire(), c.fires);
        if (!c.fires)
            continue;
        for (int f = 0; f < 60; ++f)
            Step();
        const TestTarget* hitBody = target.Owner().GetComponent<TestTarget>();
        EXPECT_EQ(hitBody->hits, 1);
        EXPECT_FLOAT_EQ(hitBody->last.damage, shooter.damage);
    }
}

TEST_F(ArenaShooterTest, HoldsFireWhenTheTargetIsDeadOrThereIsNoPool)
{
    Actor& target = MakeTarget({0, 1.8f, 8.0f});
    ArenaShooter& shooter = MakeShooter(target);
    Step();
    {
        LogCapture log;
        // This comes before MakePool because the refusal under test needs a world without a pool.
        EXPECT_FALSE(shooter.Fire());
        EXPECT_TRUE(log.Mentions("no ProjectileBulletPool"));
    }
    MakePool();
    // The target is 8 units away and in clear view, so with the pool in place its death is the one
    // reason left to refuse.
    target.Owner().GetComponent<TestTarget>()->SetIsDead(true);
    EXPECT_FALSE(shooter.Fire());
}
}  // namespace
