// The Arena scene headless, with the real inventory and firing controller: the shop gun
// held at the start, automatic fire at the gangster ahead, throwing the gun and taking it
// back, taking a gun lying in the arena, and the pointer aids of the arena's player.

#include <gtest/gtest.h>

#include "ai/CharacterAI.h"
#include "app/GameTypes.h"
#include "characters/Actor.h"
#include "characters/CharacterHealth.h"
#include "core/DataHandler.h"
#include "engine/anim/Animator.h"
#include "engine/camera/ThirdPersonCameraRig.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/ui/CanvasGroup.h"
#include "hud/PlayerCanvas.h"
#include "interaction/InstructionObject.h"
#include "support/TempDir.h"
#include "weapons/PlayerFire.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponHandler.h"
#include "weapons/WeaponPickUp.h"

namespace
{
// Plays the Arena scene in a headless world and checks the player's side of it: which gun is held,
// automatic fire, throwing and taking guns, and when the pointer is locked. SetUp clears the
// global input and application state, loads the scene, keeps pointers to the player's inventory
// and firing controller, and puts the enemy brains to sleep. The tests then feed keys, buttons or
// positions, advance frames through Step, and read the results from the same live objects. Because
// the input feed and application state are global, TearDown resets them again so nothing leaks
// into the next test.
class ArenaPlay : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterGameTypes();
        // The save path is set before the scene loads, so whatever the game loads or saves during
        // a test stays in this fixture's own temporary directory.
        Paths::SetPersistentDataPath(data.path);
        Input::Feed::Reset();
        Application::Reset();
        PrepareWorld(world);
        // A fatal assertion in SetUp makes GoogleTest skip the test body, so the tests can use
        // player, handler and fire without checking them again.
        ASSERT_TRUE(world.LoadScene("Arena").loaded);
        player = world.FindObject("Player");
        ASSERT_NE(player, nullptr);
        handler = player->GetComponent<WeaponHandler>();
        fire = player->GetComponent<PlayerFire>();
        ASSERT_TRUE(handler && fire);
        // Gangsters that hunt and shoot back would shake the player's aim: their brains sleep.
        std::vector<CharacterAI*> brains;
        // Just the brain components are disabled. The gangsters stay in the scene as bodies that
        // can still be aimed at and hurt.
        world.FindAll(brains);
        for (CharacterAI* brain : brains)
            brain->SetEnabled(false);
        Step(2);
    }
    void TearDown() override
    {
        Input::Feed::Reset();
        Application::Reset();
    }
    void Step(int frames = 1)
    {
        // The world advances one frame per EndFrame. A single world.Step(frames) call would run
        // many frames against one input frame, and a key press would no longer line up with
        // exactly one of them.
        for (int i = 0; i < frames; ++i) {
            world.Step(1);
            Input::Feed::EndFrame(1.0f / 60.0f);
        }
    }
    void Key(KeyCode k)
    {
        // The key is down for one frame and up for the next, so a call moves the world on by two
        // frames. Tests that count time have to include them.
        Input::Feed::SetKey(k, true);
        Step();
        Input::Feed::SetKey(k, false);
        Step();
    }
    // The player turns round, and the gangster ahead of the camera leaves, so nothing
    // fires by itself.
    void FaceAway()
    {
        // Half a turn about y makes the player face -z, which is why the throwing test expects the
        // gun to land at a negative z.
        player->SetRotation(Quaternion::Euler(0, 180, 0));
        world.FindObject("Gangster 2")->SetActive(false);
        Step(2);
    }
    Weapon* Held() const { return handler->currentWeapon.Get(); }
    std::vector<WeaponPickUp*> Pickups(const std::string& gunId)
    {
        // These are raw pointers into the world and go stale once a pickup is taken. A test that
        // checks for the taking keeps a Handle instead.
        std::vector<WeaponPickUp*> all, out;
        world.FindAll(all);
        for (WeaponPickUp* p : all)
            if (p->gunId == gunId)
                out.push_back(p);
        return out;
    }

    // Declared before the world, so it is destroyed after it: members go in reverse order, and the
    // directory object outlives the scene that uses its path.
    TempDir data;
    HeadlessWorld world;
    GameObject* player = nullptr;
    WeaponHandler* handler = nullptr;
    PlayerFire* fire = nullptr;
};
}  // namespace

TEST_F(ArenaPlay, HoldsTheShopGunWithItsSkinAndOthersLieAround)
{
    ASSERT_NE(Held(), nullptr);
    EXPECT_EQ(Held()->gunID, DataHandler::Instance()->data.gunsData[0].name);
    // A gun counts when it can shoot and its object is active in the scene. The empty hand fails
    // the first condition and a gun that is put away fails the second, which leaves the one in the
    // hand.
    int live = 0;
    for (const Handle<Weapon>& w : handler->weapons)
        live += w.Get()->shootable && w.Get()->Owner().ActiveInHierarchy() ? 1 : 0;
    EXPECT_EQ(live, 1);
    ASSERT_FALSE(handler->gunMaterials.empty());
    ASSERT_NE(handler->gunMaterials[0]->MainTexture(), nullptr);
    EXPECT_EQ(handler->gunMaterials[0]->MainTexture()->Name(), "Deagle_Skin0");
    EXPECT_EQ(Pickups("G36").size(), 1u);
    EXPECT_EQ(Pickups("Sniper").size(), 1u);
    std::vector<InstructionObject*> points;
    world.FindAll(points);
    EXPECT_EQ(points.size(), 1u);
}

TEST_F(ArenaPlay, WearsTheSelectedCharacterAsAModelDrivenByItsOwnAnimator)
{
    GameObject* model = player->FindChild("Character CoolYorn");
    ASSERT_NE(model, nullptr) << "character 0 of the level table";
    EXPECT_EQ(model->LocalPosition(), Vector3(0, -1, 0));
    std::vector<Collider*> colliders;
    model->FindAllInChildren(colliders, true);
    EXPECT_TRUE(colliders.empty()) << "a visual model only";
    Animator* anim = player->GetComponent<Animator>();
    ASSERT_NE(anim, nullptr);
    GameObject* head = anim->GetBoneTransform(HumanBone::Head);
    ASSERT_NE(head, nullptr);
    EXPECT_TRUE(head->IsChildOf(*model)) << "the player's animator drives the model's bones";
    // The tolerance accepts a head between 1.3 and 1.9 units above the player's position, so the
    // pose of the moment does not matter but a misplaced model does.
    EXPECT_NEAR(head->Position().y, player->Position().y + 1.6f, 0.3f) << "feet on the player's feet";
    ThirdPersonCameraRig* rig = player->FindInChildren<ThirdPersonCameraRig>(true);
    ASSERT_NE(rig, nullptr);
    // The camera aims at the same bone the animator drives, so the player's model has to be in
    // place before the rig can get its target.
    EXPECT_EQ(rig->LookAt(), head);
}

TEST_F(ArenaPlay, TheGangsterUnderTheCrosshairIsShotWithoutATouch)
{
    CharacterHealth* enemy = world.FindObject("Gangster 2")->GetComponent<CharacterHealth>();
    const float full = enemy->CurrentHealth();
    // No key or button is fed during these 240 frames, about four seconds, so any health lost
    // comes from automatic fire.
    Step(240);
    EXPECT_LT(enemy->CurrentHealth(), full);
    EXPECT_TRUE(fire->crossHairHasTarget);
    EXPECT_EQ(fire->crossHairTarget.Get()->actorID, 0);
}

TEST_F(ArenaPlay, ThrownGunLandsAheadAndIsTakenBackAfterASecond)
{
    FaceAway();
    Weapon* pistol = Held();
    // An unusual reserve marks this gun. The thrown pickup carries it as ammos, which tells it
    // apart from the Deagle pickup already lying in the arena.
    pistol->bulletsLeft = 23;
    Key(KeyCode::H);
    EXPECT_FALSE(Held()->shootable) << "the empty hand";
    std::vector<WeaponPickUp*> thrown = Pickups("Deagle");
    WeaponPickUp* p = nullptr;
    for (WeaponPickUp* q : thrown)
        if (q->ammos == 23)
            p = q;
    ASSERT_NE(p, nullptr);
    // Ninety frames are 1.5 seconds: long enough for the gun to fall to the floor and for the
    // one-second pickup lock to run out.
    Step(90);
    const Vector3 landed = p->Owner().Position();
    EXPECT_LT(landed.y, 0.6f) << "on the floor";
    EXPECT_LT(landed.z, -2.0f) << "ahead of the player, who faces -z";
    ASSERT_TRUE(p->canPick);
    // The handle turns null when the pickup is destroyed, whereas p would dangle, so the check for
    // the taking goes through the handle.
    const Handle<WeaponPickUp> pickup = p;
    player->SetPosition(Vector3(landed.x, 0.0f, landed.z));
    Step(5);
    EXPECT_FALSE(pickup) << "taken";
    // The pointer is compared, not just the gun id: taking the pickup brings back the same Weapon
    // object, with its reserve of 23 neither lost nor doubled.
    EXPECT_EQ(Held(), pistol);
    EXPECT_EQ(pistol->bulletsLeft, 23);
}

TEST_F(ArenaPlay, WalkingIntoAGunLyingThereSwapsTheHeldOne)
{
    FaceAway();
    Step(60);  // a placed gun is locked for its first second too
    WeaponPickUp* g36 = Pickups("G36")[0];
    const Handle<WeaponPickUp> pickup = g36;
    const Vector3 at = g36->Owner().Position();
    player->SetPosition(Vector3(at.x, 0.0f, at.z));
    Step(5);
    EXPECT_FALSE(pickup);
    ASSERT_NE(Held(), nullptr);
    EXPECT_EQ(Held()->gunID, "G36");
    // One Deagle pickup lies in the arena from the start and the swap throws the held pistol,
    // which makes two.
    EXPECT_EQ(Pickups("Deagle").size(), 2u) << "the rounds lying there, and the thrown pistol";
}

TEST_F(ArenaPlay, EscapeFreesThePointerAndTheClickBackDoesNotShoot)
{
    FaceAway();
    EXPECT_TRUE(Application::CursorLocked());
    Key(KeyCode::Escape);
    EXPECT_FALSE(Application::CursorLocked());
    Step(40);
    // The count is read after the wait and just before the click, so a drop could come from
    // nothing but the click.
    const int rounds = Held()->currentBullets;
    Input::Feed::SetButton("Fire1", true);
    Step();
    Input::Feed::SetButton("Fire1", false);
    Step();
    EXPECT_TRUE(Application::CursorLocked()) << "the click takes the pointer back";
    EXPECT_EQ(Held()->currentBullets, rounds) << "and fires nothing";
}

TEST_F(ArenaPlay, TheInstructionPanelFreesThePointerUntilEnterDismissesIt)
{
    FaceAway();
    std::vector<InstructionObject*> points;
    world.FindAll(points);
    ASSERT_EQ(points.size(), 1u);
    // blocksRaycasts serves as the sign that the panel is up, and both the opening and the
    // dismissal are read from it.
    const CanvasGroup* panel = PlayerCanvas::canvas->InstructionPanel->GetComponent<CanvasGroup>();
    ASSERT_NE(panel, nullptr);
    const Vector3 at = points[0]->Owner().Position();
    player->SetPosition({at.x, 0.0f, at.z});
    Step(5);
    ASSERT_TRUE(panel->blocksRaycasts) << "the panel is up";
    EXPECT_FALSE(Application::CursorLocked()) << "so its button can be clicked";
    Key(KeyCode::Return);
    EXPECT_TRUE(panel->blocksRaycasts) << "the button is locked for its first two seconds";
    player->SetPosition({0.0f, 0.0f, 0.0f});
    // 130 frames are about 2.2 seconds, which by themselves outlast the two-second lock that made
    // the first Enter do nothing.
    Step(130);
    Key(KeyCode::Return);
    EXPECT_FALSE(panel->blocksRaycasts) << "Enter dismissed it";
    Step();
    EXPECT_TRUE(Application::CursorLocked()) << "and the pointer is taken back";
}
