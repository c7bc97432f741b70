// The bullet pool: its start, its growth when every bullet flies, its order, and bullets
// that never hit coming back.

#include "WeaponTestKit.h"

namespace
{
// Checks how the bullet pool keeps its bullets: twenty made at the start, one more when none is
// idle, reuse in the order of return, and a single place in the queue per bullet. The tests take
// bullets with Get and give them back with ReturnToPool, comparing the idle count with the number
// made. The last one fires real shots from a gun and lets the bullets find their own way back.
TEST_F(WeaponsTest, PoolMakesTwentyAndGrowsByOneOnlyWhenAllFly)
{
    ProjectileBulletPool& pool = MakePool();
    ASSERT_EQ(ProjectileBulletPool::Instance(), &pool);
    EXPECT_EQ(pool.projectilePool.Count(), 20);
    EXPECT_EQ(CountBullets(), 20);

    std::vector<Projectile*> flying;
    // The first twenty calls empty the queue and the twenty-first finds nothing idle, so the pool
    // makes one more.
    for (int i = 0; i < 21; ++i) {
        Projectile* p = pool.Get({0, 1, 0}, {0, 0, 1});
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(p->Owner().ActiveSelf()) << "handed out still switched off";
        p->Owner().SetActive(true);
        flying.push_back(p);
    }
    EXPECT_EQ(pool.MadeCount(), 21);
    EXPECT_EQ(CountBullets(), 21);
    EXPECT_EQ(pool.projectilePool.Count(), 0);

    for (Projectile* p : flying)
        pool.ReturnToPool(p);
    // The extra bullet stays in the pool afterwards: it grows to 21 and does not shrink back.
    EXPECT_EQ(pool.projectilePool.Count(), 21);
    for (Projectile* p : flying)
        EXPECT_FALSE(p->Owner().ActiveSelf());
    pool.Get({}, {0, 0, 1});
    EXPECT_EQ(pool.MadeCount(), 21) << "an idle bullet is reused before another is made";
}

TEST_F(WeaponsTest, PoolHandsOutTheOldestReturnedFirst)
{
    ProjectileBulletPool& pool = MakePool();
    std::vector<Projectile*> all;
    // The queue is drained first, so it then holds just the bullets the test returns, in a known
    // order.
    for (int i = 0; i < 20; ++i)
        all.push_back(pool.Get({}, {0, 0, 1}));
    pool.ReturnToPool(all[7]);
    pool.ReturnToPool(all[2]);
    pool.ReturnToPool(all[12]);
    EXPECT_EQ(pool.Get({}, {0, 0, 1}), all[7]);
    EXPECT_EQ(pool.Get({}, {0, 0, 1}), all[2]);
    // Bullet 0 goes in behind 12, which is still waiting, so 12 comes out first and then 0. A
    // last-in, first-out pool would have handed out 12 at the very start.
    pool.ReturnToPool(all[0]);
    EXPECT_EQ(pool.Get({}, {0, 0, 1}), all[12]);
    EXPECT_EQ(pool.Get({}, {0, 0, 1}), all[0]);
}

TEST_F(WeaponsTest, PoolQueuesABulletReturnedTwiceOnlyOnce)
{
    ProjectileBulletPool& pool = MakePool();
    Projectile* p = pool.Get({}, {0, 0, 1});
    LogCapture log;
    pool.ReturnToPool(p);
    pool.ReturnToPool(p);
    // Taking one leaves 19 and the first return makes 20. Were the second return queued as well,
    // the same bullet could be handed to two shots at once.
    EXPECT_EQ(pool.projectilePool.Count(), 20);
    EXPECT_TRUE(log.Mentions("already idle")) << log.Dump();
}

// Bullets fired where nothing stops them come back once they are out of range or fall
// below the level, so a level with open sky does not make the pool grow for ever.
TEST_F(WeaponsTest, BulletsThatNeverHitComeBackToThePool)
{
    struct Case
    {
        const char* what;
        Vector3 dir;
        float maxRange, killHeight;
        float returnedBy;  // seconds
    };
    // Each case puts the other limit out of reach. The level shot must cover 30 units within 90
    // frames, and the downward one must fall from height 2 to below -10 within 30.
    const Case cases[] = {
        {"level into the distance", {0, 0, 1}, 30.0f, -1000.0f, 1.5f},
        {"down into a hole", {0, -1, 0}, 1000.0f, -10.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessWorld local(1.0f / 60.0f);
        local.System<Physics>();
        ProjectileBulletPool& pool = local.Spawn<ProjectileBulletPool>("Bullet Pool");
        local.Step();
        GameObject& o = local.CreateObject("Gun");
        o.SetPosition({0, 2, 0});
        Weapon& gun = o.AddComponent<HandGun>();
        gun.acuraccyAddition = 0.0f;
        local.Step();
        // The front of the queue is the next bullet to be handed out, so the limits set here apply
        // to the shot fired below.
        Projectile* p = pool.projectilePool.At(0);
        ASSERT_NE(p, nullptr);
        p->maxRange = c.maxRange;
        p->killHeight = c.killHeight;
        LogCapture quiet;
        gun.ShootProjectileBullet(c.dir, Color::Red);
        EXPECT_EQ(pool.projectilePool.Count(), 19);
        local.Step(int(c.returnedBy * 60.0f));
        EXPECT_EQ(pool.projectilePool.Count(), 20);
        EXPECT_FALSE(p->Owner().ActiveSelf());
        EXPECT_EQ(pool.MadeCount(), 20);
    }
}
}  // namespace
