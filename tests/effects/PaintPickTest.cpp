// The paint station: its rest at the start and after each use, what a use gives the
// player, and a station set for a palette index the player's palette lacks.

#include <gtest/gtest.h>

#include "app/GameTypes.h"
#include "characters/CharacterHealth.h"
#include "core/GameManager.h"
#include "effects/PaintPick.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiRect.h"
#include "hud/PlayerCanvas.h"
#include "weapons/PlayerFire.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponHandler.h"

namespace
{
// Rest times are counted in world steps: at time scale 1 the 10 s rest is 10 * SECOND = 600 steps.
constexpr int SECOND = 60;  // frames

// None of the entries is white, so a white reading can be told apart as the fallback for an index
// outside the palette.
const Color PALETTE[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0.2f, 0.4f, 1.0f, 1}};

// Builds a player with palette, health and rifle, a HUD with a colour swatch, and a stranger
// without the player's tag. Each test adds its own stations, steps the world past the first rest
// and touches a station; the effects are then read from the player's components and the swatch,
// and the resting state from the station.
class PaintPickTest : public testing::Test
{
protected:
    PaintPickTest()
    {
        RegisterGameTypes();
        Assets::SetRoot(STREETPAINT_TEST_ASSETS);
        PrepareWorld(world);

        GameObject& p = world.CreateObject("Player");
        // The player is put together while inactive and switched on once its components and fields
        // are in place; the HUD and the stations are built the same way.
        p.SetActive(false);
        p.SetTag("Player");
        playerCollider = &p.AddComponent<CapsuleCollider>();
        fire = &p.AddComponent<PlayerFire>();
        fire->paintData.colors.assign(std::begin(PALETTE), std::end(PALETTE));
        health = &p.AddComponent<CharacterHealth>();
        health->startingHealth = 100.0f;
        WeaponHandler& handler = p.AddComponent<WeaponHandler>();
        GameObject& g = world.CreateObject("Rifle", &p);
        g.SetActive(false);
        gun = &g.AddComponent<Weapon>();
        gun->maxBullets = 50;
        // Reserve and magazine start at different values, 5 and 7, both below the maximum of 50,
        // so a refill of the wrong one would show.
        gun->bulletsLeft = 5;
        gun->currentBullets = 7;
        handler.currentWeapon = gun;
        p.SetActive(true);

        GameObject& h = world.CreateObject("HUD");
        h.SetActive(false);
        h.AddComponent<Canvas>();
        hud = &h.AddComponent<PlayerCanvas>();
        GameObject& swatch = world.CreateObject("Swatch", &h);
        swatch.AddComponent<UiRect>();
        hud->colorImg = &swatch.AddComponent<Image>();
        h.SetActive(true);

        world.Spawn<GameManager>("Mission");
        GameObject& o = world.CreateObject("Stranger");
        strangerCollider = &o.AddComponent<CapsuleCollider>();
    }

    // Makes a station with the two parts it looks for below itself, a rendered body and a particle
    // system. Step the world before reading `mat` or `pars`, and for 10 s before expecting a touch
    // to work, because a new station begins at rest.
    PaintPick& MakeStation(const char* name, int paintIndex)
    {
        GameObject& o = world.CreateObject(name);
        o.SetActive(false);
        o.AddComponent<BoxCollider>().isTrigger = true;
        PaintPick& station = o.AddComponent<PaintPick>();
        station.paintIndex = paintIndex;
        GameObject& body = world.CreateObject("Body", &o);
        body.AddComponent<MeshRenderer>();
        world.CreateObject("Sparkles", &o).AddComponent<ParticleSystem>();
        o.SetActive(true);
        return station;
    }

    // The player walks into the station; what the station did, read from the player.
    void Touch(PaintPick& station, Collider* who = nullptr)
    {
        // Hands the trigger event straight to the station, with no overlap and no physics step.
        // Positions therefore don't matter, and the station has reacted by the time the call
        // returns, without any rest time passing.
        ComponentAccess::TriggerEnter(station, who ? *who : *playerCollider);
    }

    // The amount is 4 while the station is ready and 20 while it rests; -1 stands for a missing
    // material and matches neither.
    float Extrusion(const PaintPick& station) const
    {
        return station.mat ? station.mat->GetFloat("_ExtrusionAmount") : -1.0f;
    }

    HeadlessWorld world;
    Collider* playerCollider = nullptr;
    Collider* strangerCollider = nullptr;
    PlayerFire* fire = nullptr;
    CharacterHealth* health = nullptr;
    Weapon* gun = nullptr;
    PlayerCanvas* hud = nullptr;
};
}  // namespace

TEST_F(PaintPickTest, UseSwitchesPaintRefillsReserveHealsAndRestsTenSeconds)
{
    PaintPick& station = MakeStation("Station", 2);
    world.Step(1);
    health->currentHealth = 30.0f;
    ASSERT_NE(station.mat, nullptr);
    ASSERT_TRUE(station.pars);

    // One step into the level the station is still in its opening rest, so this touch must change
    // neither colour nor ammunition.
    Touch(station);
    EXPECT_EQ(fire->paintData.currentColor, 0) << "resting for the level's first 10 s";
    EXPECT_EQ(gun->bulletsLeft, 5);

    world.Step(10 * SECOND);
    ASSERT_TRUE(station.pickable);
    EXPECT_FLOAT_EQ(Extrusion(station), 4.0f);
    EXPECT_TRUE(station.pars->IsPlaying());

    Touch(station, strangerCollider);
    EXPECT_TRUE(station.pickable) << "only the player uses it";

    Touch(station);
    EXPECT_EQ(fire->paintData.currentColor, 2);
    EXPECT_EQ(fire->paintData.Current(), PALETTE[2]);
    EXPECT_EQ(hud->colorImg->color, PALETTE[2]);
    EXPECT_EQ(gun->bulletsLeft, 50);
    EXPECT_EQ(gun->currentBullets, 7) << "the magazine is not touched";
    // The use adds 45 to the 30 set above.
    EXPECT_FLOAT_EQ(health->currentHealth, 75.0f);
    EXPECT_FALSE(station.pickable);
    EXPECT_FLOAT_EQ(Extrusion(station), 20.0f);
    EXPECT_FALSE(station.pars->IsPlaying());

    // Touched again while resting: nothing.
    gun->bulletsLeft = 1;
    // Halfway through the rest. The touch that follows must be ignored and must not start the rest
    // anew.
    world.Step(5 * SECOND);
    Touch(station);
    EXPECT_EQ(gun->bulletsLeft, 1);
    EXPECT_FLOAT_EQ(health->currentHealth, 75.0f);

    // Together with the 5 s before, this makes 10 s and 2 frames since the use. Had the ignored
    // touch restarted the rest, only about half of it would be over and the station would not be
    // ready.
    world.Step(5 * SECOND + 2);
    ASSERT_TRUE(station.pickable);
    Touch(station);
    EXPECT_EQ(gun->bulletsLeft, 50);
    // Another 45 on top of 75 would give 120, so the result is held at the starting health of 100.
    EXPECT_FLOAT_EQ(health->currentHealth, 100.0f) << "healing stops at full health";
}

TEST_F(PaintPickTest, LastStationUsedDecidesTheColour)
{
    PaintPick& green = MakeStation("Green", 1);
    PaintPick& red = MakeStation("Red", 0);
    // Both stations rest over the same steps; the two extra frames are a margin past the exact 10
    // s.
    world.Step(10 * SECOND + 2);
    Touch(green);
    EXPECT_EQ(fire->paintData.Current(), PALETTE[1]);
    Touch(red);
    EXPECT_EQ(fire->paintData.Current(), PALETTE[0]);
    EXPECT_EQ(hud->colorImg->color, PALETTE[0]);
    EXPECT_FALSE(green.pickable);
    EXPECT_FALSE(red.pickable);
}

TEST_F(PaintPickTest, RestRunsOnGameTime)
{
    Destroy(hud->Owner());  // its connection check would put the time scale back each second
    PaintPick& station = MakeStation("Station", 1);
    world.Step(1);
    world.Time().timeScale = 0.5f;
    // At half speed 19 s of steps are about 9.5 s of game time, short of the 10 s rest. The next 2
    // s bring it to about 10.5 s. A rest counted in unscaled time would have ended long before the
    // first check.
    world.Step(19 * SECOND);
    EXPECT_FALSE(station.pickable);
    world.Step(2 * SECOND);
    EXPECT_TRUE(station.pickable);
}

// A station set for a longer palette: the index is kept, and every reader (the shots'
// colour, the HUD's swatch) sees white instead of reading past the palette.
TEST_F(PaintPickTest, IndexOutsideThePaletteReadsWhite)
{
    // The palette has three colours, so its valid indices are 0 to 2.
    PaintPick& station = MakeStation("Far", 7);
    world.Step(10 * SECOND + 2);
    // Created after the steps, so the warnings counted below come from the touch and not from
    // start-up.
    LogCapture log;
    Touch(station);
    EXPECT_EQ(fire->paintData.currentColor, 7);
    EXPECT_FALSE(fire->paintData.InRange());
    EXPECT_EQ(fire->paintData.Current(), Color::White);
    EXPECT_EQ(hud->colorImg->color, Color::White);
    EXPECT_EQ(gun->bulletsLeft, 50) << "the rest of the use still happens";
    EXPECT_GE(log.CountAt(LogLevel::Warning), 1);

    fire->paintData.colors.clear();  // an empty palette reads white too
    EXPECT_EQ(fire->paintData.Current(), Color::White);
}

// The tag alone is not enough: without a PlayerFire there is nothing to give the paint to, so the
// station must not go into its rest. Two touches yield a single warning, which keeps a collider
// that stays around from filling the log.
TEST_F(PaintPickTest, PlayerTaggedPartWithoutTheFiringControllerChangesNothing)
{
    PaintPick& station = MakeStation("Station", 1);
    GameObject& decoy = world.CreateObject("Decoy");
    decoy.SetTag("Player");
    Collider& decoyCollider = decoy.AddComponent<SphereCollider>();
    world.Step(10 * SECOND + 2);
    LogCapture log;
    Touch(station, &decoyCollider);
    Touch(station, &decoyCollider);
    EXPECT_TRUE(station.pickable) << "still there for the real player";
    EXPECT_EQ(log.CountAt(LogLevel::Warning), 1) << log.Dump();
    Touch(station);
    EXPECT_EQ(fire->paintData.currentColor, 1);
}

TEST_F(PaintPickTest, WithoutAHudTheStationStillWorks)
{
    // The HUD goes before the station exists, so the use has no swatch to colour; the paint must
    // still change, with one message about the missing canvas.
    Destroy(hud->Owner());
    PaintPick& station = MakeStation("Station", 2);
    world.Step(10 * SECOND + 2);
    LogCapture log;
    Touch(station);
    EXPECT_EQ(fire->paintData.currentColor, 2);
    EXPECT_EQ(log.Count(PlayerCanvas::NO_CANVAS), 1);
}
