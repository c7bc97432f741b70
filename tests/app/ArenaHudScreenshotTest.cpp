// The Arena's player HUD in a window, on the pixels: its panels during a fight, the damage
// arrow after the gangster's hit, the crosshair's colour over an enemy, the ally and the
// scenery, and paint on the walls from the graffiti painter and from bullets.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ArenaScreen.h"
#include "characters/Actor.h"
#include "characters/CharacterHealth.h"
#include "characters/CharacterMotor.h"
#include "engine/camera/ThirdPersonCameraRig.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/PaintKit.h"
#include "engine/render/Renderer.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "hud/PlayerCanvas.h"
#include "weapons/ArenaShooter.h"

namespace
{
bool IsHealthGreen(Pixel p)  // the player's bar fill (0.2, 0.85, 0.3)
{
    return p.g > 180 && p.r < 90 && p.b < 110;
}
bool IsBarRed(Pixel p)  // the enemies' bar fill (0.9, 0.2, 0.2)
{
    return p.r > 200 && p.g < 80 && p.b < 80;
}
bool IsWhite(Pixel p)
{
    return p.r > 225 && p.g > 225 && p.b > 225;
}
bool IsArrowRed(Pixel p)  // the damage arrow (1, 0.15, 0.1) at 0.9 over the scene
{
    return p.r > 200 && p.g < 90 && p.b < 80 && p.r - p.g > 140;
}
// The crosshair picture tinted pure red or green; lit and fogged surfaces never get this pure.
bool IsCrossRed(Pixel p)
{
    return p.r > 200 && p.g < 35 && p.b < 35;
}
bool IsCrossGreen(Pixel p)
{
    return p.g > 200 && p.r < 35 && p.b < 35;
}
int Difference(Pixel a, Pixel b)
{
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

struct Box
{
    int x0, y0, x1, y1;  // screen pixels, y from the bottom
};

class ArenaHud : public ArenaScreen
{
protected:
    void SetUp() override
    {
        ArenaScreen::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // A stand-in gunner on the sleeping gangster fires one shot when a test asks.
        shooter = &world->FindObject("Gangster 1")->AddComponent<ArenaShooter>();
        shooter->target = world->FindObject("Player")->GetComponent<Actor>();
        shooter->interval = 1.8f;
        shooter->range = 25.0f;
        shooter->damage = 4.0f;
        shooter->color = Color(0.61f, 0.3f, 1.0f, 1.0f);
        rig = world->FindObject("Player")->FindInChildren<ThirdPersonCameraRig>(true);
        ASSERT_TRUE(shooter && rig);
        // The gangster fires only when a test tells him to.
        shooter->active = false;
        Step();
        Capture();  // the picture's size, for the HUD's layout
    }

    // A rectangle of the HUD laid out on the 1280 x 720 reference canvas, given from the
    // canvas's top-left, in screen pixels.
    Box Ui(float left, float top, float right, float bottom) const
    {
        const float s = std::sqrt((w / 1280.0f) * (h / 720.0f));
        const float cx = w * 0.5f, cy = h * 0.5f;
        auto X = [&](float x) { return int(cx + (x - 640.0f) * s); };
        auto Y = [&](float y) { return int(cy - (y - 360.0f) * s); };
        return {X(left), Y(bottom), X(right), Y(top)};
    }
    template <class Check>
    int CountIn(Box b, Check check) const
    {
        return ArenaScreen::CountIn(b.x0, b.y0, b.x1, b.y1, check);
    }
    // Pixels of `b` outside `skip` that differ clearly between `before` and the last capture.
    int ChangedIn(Box b, const std::vector<uint8_t>& before, Box skip) const
    {
        int n = 0;
        for (int y = std::max(0, b.y0); y <= std::min(h - 1, b.y1); ++y)
            for (int x = std::max(0, b.x0); x <= std::min(w - 1, b.x1); ++x) {
                if (x >= skip.x0 && x <= skip.x1 && y >= skip.y0 && y <= skip.y1)
                    continue;
                const uint8_t* p = &before[(static_cast<size_t>(h - 1 - y) * w + x) * 4];
                n += Difference(At(x, y), Pixel{p[0], p[1], p[2]}) > 60 ? 1 : 0;
            }
        return n;
    }
    // Turns the view to `yaw` degrees and lets the centre ray and the HUD see it.
    void Look(float yaw)
    {
        rig->yaw = yaw;
        Step(3);
    }
    // The first view yaw in [from, to] whose centre ray sees `want` (an actor, or scenery
    // when null); NAN when none does.
    float FindYaw(float from, float to, const Actor* want)
    {
        for (float yaw = from; yaw <= to; yaw += 2.0f) {
            Look(yaw);
            const int before = fire->crossHairUpdates;
            Step();
            if (fire->crossHairUpdates > before && fire->crossHairTarget.Get() == want)
                return yaw;
        }
        return NAN;
    }
    // The player turned to face `yaw` degrees, held there: his motor would turn him back to
    // the nearest gangster.
    void FacePlayer(float yaw)
    {
        GameObject* player = world->FindObject("Player");
        player->GetComponent<CharacterMotor>()->stats.tracking = 0.0f;
        player->SetRotation(Quaternion::Euler(0.0f, yaw, 0.0f));
    }

    ArenaShooter* shooter = nullptr;
    ThirdPersonCameraRig* rig = nullptr;
};
}  // namespace

TEST_F(ArenaHud, PanelsShowHealthAmmoAndPaintInAFight)
{
    // The gangster ahead is under the crosshair: the pistol fires at him by itself, and the
    // one on the left shoots back.
    shooter->active = true;
    CharacterHealth* player = world->FindObject("Player")->GetComponent<CharacterHealth>();
    Step(120);
    Capture("hud-fight");
    ASSERT_GT(shooter->shots, 0);

    const Box playerPanel = Ui(20, 16, 435, 100);
    const Box enemyPanel = Ui(845, 16, 1260, 100);
    EXPECT_GE(CountIn(playerPanel, IsHealthGreen), 2000) << "the player's health bar";
    EXPECT_EQ(CountIn(enemyPanel, IsHealthGreen), 0);
    EXPECT_GE(CountIn(enemyPanel, IsBarRed), 2000) << "the enemies' health bar";

    const Weapon* gun = inventory->currentWeapon.Get();
    ASSERT_NE(gun, nullptr);
    const std::string ammo = std::to_string(gun->currentBullets) + " / " + std::to_string(gun->bulletsLeft);
    EXPECT_EQ(PlayerCanvas::canvas.Get()->gunData.Get()->text, ammo);
    // The rounds' text, right-aligned in the gun box, to the right of the gun's icon.
    EXPECT_GE(CountIn(Ui(785, 624, 890, 672), IsWhite), 120) << "\"" << ammo << "\" in the gun box";

    // The swatch beside it holds the player's paint, #ff2fb4, flat.
    const Color paint = fire->paintData.Current();
    const Pixel want{int(paint.r * 255), int(paint.g * 255), int(paint.b * 255)};
    const int swatch = CountIn(Ui(906, 630, 942, 666), [&](Pixel p) { return Difference(p, want) < 40; });
    EXPECT_GE(swatch, 36 * 36 * 3 / 4) << "the paint swatch";

    // The player's bar follows his health: a lower health leaves less green.
    const int full = CountIn(playerPanel, IsHealthGreen);
    player->SetCurrentHealth(player->CurrentHealth() / 2.0f);
    Step(2);
    Capture("hud-half-health");
    EXPECT_LT(CountIn(playerPanel, IsHealthGreen), full * 3 / 4);
}

TEST_F(ArenaHud, DamageArrowPointsAtTheShooter)
{
    GameObject& gangster = shooter->Owner();
    CharacterHealth* health = world->FindObject("Player")->GetComponent<CharacterHealth>();
    fire->SetEnabled(false);  // no shots of the player's own to cross the picture
    Step(10);
    const Vector3 to = gangster.Position() - world->FindObject("Player")->Position();
    const float towards = std::atan2(to.x, to.z) * Mathf::RAD2DEG;

    // Around the screen centre, where the arrow swings 150 reference pixels out.
    const Box above = Ui(590, 170, 690, 250), below = Ui(590, 470, 690, 550);
    const Box right = Ui(750, 310, 830, 410), left = Ui(450, 310, 530, 410);
    struct Case
    {
        const char* name;
        float turn;  // the player's heading against the way to the shooter
        const Box* lit;
    };
    const Case cases[] = {{"in-front", 0.0f, &above},
                          {"behind", 180.0f, &below},
                          {"on-the-right", -90.0f, &right},
                          {"on-the-left", 90.0f, &left}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FacePlayer(towards + c.turn);
        // The last arrow fades out first.
        ASSERT_TRUE(StepUntil([&] { return PlayerCanvas::canvas.Get()->damageGroup.Get()->alpha <= 0.0f; }, 120));
        Step(2);
        Capture(std::string("damage-before-") + c.name);
        for (const Box* b : {&above, &below, &right, &left})
            ASSERT_EQ(CountIn(*b, IsArrowRed), 0) << "no arrow before the hit";

        const float was = health->CurrentHealth();
        ASSERT_TRUE(shooter->Fire()) << "the gangster has a clear line to the player";
        ASSERT_TRUE(StepUntil([&] { return health->CurrentHealth() < was; }, 90)) << "his bullet hits";
        Step(2);
        Capture(std::string("damage-") + c.name);
        EXPECT_GE(CountIn(*c.lit, IsArrowRed), 300) << "the arrow's red towards the shooter";
        for (const Box* b : {&above, &below, &right, &left}) {
            if (b != c.lit) {
                EXPECT_LT(CountIn(*b, IsArrowRed), 40) << "and nowhere else";
            }
        }
    }
}

TEST_F(ArenaHud, CrosshairIsRedOverAnEnemyGreenOverTheAllyWhiteOverScenery)
{
    fire->SetEnabled(true);
    const Box centre = Ui(610, 330, 670, 390);
    Step(30);
    // The start view looks at a gangster.
    ASSERT_NE(fire->crossHairTarget.Get(), nullptr);
    ASSERT_EQ(fire->crossHairTarget.Get()->Owner().Name(), "Gangster 2");
    fire->SetEnabled(false);  // a gun firing at him on its own would cross the picture
    Step(2);
    Capture("crosshair-enemy");
    EXPECT_GE(CountIn(centre, IsCrossRed), 80) << "red over the enemy";
    EXPECT_EQ(CountIn(centre, IsCrossGreen), 0);
    fire->SetEnabled(true);

    Actor* ally = world->FindObject("Ally")->GetComponent<Actor>();
    ASSERT_NE(ally, nullptr);
    const float allyYaw = FindYaw(0.0f, 80.0f, ally);
    ASSERT_FALSE(std::isnan(allyYaw)) << "some view to the right sees the ally";
    Capture("crosshair-ally");
    EXPECT_GE(CountIn(centre, IsCrossGreen), 80) << "green over the ally at yaw " << allyYaw;
    EXPECT_EQ(CountIn(centre, IsCrossRed), 0);

    const float wallYaw = FindYaw(-90.0f, -40.0f, nullptr);
    ASSERT_FALSE(std::isnan(wallYaw)) << "some view to the left sees only scenery";
    Capture("crosshair-scenery");
    EXPECT_GE(CountIn(centre, IsWhite), 80) << "white over scenery at yaw " << wallYaw;
    EXPECT_EQ(CountIn(centre, IsCrossRed), 0);
    EXPECT_EQ(CountIn(centre, IsCrossGreen), 0);
}

TEST_F(ArenaHud, GraffitiPainterAndBulletsLeavePaintOnTheWalls)
{
    fire->SetEnabled(false);
    Look(-80.0f);  // the graffiti wall on the left
    Step(10);
    GameObject* nozzle = world->FindObject("Nozzle");
    ASSERT_NE(nozzle, nullptr);
    const MeshRenderer* graffiti = world->FindObject("Graffiti Wall")->GetComponent<MeshRenderer>();
    ASSERT_NE(graffiti, nullptr);
    ASSERT_EQ(PaintKit::SurfaceOf(*graffiti), nullptr) << "no paint on the wall yet";
    Capture("graffiti-before");
    const std::vector<uint8_t> bare = rgba;

    // The player holds the primary button while the painter sweeps; where its ray meets
    // the wall, seen on the screen, bounds the region to compare.
    Box swept{w, h, -1, -1};
    std::vector<RaycastHit> marks;  // where the nozzle's ray met the wall, one in ten frames
    Input::Feed::SetMouseButton(0, true);
    for (int i = 0; i < 90; ++i) {
        Step();
        RaycastHit hit;
        if (Physics::Raycast(nozzle->Position(), nozzle->Forward(), 20.0f, hit) && hit.Object() == &graffiti->Owner()) {
            if (i % 10 == 0)
                marks.push_back(hit);
            const Vector3 s = OnScreen(hit.point);
            if (s.z > 0.0f) {
                swept = {std::min(swept.x0, int(s.x)), std::min(swept.y0, int(s.y)), std::max(swept.x1, int(s.x)),
                         std::max(swept.y1, int(s.y))};
            }
        }
    }
    Input::Feed::SetMouseButton(0, false);
    Step(2);
    Capture("graffiti-after");
    ASSERT_GE(swept.x1, 0) << "the nozzle points at the wall";
    ASSERT_GE(marks.size(), 5u);
    const Box region{swept.x0 - 20, swept.y0 - 20, swept.x1 + 20, swept.y1 + 20};
    // The player stands in front of the wall and his pose changes: his figure is left out.
    const Vector3 feet = world->FindObject("Player")->Position();
    Box figure{w, h, -1, -1};
    for (int corner = 0; corner < 8; ++corner) {
        const Vector3 s =
            OnScreen(feet + Vector3(corner & 1 ? 0.4f : -0.4f, corner & 2 ? 1.9f : 0.0f, corner & 4 ? 0.4f : -0.4f));
        figure = {std::min(figure.x0, int(s.x)), std::min(figure.y0, int(s.y)), std::max(figure.x1, int(s.x)),
                  std::max(figure.y1, int(s.y))};
    }
    // The wall's paint layer holds the strokes where the ray met it...
    int painted = 0;
    for (const RaycastHit& m : marks)
        painted += PaintKit::PaintAt(*graffiti, m.point, m.normal).a > 0.0f ? 1 : 0;
    EXPECT_GE(painted, int(marks.size()) * 3 / 4) << "of " << marks.size() << " points along the sweep";
    // ...and the screen shows them.
    EXPECT_GE(ChangedIn(region, bare, figure), 1500)
        << "figure (" << figure.x0 << "," << figure.y0 << ")-(" << figure.x1 << "," << figure.y1 << ") paint across ("
        << region.x0 << "," << region.y0 << ")-(" << region.x1 << "," << region.y1 << ")";

    // The back wall takes the bullets' splats: pink where there was none, after the
    // impacts' particles have gone. The player walks up near it, between the gangsters.
    world->FindObject("Player")->SetPosition(Vector3(-2.5f, 0.0f, 9.5f));
    rig->Snap();
    fire->SetEnabled(true);
    float yaw = -20.0f;
    for (; yaw <= 20.0f; yaw += 2.0f) {
        Look(yaw);
        const Ray ray = Camera::Main()->ScreenPointToRay(Vector3(w * 0.5f, h * 0.5f, 0.0f));
        RaycastHit hit;
        if (fire->crossHairTarget.Get() == nullptr && Physics::Raycast(ray.origin, ray.direction, 50.0f, hit) &&
            hit.Object() && hit.Object()->Name() == "Back Wall")
            break;
    }
    ASSERT_LE(yaw, 20.0f) << "some view ahead has only the back wall under the crosshair";
    ASSERT_TRUE(StepUntil([&] { return Flying() == nullptr && LiveImpactParticles() == 0; }, 120));
    const MeshRenderer* back = world->FindObject("Back Wall")->GetComponent<MeshRenderer>();
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(PaintKit::SurfaceOf(*back), nullptr) << "no splat on the back wall yet";
    Capture("splat-before");
    const Box wall = Ui(440, 160, 840, 560);
    const int pinkBefore = CountIn(wall, IsPaint);
    for (int i = 0; i < 3; ++i) {
        Input::Feed::SetButton("Fire1", true);
        Step();
        Input::Feed::SetButton("Fire1", false);
        Step(40);
    }
    ASSERT_TRUE(StepUntil([&] { return Flying() == nullptr && LiveImpactParticles() == 0; }, 120));
    Step(2);
    Capture("splat-after");
    EXPECT_NE(PaintKit::SurfaceOf(*back), nullptr) << "the splats went into the back wall's paint layer";
    EXPECT_GE(CountIn(wall, IsPaint), pinkBefore + 100) << "splats in the player's paint on the back wall";
}
