// The arena's fire driver in the Arena scene, headless: how the fire control, the number
// keys, R and the pointer reach the held gun.

#include <gtest/gtest.h>

#include "app/GameTypes.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/input/Input.h"
#include "support/TempDir.h"
#include "weapons/ArenaFireDriver.h"
#include "weapons/Weapon.h"

namespace
{
// Starts each test in a loaded Arena scene with the pistol drawn, and offers Step and Key to play
// input into it frame by frame. Input and application state are global, so they are reset before
// the scene loads and again afterwards.
class ArenaDriver : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterGameTypes();
        // Set before the scene loads, so that persistent data resolves to the test's own folder
        // from the start.
        Paths::SetPersistentDataPath(data.path);
        Input::Feed::Reset();
        Application::Reset();
        PrepareWorld(world);
        ASSERT_TRUE(world.LoadScene("Arena").loaded);
        driver = world.FindObject("Player")->GetComponent<ArenaFireDriver>();
        ASSERT_NE(driver, nullptr);
        Step(60);  // past the draw: the pistol may fire
    }
    void TearDown() override
    {
        Input::Feed::Reset();
        Application::Reset();
    }
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            world.Step(1);
            // Ending the input frame after each step is what limits a press to one frame of
            // "down"; 60 steps make one second.
            Input::Feed::EndFrame(1.0f / 60.0f);
        }
    }
    // Takes two frames, one pressed and one released, so a later call with the same key gives a
    // new press.
    void Key(KeyCode k)
    {
        Input::Feed::SetKey(k, true);
        Step();
        Input::Feed::SetKey(k, false);
        Step();
    }
    // The empty hand counts as a gun here, so the result should be 1 even when no weapon is held.
    int ActiveGuns() const
    {
        int n = driver->emptyHand.Get()->Owner().ActiveSelf() ? 1 : 0;
        for (const Handle<Weapon>& w : driver->weapons)
            n += w.Get()->Owner().ActiveSelf() ? 1 : 0;
        return n;
    }

    // Declared before the world, so it is destroyed after it and the folder outlives the scene.
    TempDir data;
    HeadlessWorld world;
    ArenaFireDriver* driver = nullptr;
};
}  // namespace

TEST_F(ArenaDriver, HoldingFireShootsOnceWithAPistolAndRepeatsWithARifle)
{
    struct Case
    {
        KeyCode key;
        // At one shot per 0.25 s, 1.5 s has room for 6; 5 is accepted as well.
        int minShots, maxShots;
    };
    // 1.5 s held: the pistol fires once; the M4 (0.25 s) fires at its own rate.
    const Case cases[] = {{KeyCode::Alpha1, 1, 1}, {KeyCode::Alpha4, 5, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.key));
        Key(c.key);
        // Gives the newly chosen gun a second to finish its draw before the counts are taken.
        Step(60);
        const int before = driver->shots;
        const int rounds = driver->Held()->currentBullets;
        Input::Feed::SetButton("Fire1", true);
        Step(90);
        Input::Feed::SetButton("Fire1", false);
        Step();
        const int fired = driver->shots - before;
        EXPECT_GE(fired, c.minShots);
        EXPECT_LE(fired, c.maxShots);
        EXPECT_EQ(driver->Held()->currentBullets, rounds - fired) << "one round a shot";
    }
}

TEST_F(ArenaDriver, NumberKeysHoldExactlyOneGun)
{
    struct Press
    {
        KeyCode key;
        int index;
    };
    // The order matters: 9 has no gun and follows 0, so the empty hand must simply stay. For the
    // others digit n selects index n - 1.
    const Press keys[] = {{KeyCode::Alpha5, 4},
                          {KeyCode::Alpha2, 1},
                          {KeyCode::Alpha0, ArenaFireDriver::EMPTY_HAND},
                          {KeyCode::Alpha9, ArenaFireDriver::EMPTY_HAND},
                          {KeyCode::Alpha3, 2}};
    for (const Press& k : keys) {
        SCOPED_TRACE(static_cast<int>(k.key));
        Key(k.key);
        EXPECT_EQ(driver->currentWeapon, k.index) << "a key without a gun changes nothing";
        EXPECT_EQ(ActiveGuns(), 1);
        EXPECT_TRUE(driver->Held()->Owner().ActiveSelf());
    }
}

TEST_F(ArenaDriver, ReloadKeyFillsTheMagazineFromTheReserve)
{
    Weapon* pistol = driver->Held();
    Key(KeyCode::R);
    EXPECT_FALSE(pistol->interacting) << "a full magazine does not reload";
    Input::Feed::SetButton("Fire1", true);
    Step();
    Input::Feed::SetButton("Fire1", false);
    Step(40);
    ASSERT_EQ(pistol->currentBullets, pistol->bulletsPerMagezine - 1);
    const int reserve = pistol->bulletsLeft;
    Key(KeyCode::R);
    EXPECT_TRUE(pistol->interacting);
    // The cast drops a fraction of a frame, and the 5 extra frames more than cover it.
    Step(int(pistol->reloadTime * 60) + 5);
    EXPECT_EQ(pistol->currentBullets, pistol->bulletsPerMagezine);
    // The reserve pays only for the one missing round, not for a whole magazine.
    EXPECT_EQ(pistol->bulletsLeft, reserve - 1);
}

TEST_F(ArenaDriver, EscapeFreesThePointerAndTheClickBackDoesNotShoot)
{
    EXPECT_TRUE(Application::CursorLocked());
    Key(KeyCode::Escape);
    EXPECT_FALSE(Application::CursorLocked());
    EXPECT_TRUE(Application::CursorVisible());
    const int before = driver->shots;
    // The same press fires a shot in the tests above; with the pointer free it is used up by
    // taking the pointer back.
    Input::Feed::SetButton("Fire1", true);
    Step();
    Input::Feed::SetButton("Fire1", false);
    Step();
    EXPECT_TRUE(Application::CursorLocked()) << "the click takes the pointer back";
    EXPECT_EQ(driver->shots, before) << "and fires nothing";
}
