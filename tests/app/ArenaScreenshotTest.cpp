// The Arena scene in a window, driven by scripted input on a fixed seed: what a shot, a
// hit and a kill put on the screen, checked on the pixels.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArenaScreen.h"
#include "characters/CharacterHealth.h"
#include "effects/EffectsManager.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Text.h"
#include "hud/MainNotification.h"
#include "hud/NotificationManager.h"
#include "hud/PopupText.h"
#include "weapons/Projectile.h"

TEST_F(ArenaScreen, ShotDrawsAPaintTrailAndAPaintImpactOnTheWall)
{
    // The view turns right, off the gangster, onto the back wall; the pistol fires once.
    Script(R"({"frame": 5, "axis": "Mouse X", "value": 1, "frames": 5},
              {"frame": 45, "tap": "Fire1"})");
    Step(40);
    Capture();
    const Vector3 muzzle = OnScreen(inventory->currentWeapon.Get()->muzzleFlash.Get()->Owner().Position());
    ASSERT_EQ(fire->paintData.Current(), Color::FromBytes(0xff, 0x2f, 0xb4));

    ASSERT_TRUE(StepUntil([&] { return Flying() != nullptr; }, 10)) << "the tap fires a bullet";
    Step(4);
    Projectile* bullet = Flying();
    ASSERT_NE(bullet, nullptr);
    Capture();
    // The trail runs from the muzzle to the bullet: most points along that line are paint.
    const Vector3 head = OnScreen(bullet->Owner().Position());
    int painted = 0;
    const int samples = 16;
    for (int i = 1; i < samples; ++i) {
        const Vector3 p = Vector3::Lerp(muzzle, head, float(i) / samples);
        painted += CountIn(int(p.x) - 3, int(p.y) - 3, int(p.x) + 3, int(p.y) + 3, IsPaint) > 0 ? 1 : 0;
    }
    EXPECT_GE(painted, samples / 2) << "trail from (" << muzzle.x << "," << muzzle.y << ") to (" << head.x << ","
                                    << head.y << ")";

    ASSERT_TRUE(StepUntil([&] { return Flying() == nullptr; }, 60)) << "the bullet hits and goes back to the pool";
    Step(3);
    Capture();
    const ParticleSystem* impact = nullptr;
    for (const Handle<ParticleSystem>& e : EffectsManager::Instance()->bulletImpactEffects)
        if (const ParticleSystem* fx = e.Get(); fx && fx->IsPlaying())
            impact = fx;
    ASSERT_NE(impact, nullptr) << "an impact effect plays";
    const Vector3 at = OnScreen(impact->Owner().Position());
    EXPECT_GT(at.z, 8.0f) << "on the far wall, not near the player";
    const int splash = CountIn(int(at.x) - 30, int(at.y) - 30, int(at.x) + 30, int(at.y) + 30, IsPaint);
    EXPECT_GE(splash, 20) << "paint-coloured impact at (" << at.x << "," << at.y << ")";
}

TEST_F(ArenaScreen, HitShowsADamageNumberOverTheEnemy)
{
    // The gangster under the crosshair; the pistol taps until a bullet finds him.
    std::string taps;
    for (int i = 0; i < 30; ++i)
        taps += (i ? "," : "") + std::string("{\"frame\": ") + std::to_string(40 + 40 * i) + ", \"tap\": \"Fire1\"}";
    Script(taps);
    CharacterHealth* enemy = world->FindObject("Gangster 2")->GetComponent<CharacterHealth>();
    ASSERT_NE(enemy, nullptr);
    Step(2);
    const float full = enemy->CurrentHealth();
    ASSERT_TRUE(StepUntil([&] { return enemy->CurrentHealth() < full; }, 30 * 40 + 40)) << "a bullet hits him";
    script.Clear();
    Input::Feed::SetButton("Fire1", false);
    // The gun would go on firing by itself at the gangster under the crosshair.
    fire->SetEnabled(false);

    // The impact at the same point is the same paint: wait until its particles are gone.
    ASSERT_TRUE(StepUntil([&] { return LiveImpactParticles() == 0; }, 70));
    std::vector<PopupText*> texts;
    world->FindAll(texts);
    int shown = 0;
    for (PopupText* t : texts)
        shown += t->Owner().ActiveInHierarchy() ? 1 : 0;
    ASSERT_EQ(shown, 1) << "the damage number outlives the impact";
    Capture();
    const Vector3 feet = OnScreen(enemy->Owner().Position());
    const Vector3 top = OnScreen(enemy->Owner().Position() + Vector3{0, 1.9f, 0});
    const int number = CountIn(int(feet.x) - 90, int(feet.y) - 30, int(feet.x) + 90, int(top.y) + 40, IsPaint);
    EXPECT_GE(number, 25) << "a paint-coloured number over the enemy at (" << feet.x << "," << feet.y << ")";
}

TEST_F(ArenaScreen, KillShowsEnemyDown)
{
    std::string taps;
    for (int i = 0; i < 60; ++i)
        taps += (i ? "," : "") + std::string("{\"frame\": ") + std::to_string(40 + 40 * i) + ", \"tap\": \"Fire1\"}";
    Script(taps);
    CharacterHealth* enemy = world->FindObject("Gangster 2")->GetComponent<CharacterHealth>();
    ASSERT_NE(enemy, nullptr);
    Step(2);
    // A round for every tap: how many find him hangs on the spread's random draws.
    inventory->currentWeapon.Get()->bulletsLeft = 60;
    Capture();
    // The top centre, where the main notifications open.
    const int x0 = w / 2 - 280, x1 = w / 2 + 280, y0 = h - 120 - 48, y1 = h - 120 + 48;
    EXPECT_EQ(CountIn(x0, y0, x1, y1, IsNoticeText), 0) << "no message before the kill";

    ASSERT_TRUE(StepUntil([&] { return enemy->IsDead(); }, 60 * 40 + 40)) << "the gangster goes down";
    script.Clear();
    Input::Feed::SetButton("Fire1", false);
    Step(20);  // the message opens
    ASSERT_EQ(NotificationManager::Instance()->mainNotiffs.size(), 1u);
    EXPECT_EQ(NotificationManager::Instance()->mainNotiffs[0].Get()->notifText.Get()->text, "Enemy Down");
    Capture();
    EXPECT_GE(CountIn(x0, y0, x1, y1, IsNoticeText), 60) << "yellow text at the top centre";
    const int panel = CountIn(x0, y0, x1, y1, [](Pixel p) { return p.r < 70 && p.g < 70 && p.b < 80; });
    EXPECT_GE(panel, 5000) << "on its dark panel";
}
