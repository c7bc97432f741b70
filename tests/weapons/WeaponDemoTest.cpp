// The shipped weapon demo scene and the gun templates it places.

#include <string>

#include "WeaponTestKit.h"
#include "app/GameTypes.h"
#include "effects/EffectsManager.h"
#include "effects/Shaker.h"
#include "engine/audio/AudioBackend.h"
#include "weapons/EmptyHand.h"

namespace
{
TEST(WeaponDemo, LoadsAndRunsWithoutAWarning)
{
    RegisterGameTypes();
    Audio::ForceSilent(true);  // a missing sound device is no fault of the scene
    Assets::SetRoot(STREETPAINT_TEST_ASSETS);
    LogCapture log;
    HeadlessWorld world;
    PrepareWorld(world);
    const SceneLoadReport report = world.LoadScene("WeaponDemo");
    ASSERT_TRUE(report.loaded) << report.error;
    world.Step(120);
    EXPECT_EQ(report.problems, 0) << log.Dump();
    EXPECT_EQ(log.CountAt(LogLevel::Warning) + log.CountAt(LogLevel::Error), 0) << log.Dump();

    std::vector<Weapon*> guns;
    world.FindAll<Weapon>(guns);
    std::vector<std::string> ids;
    for (Weapon* w : guns) {
        ids.push_back(w->gunID);
        EXPECT_TRUE(w->fpsController && w->audioS) << w->gunID;
        if (w->shootable) {
            EXPECT_TRUE(w->muzzleFlash && w->anim && w->fireSound) << w->gunID;
            EXPECT_GT(w->currentBullets, 0) << w->gunID;
            EXPECT_TRUE(w->canFire) << w->gunID;
        } else {
            EXPECT_FALSE(w->canFire) << "the empty hand never fires";
        }
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"EmptyHand", "Deagle", "G36", "ACR", "M4", "Sniper"}));
    ASSERT_NE(ProjectileBulletPool::Instance(), nullptr);
    EXPECT_EQ(ProjectileBulletPool::Instance()->projectilePool.Count(), 20);
    Sniper* sniper = world.FindFirst<Sniper>();
    ASSERT_NE(sniper, nullptr);
    EXPECT_TRUE(sniper->hasScope);
    EXPECT_EQ(sniper->renderers.size(), 9u);
    EXPECT_NE(world.FindFirst<EmptyHand>(), nullptr);

    // The pistol's shot through the screen centre: the wall's concrete effect plays where it
    // is hit, the camera shakes, and the bullet is back in the pool, all without a warning.
    Weapon* pistol = guns[1];
    ASSERT_EQ(pistol->gunID, "Deagle");
    const int rounds = pistol->currentBullets;
    pistol->PlayEffectsLocal(Color::Magenta);
    pistol->ShootProjectileBullet(Color::Magenta, -2049);
    EXPECT_EQ(pistol->currentBullets, rounds - 1);
    EXPECT_TRUE(world.FindFirst<Shaker>()->startShake);
    EXPECT_EQ(ProjectileBulletPool::Instance()->projectilePool.Count(), 19);
    world.Step(60);
    EXPECT_EQ(ProjectileBulletPool::Instance()->projectilePool.Count(), 20);
    ParticleSystem* concrete = EffectsManager::Instance()->bulletImpactEffects[0].Get();
    ASSERT_NE(concrete, nullptr);
    EXPECT_TRUE(concrete->Owner().ActiveInHierarchy()) << "the scene copy took the template's place";
    EXPECT_NEAR(concrete->Owner().Position().z, 14.85f, 0.01f);
    EXPECT_EQ(concrete->startColor, Color::Magenta);
    EXPECT_EQ(log.CountAt(LogLevel::Warning) + log.CountAt(LogLevel::Error), 0) << log.Dump();
}
}  // namespace
