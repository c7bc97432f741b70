// The weapon core: fire timing and spread, ammunition, reloads and the aim toggle, and
// where the player's shot goes.

#include "WeaponTestKit.h"

namespace
{
// Drives a single hand gun through frames of 0.125 s and checks its counters, flags and shots
// against times worked out in whole frames. PlayEffectsLocal spends the round and updates the
// spread, and ShootProjectileBullet then sends a pooled bullet on its way. Reloads run over
// several frames with interacting set, and the rounds move from bulletsLeft to currentBullets at
// the end. A gun's first frame also tops up its magazine from the reserve, so tests that need a
// part-filled magazine step once before they set the counts.
class WeaponFireTest : public WeaponsTest
{
protected:
    void SetUp() override
    {
        WeaponsTest::SetUp();
        // A binary-exact frame, so the strict comparisons are tested at their boundary.
        world.frameSeconds = 0.125f;
    }
};

TEST_F(WeaponFireTest, FireTimerAndSpreadUseStrictComparisons)
{
    struct Case
    {
        float fireRate;
        int framesBetween;  // of 0.125 s
        bool allowed;
        // Two means the second shot added to the first one's spread, one means the spread was
        // cleared in between. It is not read when the shot is not allowed.
        float spreadAfter;  // in units of acuraccyAddition, after the second shot
    };
    const Case cases[] = {
        {0.3f, 3, true, 2.0f},   // 0.375 s: allowed, spread builds up
        {0.3f, 5, true, 1.0f},   // 0.625 s: more than 0.5 s, spread reset first
        {0.5f, 4, false, 0.0f},  // exactly 0.5 s: not yet
        {0.5f, 5, true, 1.0f},
    };
    MakePool();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fireRate << " after " << c.framesBetween);
        HandGun& gun = MakeGun<HandGun>([&](HandGun& g) {
            g.fireRate = c.fireRate;
            g.acuraccyAddition = 2.0f;
            g.currentBullets = 10;
            g.bulletsPerMagezine = 10;
        });
        // One second is longer than both fire rates and the 0.5 s spread window, so the first shot
        // is allowed and starts from zero spread.
        Step(8);
        ASSERT_TRUE(gun.canFire);
        LogCapture quiet;
        gun.PlayEffectsLocal(Color::Red);
        EXPECT_FLOAT_EQ(gun.acuraccyReduction, 2.0f);
        EXPECT_TRUE(gun.canFire) << "a shot leaves canFire to the next timing step";
        Step(c.framesBetween);
        EXPECT_EQ(gun.canFire, c.allowed);
        if (c.allowed) {
            gun.PlayEffectsLocal(Color::Red);
            EXPECT_FLOAT_EQ(gun.acuraccyReduction, c.spreadAfter * 2.0f);
            // Two calls took the ten rounds down to eight without ShootProjectileBullet, so the
            // round is spent here and not when the bullet leaves.
            EXPECT_EQ(gun.currentBullets, 8);
        }
        Step(5);
        EXPECT_FLOAT_EQ(gun.acuraccyReduction, 0.0f) << "more than 0.5 s without a shot";
        world.Destroy(gun.Owner());
    }
}

TEST_F(WeaponFireTest, ReloadMovesWhatFitsAfterReloadTime)
{
    HandGun& gun = MakeGun<HandGun>([](HandGun& g) { g.reloadTime = 1.0f; });
    Step();
    // Set after the first frame, which would otherwise top up the magazine. There is room for 7
    // rounds but the reserve has 5, so the reload must end at 8 and 0.
    gun.currentBullets = 3;
    gun.bulletsPerMagezine = 10;
    gun.bulletsLeft = 5;
    gun.ReloadWeapon();
    EXPECT_TRUE(gun.interacting);
    Step(7);  // 0.875 s
    EXPECT_EQ(gun.currentBullets, 3);
    EXPECT_FALSE(gun.canFire) << "no shot while reloading";
    Step(2);
    EXPECT_FALSE(gun.interacting);
    EXPECT_EQ(gun.currentBullets, 8);
    EXPECT_EQ(gun.bulletsLeft, 0);
}

TEST_F(WeaponFireTest, FirstFrameFillsTheMagazineButAnEmptyStartStillReloads)
{
    HandGun& gun = MakeGun<HandGun>([](HandGun& g) {
        g.currentBullets = 0;
        g.bulletsPerMagezine = 10;
        g.bulletsLeft = 25;
        g.reloadTime = 1.0f;
    });
    EXPECT_TRUE(gun.interacting) << "enabled with an empty magazine";
    // The reload that began on enabling is still running when this frame moves 10 of the 25
    // reserve rounds. It ends about a second later with no room left to fill.
    Step();
    EXPECT_EQ(gun.currentBullets, 10);
    EXPECT_EQ(gun.bulletsLeft, 15);
    Step(8);
    EXPECT_FALSE(gun.interacting);
    EXPECT_EQ(gun.currentBullets, 10) << "the reload finds a full magazine";
}

TEST_F(WeaponFireTest, SwitchingAwayInTheMiddleOfAReloadMovesNoRounds)
{
    HandGun& gun = MakeGun<HandGun>([](HandGun& g) { g.reloadTime = 1.0f; });
    Step();
    gun.currentBullets = 3;
    gun.bulletsPerMagezine = 10;
    gun.bulletsLeft = 5;
    gun.ReloadWeapon();
    Step(4);
    // Half a second into the one-second reload. The 16 frames waited below, first inactive and
    // then active again, are 2 s each, so a reload that had survived the switch would have moved
    // its rounds by then.
    gun.Owner().SetActive(false);
    EXPECT_FALSE(gun.interacting);
    Step(16);
    gun.Owner().SetActive(true);
    EXPECT_FALSE(gun.interacting) << "a magazine that is not empty starts no reload";
    Step(16);
    EXPECT_EQ(gun.currentBullets, 3);
    EXPECT_EQ(gun.bulletsLeft, 5);

    gun.Owner().SetActive(false);
    gun.currentBullets = 0;
    gun.Owner().SetActive(true);
    EXPECT_TRUE(gun.interacting) << "switching back to an empty magazine reloads";
    Step(9);
    EXPECT_EQ(gun.currentBullets, 5);
    EXPECT_EQ(gun.bulletsLeft, 0);
}

TEST_F(WeaponFireTest, AimToggleDuringAReloadWaitsForItsEnd)
{
    GameObject& rig = world.CreateObject("Rig");
    Camera& cam = rig.AddComponent<Camera>();
    HandGun& gun = MakeGun<HandGun>(
        [](HandGun& g) {
            g.canAim = true;
            g.reloadTime = 1.0f;
            g.aimFov = 40.0f;
            g.aimingPosition = {0, -0.1f, 0.3f};
        },
        &rig, {0.2f, -0.2f, 0.5f});
    Step();
    gun.currentBullets = 1;
    gun.bulletsPerMagezine = 10;
    gun.bulletsLeft = 20;
    gun.ReloadWeapon();
    Tap("Fire2");
    // The toggle is remembered in aimInput at once, while aiming stays off as long as the reload
    // keeps interacting set.
    EXPECT_TRUE(gun.aimInput);
    EXPECT_FALSE(gun.aiming);
    Step(6);
    EXPECT_FALSE(gun.aiming);
    EXPECT_NEAR(cam.fieldOfView, 60.0f, 1e-3f);
    Step(3);
    EXPECT_FALSE(gun.interacting);
    EXPECT_TRUE(gun.aiming) << "aiming resumes by itself";
    // Five seconds for the view to settle. The field of view need only come within 0.05 of its
    // target, but the gun's position must match exactly.
    Step(40);
    EXPECT_NEAR(cam.fieldOfView, 40.0f, 0.05f);
    EXPECT_EQ(gun.Owner().LocalPosition(), gun.aimingPosition);
    Tap("Fire2");
    EXPECT_FALSE(gun.aiming);
    Step(40);
    EXPECT_NEAR(cam.fieldOfView, 60.0f, 0.05f);
    EXPECT_EQ(gun.Owner().LocalPosition(), Vector3(0.2f, -0.2f, 0.5f)) << "back to the first frame's place";
}

TEST_F(WeaponFireTest, AddAmmoCapsTheReserveAndReloadsAnEmptyMagazine)
{
    struct Case
    {
        int reserve, magazine, count;
        int reserveAfter;
        bool reloads;
    };
    // A reserve of 45 plus 30 would be 75 and stops at the cap of 50. A count of 0 or -4 adds
    // nothing, yet still starts the reload of an empty magazine. The reserve is read before any
    // frame passes, so the 12 rounds of the last case have not yet moved.
    const Case cases[] = {
        {45, 5, 30, 50, false}, {10, 5, 5, 15, false}, {60, 5, 10, 60, false},  // above the cap already: never lowered
        {10, 0, 0, 10, true},   {10, 0, -4, 10, true}, {0, 0, 12, 12, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reserve << " + " << c.count);
        HandGun& gun = MakeGun<HandGun>();
        Step();
        gun.maxBullets = 50;
        gun.bulletsPerMagezine = 10;
        gun.currentBullets = c.magazine;
        gun.bulletsLeft = c.reserve;
        gun.AddAmmo(c.count);
        EXPECT_EQ(gun.bulletsLeft, c.reserveAfter);
        EXPECT_EQ(gun.interacting, c.reloads);
        world.Destroy(gun.Owner());
    }
}

TEST_F(WeaponFireTest, AnEmptyGunWithNoReserveStaysSilent)
{
    ProjectileBulletPool& pool = MakePool();
    HandGun& gun = MakeGun<HandGun>([](HandGun& g) {
        g.fireSound = AudioClip::Load("shot_pistol");
        g.bulletsPerMagezine = 10;
    });
    Step(5);
    // Forgets whatever was played during the first frames, so the count below covers the shot
    // attempt alone.
    Sounds().ClearHistory();
    const float timer = gun.fireTimer;
    gun.PlayEffectsLocal(Color::Red);
    EXPECT_FALSE(gun.interacting) << "no reload without a reserve";
    EXPECT_FALSE(gun.muzzleFlash->IsPlaying());
    // An unchanged timer shows that the attempt did not count as a shot for the fire rate or the
    // spread.
    EXPECT_EQ(gun.fireTimer, timer);
    EXPECT_EQ(gun.currentBullets, 0);
    EXPECT_EQ(Sounds().PlayedCount(), 0);
    EXPECT_EQ(pool.projectilePool.Count(), 20);
}

TEST_F(WeaponFireTest, PlayerShotAimsAtTheCentreHitOrElseAlongTheMuzzle)
{
    // The camera looks along +z; the gun beside it points its muzzle along +x.
    GameObject& rig = world.CreateObject("Main Camera");
    rig.SetTag("MainCamera");
    rig.AddComponent<Camera>();
    HandGun& gun =
        MakeGun<HandGun>([](HandGun& g) { g.range = 50.0f; }, &rig, {0.3f, 0, 0}, Quaternion::Euler(0, 90, 0));
    ProjectileBulletPool& pool = MakePool();
    gun.currentBullets = 5;
    Step();
    LogCapture quiet;
    // Fetched before the shot, because firing takes the bullet at the front out of the pool.
    Projectile* first = pool.projectilePool.At(0);
    gun.PlayEffectsLocal(Color::Red);
    gun.ShootProjectileBullet(Color::Red, Physics::ALL_LAYERS);
    ASSERT_TRUE(first->Owner().ActiveSelf());
    EXPECT_NEAR(Vector3::Dot(first->velocity.Normalized(), Vector3::Right()), 1.0f, 1e-4f) << "nothing hit: the muzzle";
    EXPECT_NEAR(first->velocity.Magnitude(), first->speed, 1e-3f);

    MakeWall("Wall", {0, 0, 20}, {10, 10, 1});
    Step();
    Projectile* second = pool.projectilePool.At(0);
    gun.PlayEffectsLocal(Color::Red);
    gun.ShootProjectileBullet(Color::Red, Physics::ALL_LAYERS);
    // The wall is centred at z = 20 and 1 deep, so its near face is at 19.5. The direction is
    // taken from the bullet's own start, since the gun sits to the side of the camera and a bullet
    // flying parallel to the view would miss the point.
    const Vector3 toHit = (Vector3(0, 0, 19.5f) - second->Owner().Position()).Normalized();
    EXPECT_NEAR(Vector3::Dot(second->velocity.Normalized(), toHit), 1.0f, 1e-4f) << "towards the centre's hit";
    EXPECT_EQ(second->color, Color::Red);
    EXPECT_EQ(gun.currentBullets, 3);
}
}  // namespace
