// The player's firing controller: the screen-centre ray, automatic fire at an enemy under
// the crosshair, the fire control and the reload key, the crosshair decisions it hands
// to the HUD, and the paint colour of its shots.

#include "ArsenalKit.h"

namespace
{
// Drives the player's firing controller through whole frames and reads back what it did: rounds
// left in the magazine, crosshair updates and the colour of the bullets. Armed builds the usual
// setting, with a pool, save data, a player with a pistol and a two-colour palette, and Wake then
// switches the player on. Targets stand at the camera's height of 1.5 so that the ray through the
// screen centre meets them. Most checks compare currentBullets with the 10 rounds the kit loads.
class PlayerFireTest : public ArsenalTest
{
protected:
    // The player holding a pistol (fireRate 0.25 s, 10 in the magazine) with a pool.
    HandGun& Armed()
    {
        // The pool, the data and the palette are in place before Wake, because the inventory and
        // firing controller start there and pick up the selected gun.
        MakePool();
        MakeData(0);
        MakePlayer();
        fire->paintData.colors = {Color::Red, Color::Blue};
        Wake();
        // The cast holds because selected gun 0 is the Deagle, which the kit builds as a HandGun.
        return *static_cast<HandGun*>(Held());
    }
    Projectile* LastFlying()
    {
        std::vector<Projectile*> all;
        world.FindAll(all);
        return all.empty() ? nullptr : all.back();
    }
};
}  // namespace

TEST_F(PlayerFireTest, EnemyUnderTheCrosshairIsShotAtTheGunsFireRateWithoutATouch)
{
    HandGun& gun = Armed();
    MakeTarget("Enemy", {0, 1.5f, 10}, 0);
    Step(60);
    const int shots = 10 - gun.currentBullets;
    // One shot per 0.25 seconds gives about four in these 60 frames. The lower bound leaves room
    // for a first shot that comes a little late.
    EXPECT_GE(shots, 3);
    EXPECT_LE(shots, 4);
    EXPECT_TRUE(fire->crossHairHasTarget);
    EXPECT_EQ(fire->crossHairTarget.Get()->actorID, 0);
}

// Who is under the crosshair decides the shot and what the HUD is told.
TEST_F(PlayerFireTest, CrosshairDecisionsByWhatTheCentreRaySees)
{
    struct Case
    {
        const char* name;
        int team;  // -1: scenery without an Actor; -2: nothing at all
        float distance;
        bool shoots;
        bool told;
        bool hasTarget;
    };
    // Being told and having a target differ: scenery updates the crosshair without a target, while
    // an empty ray sends no update. An enemy at 520 units counts as an empty ray.
    const Case cases[] = {
        {"enemy", 0, 10, true, true, true},
        {"ally", 1, 10, false, true, true},
        {"scenery", -1, 10, false, true, false},
        {"nothing", -2, 10, false, false, false},
        {"enemy beyond 500 m", 0, 520, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Armed builds a new player, pool and data for each case, so those of the previous case
        // have to go first, persistent objects included.
        ClearWorld();
        HandGun& gun = Armed();
        if (c.team >= 0)
            MakeTarget("Target", {0, 1.5f, c.distance}, c.team);
        else if (c.team == -1)
            MakeWall("Wall", {0, 1.5f, c.distance}, {4, 4, 1});
        // Wake has already run a frame, so updates are counted from here and not from zero.
        const int before = fire->crossHairUpdates;
        Step(30);
        EXPECT_EQ(gun.currentBullets < 10, c.shoots);
        EXPECT_EQ(fire->crossHairUpdates > before, c.told);
        EXPECT_EQ(fire->crossHairHasTarget, c.hasTarget);
        EXPECT_EQ(fire->crossHairTarget.Get() != nullptr, c.hasTarget);
    }
}

TEST_F(PlayerFireTest, FireControlOnAnEnemyFiresTwiceInOneFrame)
{
    HandGun& gun = Armed();
    gun.fireRate = 100.0f;  // only the frame below may fire
    MakeTarget("Enemy", {0, 1.5f, 10}, 0);
    Step(3);
    ASSERT_EQ(gun.currentBullets, 10);
    // A timer of 200 against a fireRate of 100 makes the gun ready for this frame. Both shots then
    // leave in it, 10 down to 8, so the pressed shot does not wait for the fire rate after the
    // automatic one.
    gun.fireTimer = 200.0f;
    gun.canFire = true;
    Input::Feed::SetButton("Fire1", true);
    Step();
    EXPECT_EQ(gun.currentBullets, 8) << "the automatic shot and the pressed one";
    Step(5);
    EXPECT_EQ(gun.currentBullets, 8) << "holding Fire1 does not fire a single-shot gun again";
}

TEST_F(PlayerFireTest, AutomaticGunFiresWhileFire1IsHeld)
{
    MakePool();
    // Gun 1 is the G36, which the kit builds with autoFire on. With no enemy placed, the held
    // button is what fires it.
    MakeData(1);
    MakePlayer();
    Wake();
    Weapon& g36 = *Held();
    ASSERT_TRUE(g36.autoFire);
    Input::Feed::SetButton("Fire1", true);
    Step(60);
    EXPECT_GE(10 - g36.currentBullets, 3);
    Input::Feed::SetButton("Fire1", false);
    const int left = g36.currentBullets;
    Step(30);
    EXPECT_EQ(g36.currentBullets, left);
}

TEST_F(PlayerFireTest, ReloadKeyOnlyWithRoomInTheMagazineAndNotDuringAReload)
{
    HandGun& gun = Armed();
    Input::Feed::SetKey(KeyCode::R, true);
    Step();
    Input::Feed::SetKey(KeyCode::R, false);
    EXPECT_FALSE(gun.interacting) << "a full magazine is not reloaded";

    gun.currentBullets = 3;
    Input::Feed::SetKey(KeyCode::R, true);
    Step();
    Input::Feed::SetKey(KeyCode::R, false);
    ASSERT_TRUE(gun.interacting);
    Step(40);
    // A second press halfway does not start the reload over.
    Input::Feed::SetKey(KeyCode::R, true);
    Step();
    Input::Feed::SetKey(KeyCode::R, false);
    // The reload takes one second, and 40 + 1 + 25 frames after its start are 1.1 seconds. Had the
    // second press started it over at frame 41, it would still be running here.
    Step(25);
    EXPECT_FALSE(gun.interacting);
    EXPECT_EQ(gun.currentBullets, 10);
}

TEST_F(PlayerFireTest, EmptyMagazineShotReloadsInstead)
{
    HandGun& gun = Armed();
    gun.currentBullets = 0;
    gun.interacting = false;
    const int bullets = CountBullets();
    // The shot is asked for directly, without a frame in between, so the reload has to start
    // inside this call and no bullet may appear.
    fire->ShootProjectile(Color::Red);
    EXPECT_TRUE(gun.interacting);
    EXPECT_EQ(CountBullets(), bullets);
}

TEST_F(PlayerFireTest, ShotsTakeThePaletteColourInUseAtOnce)
{
    HandGun& gun = Armed();
    MakeTarget("Enemy", {0, 1.5f, 30}, 0);
    Step(20);
    ASSERT_LT(gun.currentBullets, 10);
    ASSERT_NE(LastFlying(), nullptr);
    EXPECT_EQ(LastFlying()->color, Color::Red);
    fire->paintData.currentColor = 1;
    const int fired = gun.currentBullets;
    // Waits for the next shot, however the fire rate falls, but gives up after 60 frames so that a
    // gun that stops firing fails the test and does not hang it.
    for (int i = 0; i < 60 && gun.currentBullets == fired; ++i)
        Step();
    ASSERT_LT(gun.currentBullets, fired);
    std::vector<Projectile*> all;
    world.FindAll(all);
    bool blue = false;
    // Red bullets from before may still be in the air, so one blue bullet among them is enough.
    for (Projectile* p : all)
        blue = blue || p->color == Color::Blue;
    EXPECT_TRUE(blue);
}

TEST_F(PlayerFireTest, NoInventoryOrNoHeldGunSkipsTheFrame)
{
    MakePool();
    MakeData(0);
    // Without an EmptyHand in the list there is nothing to fall back on, so dropping the Deagle
    // leaves no held weapon at all.
    MakePlayer({"Deagle"});
    Wake();
    MakeTarget("Enemy", {0, 1.5f, 10}, 0);
    handler->DropWeapon();
    ASSERT_EQ(Held(), nullptr);
    const int updates = fire->crossHairUpdates;
    Step(10);
    EXPECT_EQ(fire->crossHairUpdates, updates);
    // Just the inventory component goes, while the firing controller stays on the player. The
    // frames after it have no check of their own: they have to run through without a handler.
    world.Destroy(*handler);
    Step(10);
}
