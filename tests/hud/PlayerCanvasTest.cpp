// The mission HUD: what it shows of the player, the enemies and the held gun, the events
// other parts push into it, the instruction panel's lock, and the connection check.

#include <gtest/gtest.h>

#include <string>

#include "app/GameTypes.h"
#include "characters/Actor.h"
#include "characters/CharacterHealth.h"
#include "characters/CharacterMotor.h"
#include "core/DataHandler.h"
#include "core/GameManager.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRect.h"
#include "hud/PlayerCanvas.h"
#include "services/Analytics.h"
#include "services/ServiceLog.h"
#include "support/TempDir.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponHandler.h"

namespace
{
// Builds a HUD, a player and enemies by hand, changes game data or calls a HUD method, steps
// frames and reads the widgets back. The fixture PlayerCanvasTest supplies the parts through
// MakeHud, MakePlayer and MakeEnemy. Frames are 1/60 s of real time, while the fades, locks and
// connection checks run on game time, so frame counts depend on the time scale, which the HUD
// itself may change. The last test loads the shipped demo scene instead of a handmade one.
constexpr float FRAME = 1.0f / 60.0f;

// Application and ServiceLog are global and carry over from one test to the next. Both are cleared
// before each test, and Application again afterwards, so a forced loss of connection or a quit
// request does not reach a later test.
class PlayerCanvasTest : public testing::Test
{
protected:
    PlayerCanvasTest()
    {
        RegisterGameTypes();
        Assets::SetRoot(STREETPAINT_TEST_ASSETS);
        Application::Reset();
        ServiceLog::Clear();
        PrepareWorld(world);
    }
    ~PlayerCanvasTest() override { Application::Reset(); }

    // Makes a child with a UiRect and then the wanted component, and returns the component;
    // callers that need the object itself go through Owner(), as MakeHud does for the damage group
    // and the panel.
    template <class T>
    T& Element(const char* name, GameObject& parent)
    {
        GameObject& o = world.CreateObject(name, &parent);
        o.AddComponent<UiRect>();
        return o.AddComponent<T>();
    }

    // A HUD laid out as the template lays it out, with every reference set.
    PlayerCanvas& MakeHud(const char* name = "HUD")
    {
        GameObject& root = world.CreateObject(name);
        // The root stays inactive while it is put together, so the HUD starts only at
        // SetActive(true) below, when its references are in place.
        root.SetActive(false);
        root.AddComponent<Canvas>();
        PlayerCanvas& hud = root.AddComponent<PlayerCanvas>();
        hud.playerHealthslider = &Element<Slider>("Player Health", root);
        hud.enemyHealthslider = &Element<Slider>("Enemy Health", root);
        hud.killText = &Element<Text>("Kills", root);
        hud.gunData = &Element<Text>("Ammo", root);
        hud.missionText = &Element<Text>("Mission", root);
        hud.colorImg = &Element<Image>("Swatch", root);
        hud.crossHairImage = &Element<Image>("Crosshair", root);
        hud.gunImage = &Element<Image>("Gun", root);
        hud.splashParticles = &world.CreateObject("Splash", &root).AddComponent<ParticleSystem>();
        CanvasGroup& damage = Element<CanvasGroup>("Damage", root);
        // The arrow starts invisible; DamageFeed is what raises this alpha.
        damage.alpha = 0.0f;
        hud.damageGroup = &damage;
        hud.damageIndicator = &world.CreateObject("Arrow", &damage.Owner());
        GameObject& offline = world.CreateObject("No Internet", &root);
        offline.SetActive(false);
        hud.internetPanel = &offline;

        // The panel's own image, a title bar, the picture slot, then the close button's image.
        Image& panelImage = Element<Image>("Instruction Panel", root);
        GameObject& panel = panelImage.Owner();
        panel.AddComponent<CanvasGroup>();
        Element<Image>("Title", panel);
        // The HUD is given no reference to this image. ShowInstructionPanel has to find it among
        // the panel's images, so the order in which they are made here matters.
        picture = &Element<Image>("Picture", panel);
        hud.instructionText = &Element<Text>("Body", panel);
        GameObject& close = world.CreateObject("Close", &panel);
        close.AddComponent<UiRect>();
        close.AddComponent<Image>();
        // Not handed to the HUD either: the tests keep this pointer to see whether the HUD found
        // and locked the button inside the panel.
        closeButton = &close.AddComponent<Button>();
        hud.InstructionPanel = &panel;
        root.SetActive(true);
        return hud;
    }

    // The player as a level has it: team 1, 100 health, a pistol with 12 rounds and 60 spare.
    GameObject& MakePlayer()
    {
        GameObject& o = world.CreateObject("Player");
        // Inactive until all parts are set, so that the health component starts from the 100 given
        // here and the handler already holds its gun.
        o.SetActive(false);
        Actor& actor = o.AddComponent<Actor>();
        actor.actorID = 1;
        CharacterHealth& health = o.AddComponent<CharacterHealth>();
        health.startingHealth = 100.0f;
        o.AddComponent<CharacterMotor>();
        WeaponHandler& handler = o.AddComponent<WeaponHandler>();
        GameObject& gunObject = world.CreateObject("Pistol", &o);
        gunObject.SetActive(false);  // its parts are not under test
        gun = &gunObject.AddComponent<Weapon>();
        gun->currentBullets = 12;
        gun->bulletsLeft = 60;
        gun->gunIcon = Textures::White();
        handler.currentWeapon = gun;
        o.SetActive(true);
        return o;
    }

    // Team 0 is hostile to the player's team 1, so passing 1 makes an ally with the same parts.
    // The starting health is returned through the component, so a test can change its current
    // value later.
    CharacterHealth& MakeEnemy(const char* name, float startingHealth, int team = 0)
    {
        GameObject& o = world.CreateObject(name);
        o.AddComponent<Actor>().actorID = team;
        CharacterHealth& health = o.AddComponent<CharacterHealth>();
        health.startingHealth = startingHealth;
        o.AddComponent<CharacterMotor>();
        return health;
    }

    HeadlessWorld world{FRAME};
    Weapon* gun = nullptr;
    Image* picture = nullptr;
    Button* closeButton = nullptr;
};

// Returns how far the arrow is from the expected turn about z, not the turn itself, so a match
// gives 0. Comparing rotations also makes 180 and -180 degrees count as equal.
float IndicatorTurn(const PlayerCanvas& hud, float expected)
{
    return Quaternion::Angle(hud.damageIndicator->LocalRotation(), Quaternion::Euler(0, 0, expected));
}
}  // namespace

TEST_F(PlayerCanvasTest, FindsThePlayerAndShowsItsHealthGunAndKills)
{
    GameObject& player = MakePlayer();
    PlayerCanvas& hud = MakeHud();
    world.Step(1);
    // MakeHud sets none of these three; the HUD has to find the player's parts in the scene by
    // itself.
    EXPECT_EQ(hud.playerWeaponHandler.Get(), player.GetComponent<WeaponHandler>());
    EXPECT_EQ(hud.playerHealth.Get(), player.GetComponent<CharacterHealth>());
    EXPECT_EQ(hud.playerActor.Get(), player.GetComponent<Actor>());
    EXPECT_EQ(hud.gunData->text, "12 / 60");
    EXPECT_EQ(hud.gunImage->picture, Textures::White()->Name());
    EXPECT_TRUE(hud.gunImage->Enabled());
    EXPECT_EQ(hud.killText->text, "0");
    EXPECT_FLOAT_EQ(hud.playerHealthslider->maxValue, 100.0f);
    EXPECT_FLOAT_EQ(hud.playerHealthslider->value, 100.0f);

    // The fields are written without telling the HUD, so the new values can appear only because it
    // reads them again each frame.
    player.GetComponent<CharacterHealth>()->currentHealth = 35.5f;
    player.GetComponent<Actor>()->kills = 3;
    world.Step(1);
    EXPECT_FLOAT_EQ(hud.playerHealthslider->value, 35.5f);
    EXPECT_EQ(hud.killText->text, "3");
}

TEST_F(PlayerCanvasTest, AmmunitionReadsMagazineSlashReserve)
{
    struct Case
    {
        int magazine, reserve;
        const char* text;
    };
    // The last pair is the largest and the smallest int, to show that long numbers and a minus
    // sign fit the readout. The smallest is written as -2147483647 - 1 because 2147483648 does not
    // fit an int.
    const Case cases[] = {{12, 60, "12 / 60"},
                          {0, 0, "0 / 0"},
                          {30, 240, "30 / 240"},
                          {7, 0, "7 / 0"},
                          {2147483647, -2147483647 - 1, "2147483647 / -2147483648"}};
    MakePlayer();
    PlayerCanvas& hud = MakeHud();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        gun->currentBullets = c.magazine;
        gun->bulletsLeft = c.reserve;
        world.Step(1);
        EXPECT_EQ(hud.gunData->text, c.text);
    }
    // Between a throw and the next equip there is no gun: the last readout stays.
    hud.playerWeaponHandler->currentWeapon = nullptr;
    world.Step(1);
    EXPECT_EQ(hud.gunData->text, "2147483647 / -2147483648");
}

// The bar sums every listed enemy, a dead one included with its health as it stands.
TEST_F(PlayerCanvasTest, EnemyBarSumsTheListedEnemiesWithTheDeadOnesAsTheyStand)
{
    MakePlayer();
    GameManager& manager = world.Spawn<GameManager>("Mission");
    CharacterHealth& a = MakeEnemy("Gangster A", 100.0f);
    CharacterHealth& dead = MakeEnemy("Gangster B", 50.0f);
    CharacterHealth& c = MakeEnemy("Gangster C", 80.0f);
    MakeEnemy("Ally", 500.0f, 1);
    PlayerCanvas& hud = MakeHud();
    // 9 and 7 are values no sum here would give, so they show whether the HUD wrote to the bar
    // while the enemy list was still empty.
    hud.enemyHealthslider->maxValue = 9.0f;
    hud.enemyHealthslider->value = 7.0f;

    world.Step(1);
    // The list was empty: the HUD asked for it and left the bar as it was.
    EXPECT_EQ(manager.enemyCharacters.size(), 3u);
    EXPECT_EQ(manager.AICharacters.size(), 5u) << "the player and the ally too";
    EXPECT_FLOAT_EQ(hud.enemyHealthslider->maxValue, 9.0f);
    EXPECT_FLOAT_EQ(hud.enemyHealthslider->value, 7.0f);

    a.currentHealth = 100.0f;
    dead.currentHealth = -20.0f;
    dead.isDead = true;
    c.currentHealth = 30.0f;
    world.Step(1);
    // The maximum adds the starting healths, 100 + 50 + 80 = 230, and the value the current ones,
    // 100 - 20 + 30 = 110. The ally's 500 is in neither.
    EXPECT_FLOAT_EQ(hud.enemyHealthslider->maxValue, 230.0f);
    EXPECT_FLOAT_EQ(hud.enemyHealthslider->value, 110.0f) << "the dead enemy's -20 lowers the sum";

    // An enemy destroyed since the list was made has nothing left to read; the rest still count.
    Destroy(c.Owner());
    world.Step(1);
    // Without the destroyed enemy the maximum is 100 + 50 = 150 and the value 100 - 20 = 80; its
    // stale entry must be skipped, not read.
    EXPECT_FLOAT_EQ(hud.enemyHealthslider->maxValue, 150.0f);
    EXPECT_FLOAT_EQ(hud.enemyHealthslider->value, 80.0f);
}

TEST_F(PlayerCanvasTest, CrosshairColourFollowsTheTeamUnderTheAim)
{
    GameObject& player = MakePlayer();
    PlayerCanvas& hud = MakeHud();
    // Built by MakeEnemy with team 1, the player's own, which makes this one a teammate.
    Actor& mate = *MakeEnemy("Mate", 100.0f, 1).Owner().GetComponent<Actor>();
    Actor& foe = *MakeEnemy("Foe", 100.0f, 0).Owner().GetComponent<Actor>();
    Actor* me = player.GetComponent<Actor>();
    world.Step(1);
    struct Case
    {
        const char* what;
        Actor* hit;
        bool hasTarget;
        Color expected;
    };
    // Without an Actor the answer is white whatever hasTarget says, since there is no team to
    // compare. The enemy comes twice to show that white does not stick.
    const Case cases[] = {
        {"teammate", &mate, true, Color::Green},
        {"enemy", &foe, true, Color::Red},
        {"collider without a team", nullptr, false, Color::White},
        {"target claimed without a record", nullptr, true, Color::White},
        {"enemy again after white", &foe, true, Color::Red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hud.SetCrossHairColor(me, c.hit, c.hasTarget);
        EXPECT_EQ(hud.crossHairImage->color, c.expected);
    }
}

// The arrow turns by the unsigned angle between the player's facing and the attacker,
// signed by which side the attacker stands on.
TEST_F(PlayerCanvasTest, DamageArrowPointsAtTheAttacker)
{
    struct Case
    {
        const char* where;
        float playerYaw;
        Vector3 attacker;
        float turn;
    };
    // A positive turn goes to the left. Facing east with the attacker to the north, the attacker
    // is 90 degrees to the left, so the arrow turns by +90. In the last row the attacker is
    // straight ahead and 1 up at a distance of 5, about 11.3 degrees from the facing; it stands on
    // neither side, so the sign falls to the right and the turn is -11.3.
    const Case cases[] = {
        {"front", 0.0f, {0, 0, 5}, 0.0f},
        {"behind", 0.0f, {0, 0, -5}, 180.0f},
        {"right", 0.0f, {5, 0, 0}, -90.0f},
        {"left", 0.0f, {-5, 0, 0}, 90.0f},
        {"front-right", 0.0f, {5, 0, 5}, -45.0f},
        {"facing east, attacker north", 90.0f, {0, 0, 5}, 90.0f},
        {"ahead and higher: a zero sign test counts as right",
         0.0f,
         {0, 1, 5},
         -Vector3::Angle({0, 0.2f, 1}, {0, 0, 1})},
    };
    GameObject& player = MakePlayer();
    PlayerCanvas& hud = MakeHud();
    GameObject& attacker = world.CreateObject("Gunman");
    world.Step(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        player.SetRotation(Quaternion::Euler(0, c.playerYaw, 0));
        attacker.SetPosition(c.attacker);
        // No frame is stepped before the checks, so the call itself has to turn the arrow and set
        // the alpha.
        hud.DamageFeed(player, attacker);
        EXPECT_LT(IndicatorTurn(hud, c.turn), 0.1f);
        EXPECT_FLOAT_EQ(hud.damageGroup->alpha, 2.0f);
    }
}

TEST_F(PlayerCanvasTest, DamageArrowFadesAtTwoPerSecondOfGameTime)
{
    GameObject& player = MakePlayer();
    PlayerCanvas& hud = MakeHud();
    GameObject& attacker = world.CreateObject("Gunman");
    attacker.SetPosition({0, 0, -3});
    world.Step(1);
    // At half speed 60 frames are 0.5 s of game time and take 0.5 * 2 = 1 off the alpha of 2. The
    // 61 frames after that would end slightly below zero, so the exact 0 also shows that the fade
    // stops there.
    world.Time().timeScale = 0.5f;
    hud.DamageFeed(player, attacker);
    world.Step(60);  // half a game second
    EXPECT_NEAR(hud.damageGroup->alpha, 1.0f, 0.05f);
    world.Step(61);
    EXPECT_FLOAT_EQ(hud.damageGroup->alpha, 0.0f);
}

TEST_F(PlayerCanvasTest, PaintSwatchShowsThePaletteEntryAndSplashes)
{
    MakePlayer();
    PlayerCanvas& hud = MakeHud();
    world.Step(1);
    PaintData paint;
    paint.colors = {Color::Red, Color::Blue, Color::Yellow};
    // Index 2 counts from zero, so it picks the third colour, yellow, for the swatch and the
    // splash alike.
    paint.currentColor = 2;
    hud.SetPaint(paint);
    EXPECT_EQ(hud.colorImg->color, Color::Yellow);
    EXPECT_EQ(hud.splashParticles->startColor, Color::Yellow);
    EXPECT_TRUE(hud.splashParticles->IsPlaying());
    world.Step(30);
    EXPECT_EQ(hud.colorImg->Owner().LocalScale(), Vector3::One()) << "the punch ends where it began";

    // An index past the palette (a station set for a longer one) shows white, once warned.
    LogCapture log;
    // The palette has three entries, so 5 is past its end and -1 before its start. Both give
    // white, and the two calls share a single warning.
    paint.currentColor = 5;
    hud.SetPaint(paint);
    paint.currentColor = -1;
    hud.SetPaint(paint);
    EXPECT_EQ(hud.colorImg->color, Color::White);
    EXPECT_EQ(log.CountAt(LogLevel::Warning), 1) << log.Dump();
}

TEST_F(PlayerCanvasTest, InstructionPanelSlidesInWithTextAndPicture)
{
    MakePlayer();
    PlayerCanvas& hud = MakeHud();
    UiRect& rect = *hud.InstructionPanel->GetComponent<UiRect>();
    CanvasGroup& group = *hud.InstructionPanel->GetComponent<CanvasGroup>();
    // The panel begins off its resting place with input switched off, so the checks below can pass
    // only if ShowInstructionPanel changes all of this.
    rect.SetAnchoredY(900.0f);
    group.interactable = false;
    group.blocksRaycasts = false;
    world.Step(1);

    Texture* sprite = Textures::Create("instruction picture", 4, 4, Color::Cyan);
    hud.ShowInstructionPanel("Walk into the paint", sprite);
    EXPECT_EQ(hud.instructionText->text, "Walk into the paint");
    EXPECT_EQ(picture->color, Color::White);
    EXPECT_EQ(picture->picture, "instruction picture");
    EXPECT_TRUE(group.interactable);
    EXPECT_TRUE(group.blocksRaycasts);
    EXPECT_FLOAT_EQ(group.alpha, 1.0f);
    world.Step(20);
    EXPECT_NEAR(rect.AnchoredPosition().y, 0.0f, 0.01f);

    // A call without a picture must make the slot transparent, or the picture of the previous
    // instruction would still show beside the new text.
    hud.ShowInstructionPanel("Text only");
    EXPECT_EQ(picture->color, Color::Clear);

    // Input is switched off at once, before the slide is over, so the panel cannot be pressed on
    // its way out. The alpha stays at 1: the panel vanishes by sliding two screen heights up, not
    // by fading.
    hud.HideInstructionPanel();
    EXPECT_FALSE(group.interactable);
    EXPECT_FALSE(group.blocksRaycasts);
    EXPECT_FLOAT_EQ(group.alpha, 1.0f);
    world.Step(20);
    EXPECT_NEAR(rect.AnchoredPosition().y, 2.0f * static_cast<float>(Screen::Height()), 0.01f);
}

// Two instructions 1 s apart: the second text wins, and the close button unlocks 2 s after
// the first one, not the second.
TEST_F(PlayerCanvasTest, CloseButtonIsLockedForTwoSecondsAfterTheFirstInstruction)
{
    MakePlayer();
    PlayerCanvas& hud = MakeHud();
    world.Step(1);
    hud.ShowInstructionPanel("First");
    EXPECT_FALSE(closeButton->interactable);
    world.Step(60);
    hud.ShowInstructionPanel("Second");
    EXPECT_EQ(hud.instructionText->text, "Second");
    // 60 + 58 = 118 frames is 1.97 s after the first call but only 0.97 s after the second; four
    // more make 122, just past the two seconds.
    world.Step(58);
    EXPECT_FALSE(closeButton->interactable) << "1.97 s after the first";
    world.Step(4);
    EXPECT_TRUE(closeButton->interactable) << "2.03 s after the first";
    // Frame 242 lies beyond frame 180, where the second call's own two seconds end.
    world.Step(120);
    EXPECT_TRUE(closeButton->interactable) << "the second call's unlock changes nothing";
}

// Offline, the game runs at a tenth: the lock lasts 20 real seconds.
TEST_F(PlayerCanvasTest, CloseButtonLockRunsOnGameTime)
{
    Application::ForceReachability(NetworkReachability::NotReachable);
    MakePlayer();
    PlayerCanvas& hud = MakeHud();
    // The first connection check comes after one second, so 65 frames are enough for it to have
    // slowed the game before the panel is shown.
    world.Step(65);
    ASSERT_FLOAT_EQ(world.Time().timeScale, 0.1f);
    hud.ShowInstructionPanel("Slow");
    // 19 real seconds at a tenth are 1.9 s of game time, short of the lock's 2; two more real
    // seconds bring it to 2.1.
    world.Step(60 * 19);
    EXPECT_FALSE(closeButton->interactable);
    world.Step(60 * 2);
    EXPECT_TRUE(closeButton->interactable);
}

// Offline: within a game second the panel shows and the game runs at a tenth with a
// 0.002 s physics step. The checks then come every 10 real seconds, so the game comes back
// to full speed only at the next one after the connection returns.
TEST_F(PlayerCanvasTest, OfflineSlowsTheGameAndTheNextCheckRestoresIt)
{
    // Forced before the HUD exists, so its very first check already finds no connection.
    Application::ForceReachability(NetworkReachability::NotReachable);
    MakePlayer();
    world.Spawn<GameManager>("Mission");
    PlayerCanvas& hud = MakeHud();
    world.Step(55);
    EXPECT_FALSE(hud.internetPanel->ActiveSelf()) << "no check before the first second";
    EXPECT_FLOAT_EQ(world.Time().timeScale, 1.0f);
    world.Step(10);
    EXPECT_TRUE(hud.internetPanel->ActiveSelf());
    EXPECT_FLOAT_EQ(world.Time().timeScale, 0.1f);
    EXPECT_FLOAT_EQ(world.Time().fixedDeltaTime, 0.002f);

    Application::ForceReachability(NetworkReachability::ViaCarrier);
    // 540 frames at a tenth give 0.9 s of game time since shortly after the last check, so the
    // next is not due yet and the returned connection goes unnoticed.
    world.Step(60 * 9);  // nine real seconds: under a game second
    EXPECT_TRUE(hud.internetPanel->ActiveSelf());
    EXPECT_FLOAT_EQ(world.Time().timeScale, 0.1f);
    // Another 0.2 s of game time carries it past the full second; that check hides the panel and
    // restores both the time scale and the physics step.
    world.Step(60 * 2);
    EXPECT_FALSE(hud.internetPanel->ActiveSelf());
    EXPECT_FLOAT_EQ(world.Time().timeScale, 1.0f);
    EXPECT_FLOAT_EQ(world.Time().fixedDeltaTime, 0.02f);

    // Offline again: the checks are back at one a second, and the step is a tenth of the
    // full one, not of the step before.
    Application::ForceReachability(NetworkReachability::NotReachable);
    // At full speed the checks are 60 frames apart, so 62 frames contain one wherever the last one
    // fell.
    world.Step(62);
    EXPECT_FLOAT_EQ(world.Time().timeScale, 0.1f);
    // 600 slow frames hold one more game second and so a further offline check. If each check
    // scaled the step it found, the step would now be 0.0002 and not 0.002.
    world.Step(600);
    EXPECT_FLOAT_EQ(world.Time().fixedDeltaTime, 0.002f);
}

// While paused the check keeps full speed even offline, and puts back the pause's slow
// motion every second.
TEST_F(PlayerCanvasTest, PauseKeepsFullSpeedOffline)
{
    Application::ForceReachability(NetworkReachability::NotReachable);
    MakePlayer();
    GameManager& manager = world.Spawn<GameManager>("Mission");
    PlayerCanvas& hud = MakeHud();
    manager.pause = true;
    world.Step(1);
    world.Time().timeScale = 0.1f;  // as the pause button sets it
    // With the scale at 0.1 the first check needs about 590 frames; it then sets the scale back to
    // 1. The offline panel staying hidden shows that the pause is asked about before the
    // connection.
    world.Step(610);
    EXPECT_FALSE(hud.internetPanel->ActiveSelf());
    EXPECT_FLOAT_EQ(world.Time().timeScale, 1.0f);
    EXPECT_FLOAT_EQ(world.Time().fixedDeltaTime, 0.02f);
}

TEST_F(PlayerCanvasTest, SecondHudRemovesItselfAndTheNextSceneRegistersItsOwn)
{
    MakePlayer();
    PlayerCanvas& first = MakeHud("HUD");
    // Kept as a Handle because this HUD removes itself during the next step, which would leave a
    // plain reference dangling.
    Handle<PlayerCanvas> second = &MakeHud("HUD 2");
    world.Step(1);
    EXPECT_EQ(PlayerCanvas::Canvas(), &first);
    EXPECT_FALSE(second);
    EXPECT_EQ(world.FindObject("HUD 2"), nullptr);

    // Once the registered HUD is destroyed its place must be free again, or the third one would
    // take itself for a duplicate and go away.
    Destroy(first.Owner());
    world.Step(1);
    PlayerCanvas& third = MakeHud("HUD 3");
    world.Step(1);
    EXPECT_EQ(PlayerCanvas::Canvas(), &third);
}

TEST_F(PlayerCanvasTest, MissingManagersAreReportedOncePerScene)
{
    LogCapture log;
    // No HUD has been made yet, so both lookups fail, and the second must stay silent.
    EXPECT_EQ(PlayerCanvas::Canvas(), nullptr);
    EXPECT_EQ(PlayerCanvas::Canvas(), nullptr);
    EXPECT_EQ(log.Count(PlayerCanvas::NO_CANVAS), 1);

    MakePlayer();
    PlayerCanvas& hud = MakeHud();
    world.Step(130);  // every frame asks for the enemies, two connection checks ask for the pause
    EXPECT_EQ(log.Count(GameManager::NO_MANAGER), 1) << log.Dump();
    EXPECT_FLOAT_EQ(world.Time().timeScale, 1.0f) << "online and no controller: full speed";
    // The failed lookups at the top must not stick: a HUD made later in the same scene is found.
    EXPECT_EQ(PlayerCanvas::Canvas(), &hud);
}

TEST_F(PlayerCanvasTest, WithoutAPlayerTheHudSaysSoOnceAndShowsWhatItHas)
{
    LogCapture log;
    PlayerCanvas& hud = MakeHud();
    // A marker the HUD would overwrite if it wrote a readout without a gun to read from.
    hud.gunData->text = "-";
    world.Step(5);
    EXPECT_EQ(hud.gunData->text, "-");
    EXPECT_EQ(log.Count("PlayerCanvas on 'HUD': no WeaponHandler in the scene, so no gun to show and no player"), 1)
        << log.Dump();
    // The text goes in with its colour tags unchanged, and setting it works without a player.
    hud.SetObjectiveText("Kill <color=red>3</color> gangsters");
    EXPECT_EQ(hud.missionText->text, "Kill <color=red>3</color> gangsters");
}

// A player without an inventory: its root, tagged "Player", still gives health and kills.
TEST_F(PlayerCanvasTest, WithoutAnInventoryThePlayerTaggedRootIsShown)
{
    // Made first and with 9 kills, so a HUD that simply took the first Actor it met would show 9
    // instead of the player's 2.
    GameObject& other = world.CreateObject("Bystander");
    other.AddComponent<Actor>().kills = 9;
    GameObject& player = world.CreateObject("Player");
    player.SetTag("Player");
    player.AddComponent<Actor>().kills = 2;
    player.AddComponent<CharacterHealth>().startingHealth = 80.0f;
    LogCapture log;
    PlayerCanvas& hud = MakeHud();
    world.Step(1);
    EXPECT_EQ(hud.playerActor.Get(), player.GetComponent<Actor>());
    EXPECT_EQ(hud.killText->text, "2");
    EXPECT_FLOAT_EQ(hud.playerHealthslider->maxValue, 80.0f);
    EXPECT_EQ(log.Count("PlayerCanvas on 'HUD': no WeaponHandler in the scene, so no gun to show"), 1) << log.Dump();
}

// The portrait of the character chosen in the menu; an index the level table lacks keeps
// the scene's picture.
TEST_F(PlayerCanvasTest, PortraitOfTheSelectedCharacter)
{
    struct Case
    {
        int index;
        const char* picture;
        int warnings;
    };
    // Indices 0 and 5 have an entry; 6 is one past the last and -1 lies before the first, and both
    // must leave the picture alone with one warning.
    const Case cases[] = {
        {0, "Portrait_CoolYorn", 0}, {5, "Portrait_SacredBilly", 0}, {6, "scene picture", 1}, {-1, "scene picture", 1}};
    TempDir data;
    // Points the data folder at a temporary one, so saved data on the machine that runs the test
    // plays no part.
    Paths::SetPersistentDataPath(data.path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Each case gets a world of its own, with its own DataHandler and HUD, so nothing from the
        // previous index can remain.
        HeadlessWorld level(FRAME);
        PrepareWorld(level);
        level.Spawn<DataHandler>("Data").selectedCharacterIndex = c.index;
        GameObject& root = level.CreateObject("HUD");
        // The portrait is chosen when the HUD starts, so the image and its scene picture must be
        // set before the root is activated.
        root.SetActive(false);
        PlayerCanvas& hud = root.AddComponent<PlayerCanvas>();
        GameObject& portrait = level.CreateObject("Portrait", &root);
        portrait.AddComponent<UiRect>();
        hud.playerImage = &portrait.AddComponent<Image>();
        hud.playerImage->picture = "scene picture";
        LogCapture log;
        root.SetActive(true);
        level.Step(1);
        EXPECT_EQ(hud.playerImage->picture, c.picture);
        // These worlds have no player, so the HUD also warns about the absent WeaponHandler. That
        // warning is subtracted to leave only those about the portrait.
        EXPECT_EQ(
            log.CountAt(LogLevel::Warning) -
                log.Count("PlayerCanvas on 'HUD': no WeaponHandler in the scene, so no gun to show and no player"),
            c.warnings)
            << log.Dump();
    }
}

TEST_F(PlayerCanvasTest, MenuButtonsReachTheServicesByName)
{
    world.Spawn<Analytics>("Analytics");
    MakePlayer();
    PlayerCanvas& hud = MakeHud();
    world.Step(1);
    const GameObject& o = hud.Owner();
    // The HUD's methods are reached by name at run time, so renaming one compiles without
    // complaint and shows up only here, as a service that was not asked.
    o.SendMessage(MessageId("RateUs"));
    o.SendMessage(MessageId("ShowRewardVideo"));
    o.SendMessage(MessageId("ShowAd"));
    // This message carries an argument, and the recorded text has to be the same string.
    o.SendMessage(MessageId("LogAnalyticsScreen"), std::string_view("Pause Menu"));
    EXPECT_EQ(ServiceLog::Count(ServiceRequest::Rating), 1);
    EXPECT_EQ(ServiceLog::Count(ServiceRequest::RewardedVideo), 1);
    EXPECT_EQ(ServiceLog::Count(ServiceRequest::Interstitial), 0) << "ShowAd shows nothing";
    ASSERT_EQ(ServiceLog::Count(ServiceRequest::ScreenHit), 1);
    EXPECT_EQ(ServiceLog::Entries().back().text, "Pause Menu");
    // Checked before the message is sent, so the true value after it can come only from QuitGame.
    EXPECT_FALSE(Application::QuitRequested());
    o.SendMessage(MessageId("QuitGame"));
    EXPECT_TRUE(Application::QuitRequested());
}

// The shipped template in the demo scene: every reference resolves, the intro's calls
// reach the HUD by name, and the close button works once its lock is over.
TEST(HudDemoScene, TemplateIsWiredAndItsCloseButtonHidesThePanel)
{
    RegisterGameTypes();
    Application::Reset();
    TempDir data;
    Paths::SetPersistentDataPath(data.path);
    Assets::SetRoot(STREETPAINT_TEST_ASSETS);
    HeadlessWorld world(FRAME);
    PrepareWorld(world);
    LogCapture log;
    const SceneLoadReport report = world.LoadScene("HudDemo");
    ASSERT_TRUE(report.loaded) << report.error;
    // Counts what went wrong while loading, so a reference in the template that no longer resolves
    // fails here, before any behaviour is checked.
    EXPECT_EQ(report.problems, 0) << log.Dump();
    world.Step(1);
    PlayerCanvas* hud = PlayerCanvas::Canvas();
    ASSERT_NE(hud, nullptr);
    EXPECT_TRUE(hud->playerHealthslider && hud->enemyHealthslider && hud->killText && hud->gunData &&
                hud->missionText && hud->instructionText && hud->InstructionPanel && hud->colorImg &&
                hud->crossHairImage && hud->gunImage && hud->damageGroup && hud->damageIndicator && hud->playerImage &&
                hud->enemyImage && hud->internetPanel);
    EXPECT_EQ(hud->playerActor.Get(), world.FindObject("Player")->GetComponent<Actor>());

    // 45 frames are 0.75 s: the intro waits 0.5 s and the slide has the remaining 0.25 s to
    // finish.
    world.Step(45);  // the intro's 0.5 s, and the panel's slide
    EXPECT_NE(hud->missionText->text.find("Kill the gangsters"), std::string::npos);
    EXPECT_NE(hud->instructionText->text.find("paint station"), std::string::npos);
    EXPECT_FLOAT_EQ(hud->enemyHealthslider->maxValue, 250.0f);
    UiRect& rect = *hud->InstructionPanel->GetComponent<UiRect>();
    CanvasGroup& group = *hud->InstructionPanel->GetComponent<CanvasGroup>();
    EXPECT_NEAR(rect.AnchoredPosition().y, 0.0f, 0.01f);
    // Taken from the panel's children, so the button that is pressed is the template's own, with
    // the wiring it ships with.
    Button* close = hud->InstructionPanel->FindInChildren<Button>();
    ASSERT_NE(close, nullptr);
    // A press during the lock has to do nothing; if it hid the panel, the group would no longer be
    // interactable.
    close->Press();
    EXPECT_TRUE(group.interactable) << "locked for two seconds";
    // The lock began with the intro's call, about 0.25 s before the first press, so another 2 s
    // put the second press past its end.
    world.Step(120);
    close->Press();
    EXPECT_FALSE(group.interactable);
    world.Step(20);
    // The panel has to have left its resting place at 0 by more than 720, so hiding it moves it as
    // well as switching off its input.
    EXPECT_GT(rect.AnchoredPosition().y, 720.0f);
    EXPECT_EQ(log.CountAt(LogLevel::Error), 0) << log.Dump();
}
