// The shipped guns' recoil and reload motions move each gun's "Model", never the gun
// itself: a gun held away from its parent's origin stays there through shots, and the
// weapon's own easing between normalPosition and aimingPosition is left alone.

#include "WeaponTestKit.h"

namespace
{
constexpr const char* GUNS[] = {"Deagle", "G36", "ACR", "M4", "Sniper"};
const Vector3 HELD_AT{0.3f, -0.2f, 0.5f};

class GunModelMotion : public WeaponsTest
{
protected:
    // The template under a camera rig at HELD_AT, awake and settled.
    Weapon& Hold(const char* name)
    {
        GameObject& rig = world.CreateObject("Rig");
        rig.SetPosition({0, 1.6f, 0});
        rig.AddComponent<Camera>();
        const Template* t = Resources::LoadTemplate(name);
        EXPECT_NE(t, nullptr) << name;
        GameObject* gun = t ? world.Instantiate(*t, {}, {}, &rig) : nullptr;
        EXPECT_NE(gun, nullptr) << name;
        if (gun)
            gun->SetLocalPosition(HELD_AT);  // before its first frame, where it takes its normalPosition
        Weapon* weapon = gun ? gun->GetComponent<Weapon>() : nullptr;
        EXPECT_NE(weapon, nullptr) << name;
        Step(2);
        return *weapon;
    }
    static GameObject& Model(Weapon& gun)
    {
        GameObject* model = gun.Owner().FindChild("Model");
        EXPECT_NE(model, nullptr);
        return model ? *model : gun.Owner();
    }
};

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

TEST_F(GunModelMotion, AGunHeldAwayFromItsParentKeepsItsPlaceThroughAShot)
{
    MakePool();
    LogCapture quiet;  // no Shaker in this scene
    for (const char* name : GUNS) {
        SCOPED_TRACE(name);
        Weapon& gun = Hold(name);
        ExpectNear(gun.Owner().LocalPosition(), HELD_AT, 1e-5f, "at rest");
        gun.PlayEffectsLocal(Color::Red);
        Step(3);
        ExpectNear(gun.Owner().LocalPosition(), HELD_AT, 1e-5f, "mid-shot, the gun stays put");
        EXPECT_LT(Model(gun).LocalPosition().z, -0.01f) << "the model kicks back";
        Step(20);
        ExpectNear(gun.Owner().LocalPosition(), HELD_AT, 1e-5f, "after the shot");
        ExpectNear(Model(gun).LocalPosition(), Vector3{}, 1e-5f, "the model is home again");
        world.Destroy(*gun.Owner().Parent());
        Step();
    }
}

TEST_F(GunModelMotion, AimingReachesTheAimingPositionWhileShotsPlay)
{
    MakePool();
    LogCapture quiet;
    for (const char* name : GUNS) {
        SCOPED_TRACE(name);
        Weapon& gun = Hold(name);
        gun.currentBullets = gun.bulletsPerMagezine = 1000;
        gun.debugAim = true;
        // Two seconds of shots, each as soon as the gun allows, with the last one still playing.
        for (int frame = 0; frame < 120; ++frame) {
            if (gun.canFire)
                gun.PlayEffectsLocal(Color::Red);
            Step();
        }
        gun.PlayEffectsLocal(Color::Red);
        Step(2);
        ExpectNear(gun.Owner().LocalPosition(), gun.aimingPosition, 1e-3f, "aimed, with a shot playing");
        EXPECT_LT(Model(gun).LocalPosition().z, -0.01f) << "the shot still shows on the model";
        world.Destroy(*gun.Owner().Parent());
        Step();
    }
}

// A reload that cuts a shot short still brings the model home: each motion has its own
// layer, and their rest states hold the model's rest pose.
TEST_F(GunModelMotion, AReloadCuttingAShotShortLeavesTheModelAtRest)
{
    MakePool();
    LogCapture quiet;
    Weapon& gun = Hold("G36");
    gun.PlayEffectsLocal(Color::Red);
    Step(2);
    gun.ReloadWeapon();
    Step(30);
    ExpectNear(gun.Owner().LocalPosition(), HELD_AT, 1e-5f, "mid-reload, the gun stays put");
    EXPECT_GT(Quaternion::Angle(Model(gun).LocalRotation(), Quaternion::Identity()), 10.0f) << "the model turns";
    Step(90);
    ExpectNear(Model(gun).LocalPosition(), Vector3{}, 1e-5f, "no recoil left over");
    EXPECT_LT(Quaternion::Angle(Model(gun).LocalRotation(), Quaternion::Identity()), 0.01f);
}

// A gun built without a model: its motions have nothing to move, which is said once, and
// the gun itself still never moves.
TEST_F(GunModelMotion, AGunWithoutAModelSaysSoOnceAndStaysPut)
{
    MakePool();
    LogCapture log;
    HandGun& gun = MakeGun<HandGun>([](HandGun&) {}, nullptr, HELD_AT);
    Step(2);
    gun.PlayEffectsLocal(Color::Red);
    Step(30);
    ExpectNear(gun.Owner().LocalPosition(), HELD_AT, 1e-5f, "through the shot");
    EXPECT_EQ(log.Count("Animator on 'Gun': state 'idle' keys the child 'Model', which it lacks"), 1) << log.Dump();
}
}  // namespace
