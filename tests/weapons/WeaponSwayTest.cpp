// The guns' sway and wall pull-back, the crosshair's spread and fade, and the clip keys
// of a stand-alone gun animation.

#include "weapons/WeaponSway.h"
#include "ArsenalKit.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiRect.h"
#include "weapons/CrossHair.h"
#include "weapons/WeaponAnimation.h"

namespace
{
// Fixture for the sway tests: SwayingGun builds the scene and must come first in a test, since
// SwayZ and the direct reads of `sway` go through a pointer that is null until then.
class SwayTest : public ArsenalTest
{
protected:
    // Player -> Anchor (at 1.5 m, facing +z) -> Sway -> one pistol, held.
    HandGun& SwayingGun(float maxAmount = 0.06f)
    {
        MakeData(0);
        player = &world.CreateObject("Player");
        // The player stays inactive while its parts are added, so fields such as maxAmount and the
        // weapons list are filled in before the components run.
        player->SetActive(false);
        player->SetLayer(11);
        Rigidbody& body = player->AddComponent<Rigidbody>();
        body.useGravity = false;
        body.freezeRotation = true;
        handler = &player->AddComponent<WeaponHandler>();
        GameObject& anchor = world.CreateObject("Anchor", player);
        anchor.SetLocalPosition({0, 1.5f, 0});
        GameObject& s = world.CreateObject("Sway", &anchor);
        sway = &s.AddComponent<WeaponSway>();
        sway->maxAmount = maxAmount;
        sway->smoothAmount = 6.0f;
        // The cast is unchecked: it holds as long as MakePlayerGun builds a HandGun for "Deagle".
        HandGun& gun = static_cast<HandGun&>(MakePlayerGun("Deagle", &s));
        gun.canAim = true;
        // Aiming position and rest position are the same, so aiming gives the gun no other place
        // to go and the tests see the sway alone.
        gun.aimingPosition = gun.Owner().LocalPosition();
        handler->weapons.push_back(&gun);
        Wake();
        return gun;
    }
    // Feeds the same mouse movement again before each frame, so it lasts for the whole run.
    void Look(float x, float y, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            Input::Feed::SetAxis("Mouse X", x);
            Input::Feed::SetAxis("Mouse Y", y);
            Step();
        }
    }
    float SwayZ() const { return sway->Owner().LocalPosition().z; }

    WeaponSway* sway = nullptr;
};
}  // namespace

TEST_F(SwayTest, WallAheadPullsTheGunsBackAndAClearViewLetsThemForward)
{
    SwayingGun();
    BoxCollider& wall = MakeWall("Wall", {0, 1.5f, 2.5f}, {4, 4, 1});  // its face 2 m ahead
    // Each frame closes a tenth of the remaining gap (6/s over 1/60 s), so after 120 frames
    // practically nothing of the 0.5 m is left and the 0.02 tolerance is ample.
    Step(120);
    EXPECT_NEAR(SwayZ(), -0.5f, 0.02f);
    // initialPosition holds the target, so it is compared exactly, while the object's own position
    // is eased towards it.
    EXPECT_FLOAT_EQ(sway->initialPosition.z, -0.5f);
    wall.Owner().SetPosition({0, 1.5f, 3.5f});  // face 3 m ahead, beyond 2.2 m
    Step(120);
    EXPECT_NEAR(SwayZ(), 0.0f, 0.02f);
}

TEST_F(SwayTest, AimingHalvesTheFactorOneFrameLate)
{
    HandGun& gun = SwayingGun(10.0f);
    Look(1.0f, 0.0f, 3);
    EXPECT_FLOAT_EQ(sway->amount, -0.08f);
    gun.debugAim = true;
    Look(1.0f, 0.0f, 1);
    EXPECT_TRUE(gun.aiming);
    EXPECT_FLOAT_EQ(sway->amount, -0.04f);
    // The offset is mouse movement times factor: 1 * -0.08 here, although `amount` already reads
    // -0.04. The halved factor shows in the offset one frame later.
    EXPECT_FLOAT_EQ(sway->mouseX, -0.08f) << "this frame moved by the factor taken before the aim";
    Look(1.0f, 0.0f, 1);
    EXPECT_FLOAT_EQ(sway->mouseX, -0.04f);
}

TEST_F(SwayTest, VerticalOffsetStopsAtMaxAmountAndHorizontalHasNoBound)
{
    SwayingGun(0.05f);
    Look(-20.0f, -20.0f, 3);
    // Both axes work out to -20 * -0.08 = 1.6; the vertical one is cut to the bound of 0.05 and
    // the horizontal one keeps its value.
    EXPECT_FLOAT_EQ(sway->mouseY, 0.05f);
    EXPECT_FLOAT_EQ(sway->mouseX, 1.6f);
    // Sixty frames leave about 0.2% of the gap between the old offset and the new one, well inside
    // the tolerances below.
    Look(20.0f, 20.0f, 60);
    EXPECT_FLOAT_EQ(sway->mouseY, -0.05f);
    EXPECT_NEAR(sway->Owner().LocalPosition().y, -0.05f, 0.01f);
    EXPECT_NEAR(sway->Owner().LocalPosition().x, -1.6f, 0.05f) << "looking right moves the guns left";
}

TEST_F(SwayTest, TwoLiveGunsEaseTheSwayOnceAFrame)
{
    SwayingGun();
    // The empty hand left on beside the drawn gun, as an equip from the hand leaves it.
    Weapon& hand = MakePlayerGun("EmptyHand", &sway->Owner());
    hand.Owner().SetActive(true);
    // This frame runs before the wall exists, so the easing measured below starts from z = 0.
    Step();
    MakeWall("Wall", {0, 1.5f, 2.5f}, {4, 4, 1});
    // Just one frame with the wall: a second easing within it would reach -0.5 * (1 - 0.9 * 0.9) =
    // -0.095 instead of -0.05, and the tolerance tells the two apart.
    Step();
    // One easing step of 6/s over 1/60 s from 0 towards -0.5.
    EXPECT_NEAR(SwayZ(), -0.5f * 0.1f, 1e-4f);
}

TEST_F(SwayTest, CrosshairWidensWhileRunningAndFadesWhileAiming)
{
    HandGun& gun = SwayingGun();
    GameObject& o = world.CreateObject("Crosshair");
    o.SetActive(false);
    UiRect& rect = o.AddComponent<UiRect>();
    rect.sizeDelta = {40, 40};
    CanvasGroup& group = o.AddComponent<CanvasGroup>();
    CrossHair& cross = o.AddComponent<CrossHair>();
    cross.transformR = &rect;
    cross.targetPlayerWeapon = handler;
    // Activated last, once the width of 40 and both links are set, because startScale is taken
    // from the rect.
    o.SetActive(true);
    Step();
    EXPECT_FLOAT_EQ(cross.startScale, 40.0f);
    // The test never assigns `sway`; the crosshair has to find it from the weapon handler it was
    // given.
    EXPECT_EQ(cross.sway.Get(), sway);

    Rigidbody* body = player->GetComponent<Rigidbody>();
    for (int i = 0; i < 12; ++i) {
        // Set anew before each step, so the speed is 3 whatever the last step did to the body.
        body->SetVelocity({3, 0, 0});
        Step();
    }
    EXPECT_GT(rect.Size().x, 110.0f) << "towards three times its width within a few frames";
    for (int i = 0; i < 30; ++i) {
        body->SetVelocity({0, 0, 0});
        Step();
    }
    EXPECT_NEAR(rect.Size().x, 40.0f, 1.0f);

    gun.debugAim = true;
    Step(30);
    EXPECT_LT(group.alpha, 0.01f);
    gun.debugAim = false;
    Step(30);
    EXPECT_GT(group.alpha, 0.99f);

    // The crosshair's handler and sway both belong to this player and go with it; the frames that
    // follow have to run without them.
    world.Destroy(*player);
    Step(3);  // the player is gone: the crosshair stays as it is
}

TEST(WeaponAnimationTest, ReportsMissingClipsInOrderAndPlaysOnlyTheFirstKeyOfAFrame)
{
    // No fixture here, so the test registers the types and clears the input itself before it makes
    // a world.
    RegisterGameTypes();
    Input::Feed::Reset();
    HeadlessWorld world;
    {
        LogCapture log;
        world.Spawn<WeaponAnimation>("Bare");
        // An ASSERT, not an EXPECT, because the next lines index the first three entries and must
        // not run on a shorter log.
        ASSERT_GE(log.Lines().size(), 3u);
        EXPECT_EQ(log.Lines()[0].text, "Please assign a fire aimation in the inspector!");
        EXPECT_EQ(log.Lines()[1].text, "Please assign a reload animation in the inspector!");
        EXPECT_EQ(log.Lines()[2].text, "Please assign a draw animation in the inspector!");
        EXPECT_EQ(log.CountAt(LogLevel::Error), 3);
    }
    GameObject& o = world.CreateObject("Gun");
    o.SetActive(false);
    Animator& anim = o.AddComponent<Animator>();
    anim.controller = "Gun";
    WeaponAnimation& wa = o.AddComponent<WeaponAnimation>();
    wa.anim = &anim;
    wa.fire = "fire";
    wa.reload = "reload";
    wa.draw = "idle";
    o.SetActive(true);
    world.Step(2);
    // Both keys go down before the same step, so the component meets them together and has to
    // choose.
    Input::Feed::SetKey(KeyCode::R, true);
    Input::Feed::SetKey(KeyCode::D, true);
    world.Step(2);
    // The input feed is shared by all tests in the program, so the held keys are released here.
    Input::Feed::Reset();
    EXPECT_TRUE(anim.GetCurrentAnimatorStateInfo(1).IsName("reload")) << "R wins over D";
}
