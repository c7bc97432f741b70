// Bullets in flight: sub-stepped sweeps, what a hit does to the target, the shooter, the
// impact effect and the pool.

#include "WeaponTestKit.h"
#include "characters/CharacterHealth.h"
#include "effects/EffectsManager.h"
#include "effects/GlobalPhysicsMaterials.h"
#include "engine/ui/Text.h"
#include "hud/MainNotification.h"
#include "hud/NotificationManager.h"

namespace
{
// Follows bullets from the gun to whatever they strike and checks the consequences: damage, the
// kill count, the notice on the HUD, the impact effect and sound, and the return to the pool.
// MakeShooter hangs a gun under an Actor, which is how a hit finds its attacker and team, and
// MakeEffects supplies three effects to tell apart. A test fires once or more, steps until the
// bullets must have landed, and then reads the target, the shooter and the pool. CheckKill holds
// the steps shared by the tests of the kill notices.
class ProjectileTest : public WeaponsTest
{
protected:
    // An effects manager with three impact effects and `listed` as the surface list.
    EffectsManager& MakeEffects()
    {
        GameObject& o = world.CreateObject("Effects");
        o.SetActive(false);
        EffectsManager& fx = o.AddComponent<EffectsManager>();
        // The manager keeps a pointer to the fixture's own surface list, so a test chooses the
        // materials by filling surfaces.
        fx.materials = &surfaces;
        for (int i = 0; i < 3; ++i) {
            GameObject& e = world.CreateObject("Impact " + std::to_string(i));
            ParticleSystem& ps = e.AddComponent<ParticleSystem>();
            // The effects must not start by themselves, since Played takes a playing effect as
            // proof of an impact.
            ps.playOnAwake = false;
            fx.bulletImpactEffects.emplace_back(&ps);
        }
        o.SetActive(true);
        Step();
        return fx;
    }

    // The shooter's gun at the origin, facing +z, on an actor of `team`.
    Weapon& MakeShooter(int team, float power = 20.0f)
    {
        GameObject& body = world.CreateObject("Shooter");
        body.AddComponent<Actor>().actorID = team;
        return MakeGun<MachineGun>([&](MachineGun& g) { g.gunPower = power; }, &body);
    }

    // Where the effect of element i now is, or nullptr when it never played.
    ParticleSystem* Played(EffectsManager& fx, size_t i)
    {
        ParticleSystem* ps = fx.bulletImpactEffects[i].Get();
        return ps && ps->IsPlaying() ? ps : nullptr;
    }

    void CheckKill(int shooterTeam, int targetTeam, const char* notice);

    GlobalPhysicsMaterials surfaces;
};

TEST_F(ProjectileTest, SubSteppedSweepStopsAtAThinWall)
{
    for (int steps : {1, 4}) {
        SCOPED_TRACE(steps);
        HeadlessWorld local(1.0f / 60.0f);
        local.System<Physics>();
        ProjectileBulletPool& pool = local.Spawn<ProjectileBulletPool>("Bullet Pool");
        local.Step();
        GameObject& wall = local.CreateObject("Thin Wall");
        wall.SetActive(false);
        wall.SetPosition({0, 0, 20.0f});
        // A wall 0.05 thick is easily jumped over by a fast bullet that is only checked where it
        // stands each frame. The sweep has to catch it, whether the frame is taken in one step or
        // four.
        wall.AddComponent<BoxCollider>().size = {6, 6, 0.05f};
        wall.SetActive(true);
        GameObject& o = local.CreateObject("Gun");
        Weapon& gun = o.AddComponent<MachineGun>();
        gun.acuraccyAddition = 0.0f;
        local.Step();
        // The front of the queue is the bullet the next shot takes, so the step count is set on
        // the one that flies.
        Projectile* p = pool.projectilePool.At(0);
        p->projectileStepPridiction = steps;
        LogCapture quiet;
        gun.ShootProjectileBullet(Vector3{0, 0, 20.0f}, Color::Blue);
        float furthest = 0.0f;
        for (int f = 0; f < 60 && p->Owner().ActiveSelf(); ++f) {
            local.Step();
            furthest = std::max(furthest, p->Owner().Position().z);
        }
        EXPECT_FALSE(p->Owner().ActiveSelf()) << "stopped by the wall and back in the pool";
        EXPECT_EQ(pool.projectilePool.Count(), 20);
        // The wall is centred at 20 and 0.05 thick, so its front face is at 20 - 0.025 = 19.975.
        // The lower bound of 18.5 shows that the bullet really got there and was not taken back
        // early.
        EXPECT_LT(furthest, 19.975f) << "never passed the wall's front face";
        EXPECT_GT(furthest, 18.5f);
    }
}

// A bullet of `shooterTeam` killing a character of `targetTeam`.
void ProjectileTest::CheckKill(int shooterTeam, int targetTeam, const char* notice)
{
    GameObject& hud = world.CreateObject("HUD");
    NotificationManager& notes = hud.AddComponent<NotificationManager>();
    notes.mainNotifTemplate.name = "MainNotification";
    notes.mainNotifContainer = &world.CreateObject("Main", &hud);
    MakePool();
    MakeEffects();
    // A power of 30 against a health of 25 makes a single hit deadly, so one shot must give
    // exactly one hit, one kill and one notice.
    Weapon& gun = MakeShooter(shooterTeam, 30.0f);
    Actor& shooter = *gun.Owner().Parent()->GetComponent<Actor>();
    TestTarget& target = MakeTarget("Target", {0, 0, 10}, targetTeam, 25.0f);
    Step();
    LogCapture log;
    gun.ShootProjectileBullet(Vector3{0, 0, 10}, Color::Green);
    Step(30);
    EXPECT_EQ(target.hits, 1);
    EXPECT_FLOAT_EQ(target.last.damage, 30.0f);
    EXPECT_EQ(target.last.col, Color::Green);
    EXPECT_EQ(target.last.attacker.Get(), &shooter);
    // The direction points from the shooter towards the target, along +z here.
    EXPECT_EQ(target.last.attackDirection.z > 0.0f, true);
    EXPECT_TRUE(target.IsDead());
    EXPECT_EQ(shooter.kills, 1);
    ASSERT_EQ(notes.mainNotiffs.size(), 1u);
    EXPECT_EQ(notes.mainNotiffs[0]->notifText->text, notice);
}

TEST_F(ProjectileTest, KillingAnEnemyCountsForTheShooter)
{
    CheckKill(1, 0, "Enemy Down");
}

TEST_F(ProjectileTest, KillingAnAllyIsNamedAsSuch)
{
    // The wording does not compare shooter and victim: they are on different teams here too, yet a
    // victim of team 1 is announced as an ally. The shooter still gets the kill.
    CheckKill(0, 1, "Ally Down");
}

TEST_F(ProjectileTest, AKillWithNoNotificationManagerStillCounts)
{
    MakePool();
    MakeEffects();
    Weapon& gun = MakeShooter(1, 30.0f);
    TestTarget& target = MakeTarget("Target", {0, 0, 10}, 0, 25.0f);
    Step();
    LogCapture log;
    gun.ShootProjectileBullet(Vector3{0, 0, 10}, Color::Green);
    Step(30);
    EXPECT_TRUE(target.IsDead());
    EXPECT_EQ(gun.Owner().Parent()->GetComponent<Actor>()->kills, 1);
    // The text is matched as the game logs it, spelling included, so a change to the message has
    // to be made here as well.
    EXPECT_EQ(log.Count("There is no Notofication manager in the scene"), 1) << log.Dump();
}

// The shipped pistol against a character's own health: two hits of its gunPower kill, the
// kill is announced and counted once, and a third bullet into the body does not count again.
TEST_F(ProjectileTest, ThePistolKillsACharacterThroughItsHealth)
{
    GameObject& hud = world.CreateObject("HUD");
    NotificationManager& notes = hud.AddComponent<NotificationManager>();
    notes.mainNotifTemplate.name = "MainNotification";
    notes.mainNotifContainer = &world.CreateObject("Main", &hud);
    ProjectileBulletPool& pool = MakePool();
    MakeEffects();
    GameObject& player = world.CreateObject("Player");
    Actor& shooter = player.AddComponent<Actor>();
    shooter.actorID = 1;
    // The pistol is made under the player, whose Actor is then credited with the kill.
    GameObject* pistol = world.Instantiate(*Resources::LoadTemplate("Deagle"), {}, {}, &player);
    ASSERT_NE(pistol, nullptr);
    Weapon& gun = *pistol->GetComponent<Weapon>();
    gun.acuraccyAddition = 0.0f;  // every shot on the body
    BoxCollider& body = MakeWall("Gangster", {0, 0, 12}, {1, 2, 1});
    body.Owner().AddComponent<Actor>().actorID = 0;
    // The body is switched off while the health component is added, so startingHealth is already
    // 35 when the component wakes.
    body.Owner().SetActive(false);
    CharacterHealth& health = body.Owner().AddComponent<CharacterHealth>();
    // With 35 health, the second hit kills if gunPower is at least 17.5 and below 35, and the
    // third bullet then meets a dead body.
    health.startingHealth = 35.0f;
    body.Owner().SetActive(true);
    Step();
    LogCapture quiet;
    for (int shot = 0; shot < 3; ++shot) {
        gun.ShootProjectileBullet(Vector3{0, 0, 12}, Color::Red);
        // Half a second between shots lets each bullet land before the next one leaves, so the
        // hits come one at a time.
        Step(30);
    }
    EXPECT_TRUE(health.IsDead());
    EXPECT_EQ(shooter.kills, 1);
    ASSERT_EQ(notes.mainNotiffs.size(), 1u);
    EXPECT_EQ(notes.mainNotiffs[0]->notifText->text, "Enemy Down");
    EXPECT_EQ(pool.projectilePool.Count(), 20);
}

TEST_F(ProjectileTest, SameTeamHitDoesNoDamageButPlaysTheImpactAndReturns)
{
    ProjectileBulletPool& pool = MakePool();
    EffectsManager& fx = MakeEffects();
    Weapon& gun = MakeShooter(2);
    TestTarget& mate = MakeTarget("Mate", {0, 0, 8}, 2);
    Step();
    Projectile* p = pool.projectilePool.At(0);
    // The clip is set on the bullet at the front of the queue, the one this shot uses, so the
    // sound can be recognised afterwards.
    p->impactClips = {AudioClip::Load("impact_body")};
    Sounds().ClearHistory();
    LogCapture log;
    gun.ShootProjectileBullet(Vector3{0, 0, 8}, Color::Yellow);
    Step(30);
    EXPECT_EQ(mate.hits, 0);
    EXPECT_FLOAT_EQ(mate.health, 100.0f);
    EXPECT_EQ(gun.Owner().Parent()->GetComponent<Actor>()->kills, 0);
    ASSERT_NE(Played(fx, 0), nullptr);
    // The effect sits on the surface that was struck, not at the target's centre: 8 less half the
    // box's depth is 7.5.
    EXPECT_NEAR(Played(fx, 0)->Owner().Position().z, 7.5f, 0.01f);
    EXPECT_FALSE(p->Owner().ActiveSelf());
    EXPECT_EQ(pool.projectilePool.Count(), 20);
    bool impactHeard = false;
    // Both conditions are needed: the clip names the impact, and atPoint shows that it was played
    // at a place in the world.
    for (int i = 0; i < Sounds().PlayedCount(); ++i)
        impactHeard = impactHeard || (Sounds().Played(i)->atPoint && Sounds().Played(i)->clip == p->impactClips[0]);
    EXPECT_TRUE(impactHeard);
}

TEST_F(ProjectileTest, ImpactEffectFollowsTheSurfaceMaterialInTheShotsColour)
{
    PhysicsMaterial* concrete = PhysicsMaterial::Find("Concrete");
    PhysicsMaterial* metal = PhysicsMaterial::Find("Metal");
    PhysicsMaterial* wood = PhysicsMaterial::Find("Wood");
    // A material's place in this list is the number of its effect: concrete 0, metal 1, wood 2.
    surfaces.phMatreials = {concrete, metal, wood};
    struct Case
    {
        const char* what;
        PhysicsMaterial* material;
        size_t effect;
    };
    // An unlisted material and a missing one both fall back to effect 0, the one concrete uses
    // too.
    const Case cases[] = {
        {"listed at index 2", wood, 2},
        {"listed at index 1", metal, 1},
        {"not listed", PhysicsMaterial::Find("Dirt"), 0},
        {"no material", nullptr, 0},
    };
    MakePool();
    EffectsManager& fx = MakeEffects();
    Weapon& gun = MakeShooter(1);
    LogCapture quiet;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The effects are stopped first, since one still playing from the previous case would be
        // taken for a hit in this one.
        for (Handle<ParticleSystem>& e : fx.bulletImpactEffects)
            if (ParticleSystem* ps = e.Get())
                ps->Stop();
        BoxCollider& wall = MakeWall("Wall", {0, 0, 6}, {4, 4, 0.2f}, c.material);
        const Color paint(0.2f, 0.4f, 0.9f, 1.0f);
        gun.ShootProjectileBullet(Vector3{0, 0, 6}, paint);
        Step(20);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(Played(fx, i) != nullptr, i == c.effect) << "effect " << i;
        if (ParticleSystem* ps = Played(fx, c.effect)) {
            // The wall is 0.2 deep and centred at 6, so its near face is at 5.9.
            EXPECT_NEAR(ps->Owner().Position().z, 5.9f, 0.01f);
            EXPECT_EQ(ps->startColor, paint);
        }
        // The next wall goes to the same place, so this one is removed, and a frame is stepped,
        // before another is put up.
        world.Destroy(wall.Owner());
        Step();
    }
}

TEST_F(ProjectileTest, AHitEndsTheFlightSoNothingCountsTwice)
{
    ProjectileBulletPool& pool = MakePool();
    MakeEffects();
    Weapon& gun = MakeShooter(1);
    // Both boxes lie inside one frame's chord: only the nearer one is hit.
    TestTarget& front = MakeTarget("Front", {0, 0, 5.0f}, 0);
    TestTarget& back = MakeTarget("Back", {0, 0, 6.05f}, 0);
    // The thin front box ends at 5.025, leaving the second box close behind it. A bullet that went
    // on after its first hit would reach the second in the same frame.
    front.Owner().GetComponent<BoxCollider>()->size = {1, 2, 0.05f};
    Step();
    LogCapture quiet;
    gun.ShootProjectileBullet(Vector3{0, 0, 5}, Color::Red);
    Step(60);
    EXPECT_EQ(front.hits, 1);
    EXPECT_EQ(back.hits, 0);
    EXPECT_EQ(pool.projectilePool.Count(), 20);
    // Had the hit returned the bullet twice or lost it, the idle count would no longer match the
    // twenty bullets made.
    EXPECT_EQ(pool.MadeCount(), 20);
}

TEST_F(ProjectileTest, ABulletFiredStraightUpFallsBackOntoWhatLiesBelow)
{
    ProjectileBulletPool& pool = MakePool();
    MakeEffects();
    GameObject& body = world.CreateObject("Shooter");
    body.AddComponent<Actor>().actorID = 1;
    // Turning by -90 degrees about x points the gun's +z straight up.
    Weapon& gun = MakeGun<HandGun>([](HandGun&) {}, &body, {0, 1, 0}, Quaternion::Euler(-90, 0, 0));
    TestTarget& below = MakeTarget("Below", {0, -1.5f, 0}, 0);
    // Centred at -1.5 and one unit tall, the box has its top at -1, below the gun at height 1. Its
    // width of 4 allows for the slight sideways drift of the shot.
    below.Owner().GetComponent<BoxCollider>()->size = {4, 1, 4};
    Step();
    LogCapture quiet;
    gun.ShootProjectileBullet(Vector3{0.02f, 40, 0}, Color::White);
    // The hit is pinned to a window: none after 450 frames, 7.5 seconds, and exactly one after 90
    // more, at 9 seconds. A change to the bullet's speed or gravity moves it out of that window.
    Step(int(7.5f * 60));
    EXPECT_EQ(below.hits, 0) << "still on its way up and down";
    Step(90);
    EXPECT_EQ(below.hits, 1);
    EXPECT_EQ(pool.projectilePool.Count(), 20);
}
}  // namespace
