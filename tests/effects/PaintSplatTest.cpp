// Bullet splats: a shot that hits a static surface leaves a splat of its paint there;
// a moving body gets none, and the device setting turns them off.

#include <gtest/gtest.h>

#include "app/GameTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/core/Settings.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/PaintKit.h"
#include "engine/render/Renderer.h"
#include "support/TempDir.h"
#include "weapons/MachineGun.h"
#include "weapons/Projectile.h"
#include "weapons/ProjectileBulletPool.h"

namespace
{
// Fires real pooled bullets in a world made for each shot and then asks PaintKit what reached the
// target. PaintKit's settings are static and outlive a test, so TearDown puts the defaults back.
class PaintSplats : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterGameTypes();
        Assets::SetRoot(STREETPAINT_TEST_ASSETS);
        Random::Seed(3);
    }
    void TearDown() override { PaintKit::Configure(PaintSettings{}); }

    // Fires one bullet from the origin down +z at a 6 x 6 x 0.2 m box 10 m away.
    MeshRenderer& ShootAtBox(HeadlessWorld& world, bool moving)
    {
        world.System<Physics>();
        ProjectileBulletPool& pool = world.Spawn<ProjectileBulletPool>("Bullet Pool");
        world.Step();
        GameObject& box = world.CreateObject("Target");
        box.SetActive(false);
        box.SetPosition({0, 0, 10.0f});
        // The box is 0.2 m thick and centred at z = 10, so the face towards the gun lies at z =
        // 9.9, where the paint is sampled later.
        box.AddComponent<BoxCollider>().size = {6, 6, 0.2f};
        MeshRenderer& r = box.AddComponent<MeshRenderer>();
        r.meshScale = {6, 6, 0.2f};
        // The Rigidbody is what makes the target a moving body; gravity is off so that it stays in
        // the bullet's path.
        if (moving)
            box.AddComponent<Rigidbody>().useGravity = false;
        box.SetActive(true);
        GameObject& o = world.CreateObject("Gun");
        Weapon& gun = o.AddComponent<MachineGun>();
        // No spread, so the shot goes towards the given point.
        gun.acuraccyAddition = 0.0f;
        world.Step();
        // The pool's first bullet is the one this first shot uses. It is switched off when it
        // hits, which ends the loop below; the limit of 60 frames stops a miss from looping on.
        Projectile* p = pool.projectilePool.At(0);
        gun.ShootProjectileBullet(Vector3{0, 0, 10.0f}, Color::Magenta);
        for (int f = 0; f < 60 && p->Owner().ActiveSelf(); ++f)
            world.Step();
        EXPECT_FALSE(p->Owner().ActiveSelf()) << "the bullet hit";
        return r;
    }
};
}  // namespace

TEST_F(PaintSplats, ImpactOnAStaticSurfaceLeavesTheShotsColour)
{
    PaintKit::Configure(PaintKit::Settings());
    HeadlessWorld world;
    LogCapture quiet;
    MeshRenderer& wall = ShootAtBox(world, false);
    ASSERT_NE(PaintKit::SurfaceOf(wall), nullptr);
    // The bullet drops about 0.3 m on its way; the splat is where it struck, a few cm across.
    Color c = Color::Clear;
    Vector2 at;
    // Searches the face in 2 cm steps for the highest alpha, reaching further down than up because
    // of the drop. The strict comparison keeps the first of several equal points.
    for (float y = -0.6f; y <= 0.3f; y += 0.02f)
        for (float x = -0.3f; x <= 0.3f; x += 0.02f)
            if (const Color here = PaintKit::PaintAt(wall, {x, y, 9.9f}, Vector3::Back()); here.a > c.a) {
                c = here;
                at = {x, y};
            }
    EXPECT_GT(c.a, 0.9f);
    EXPECT_NEAR(c.r, 1.0f, 0.02f);
    EXPECT_NEAR(c.g, 0.0f, 0.02f);
    EXPECT_NEAR(c.b, 1.0f, 0.02f);
    EXPECT_NEAR(at.x, 0.0f, 0.1f);
    EXPECT_EQ(PaintKit::PaintAt(wall, {at.x + 0.5f, at.y, 9.9f}, Vector3::Back()).a, 0.0f) << "a splat, not a coat";
}

TEST_F(PaintSplats, MovingBodiesAndTheSettingOffGetNone)
{
    {
        HeadlessWorld world;
        LogCapture quiet;
        MeshRenderer& body = ShootAtBox(world, true);
        // Not even an unpainted surface may be made for a moving body.
        EXPECT_EQ(PaintKit::SurfaceOf(body), nullptr);
    }
    TempDir data;
    // The data path is moved to a temporary directory before anything is set, so the test's key
    // stays out of the user's own settings.
    Paths::SetPersistentDataPath(data.path + "/data");
    Settings::Reload();
    Settings::SetInt("paint.splats", 0);
    PaintKit::ReloadSettings();
    EXPECT_FALSE(PaintKit::Settings().splats);
    {
        HeadlessWorld world;
        LogCapture quiet;
        MeshRenderer& wall = ShootAtBox(world, false);
        EXPECT_EQ(PaintKit::SurfaceOf(wall), nullptr);
    }
    // The stored setting overrides the asset's value, so the key is removed and the kit reloaded
    // for the tests that follow.
    Settings::DeleteKey("paint.splats");
    PaintKit::ReloadSettings();
    EXPECT_TRUE(PaintKit::Settings().splats) << "assets/paint.json turns them on";
    Settings::Reload();
}
