// The player's weapon inventory and the gun pickups: the gun chosen in the shop at the
// start, throwing a gun as a pickup with its reserve, the empty hand, taking guns and
// rounds from pickups, and the faults of bad lists and bad save data.

#include "ArsenalKit.h"

// Builds a small arsenal for each test and checks what the player holds, what lies in the world as
// a pickup and how many rounds went where. The save data comes first, then the player with its
// guns, then templates or materials on the handler, and Wake last, so that the handler starts with
// all of it in place. Throwing a gun moves its reserve into a pickup and clears hasWeapon, and
// touching that pickup later equips the gun and returns the rounds. The empty hand stays carried
// throughout as the fallback.
TEST_F(ArsenalTest, StartHoldsTheShopGunAloneAndKnowsEveryGunById)
{
    MakeData(2);
    MakePlayer();
    Wake();
    ASSERT_EQ(Held(), Gun("ACR"));
    EXPECT_EQ(handler->initialWeaponID, "ACR");
    EXPECT_TRUE(Gun("ACR")->Owner().ActiveInHierarchy());
    EXPECT_TRUE(Gun("ACR")->hasWeapon);
    for (const char* id : SHOP_GUNS)
        if (std::string(id) != "ACR") {
            SCOPED_TRACE(id);
            EXPECT_FALSE(Gun(id)->Owner().ActiveSelf());
            EXPECT_FALSE(Gun(id)->hasWeapon);
        }
    EXPECT_EQ(handler->weaponsDic.size(), 6u);
    EXPECT_TRUE(Gun("EmptyHand")->hasWeapon) << "the empty hand stays carried";
    EXPECT_EQ(Gun("Nope"), nullptr);
}

TEST_F(ArsenalTest, SkinTextureGoesOnTheSelectedGunsMaterial)
{
    DataHandler& data = MakeData(1);
    data.data.playerData.selectedWeapon = 1;
    data.data.gunsData[1].selectedTexture = 2;
    // The name joins the gun's id, _Skin and the selectedTexture value, here G36 and 2. The
    // texture has to exist before Wake, when the handler looks it up.
    Textures::Create("G36_Skin2", 4, 4, Color::Red);
    MakePlayer();
    // Owns the materials while the handler holds plain pointers. Each one is a separate heap
    // object, so the pointers stay valid when this vector grows.
    std::vector<std::unique_ptr<Material>> materials;
    for (int i = 0; i < 5; ++i) {
        materials.push_back(std::make_unique<Material>());
        handler->gunMaterials.push_back(materials.back().get());
    }
    Wake();
    EXPECT_EQ(materials[1]->MainTexture(), Textures::Find("G36_Skin2"));
    EXPECT_EQ(materials[0]->MainTexture(), nullptr);
}

TEST_F(ArsenalTest, DropThrowsTheGunAheadWithItsReserveAndFallsBackToTheHand)
{
    MakeData(0);
    MakePlayer();
    // The G36 template goes in first on purpose: a handler that just took the first entry would
    // throw the wrong gun.
    handler->weaponPickups.push_back(&MakePickupTemplate("G36"));
    handler->weaponPickups.push_back(&MakePickupTemplate("Deagle"));
    Wake();
    Weapon* deagle = Gun("Deagle");
    deagle->bulletsLeft = 37;
    deagle->currentBullets = 4;

    Input::Feed::SetKey(KeyCode::H, true);
    Step();
    Input::Feed::SetKey(KeyCode::H, false);

    std::vector<WeaponPickUp*> thrown = LivePickups();
    ASSERT_EQ(thrown.size(), 1u);
    WeaponPickUp& p = *thrown[0];
    EXPECT_EQ(p.gunId, "Deagle") << "the template matched by gunId, not the first";
    // The 37 reserve rounds travel with the pickup. The 4 in the magazine are not added to them.
    EXPECT_EQ(p.ammos, 37);
    EXPECT_FALSE(p.canPick);
    const Vector3 at = p.Owner().Position();
    EXPECT_NEAR(at.y, 2.0f, 0.1f);
    // At 10 units per second a frame of 1/60 s moves the pickup about 0.17, which the tolerance
    // has to cover.
    EXPECT_NEAR(at.z, 2.0f, 0.25f);
    Rigidbody* body = p.Owner().GetComponent<Rigidbody>();
    EXPECT_NEAR(body->Velocity().z, 10.0f, 0.5f);
    EXPECT_GT(body->AngularVelocity().Magnitude(), 0.0f);

    EXPECT_EQ(deagle->bulletsLeft, 0);
    EXPECT_EQ(deagle->currentBullets, 4) << "the magazine stays with the gun";
    EXPECT_FALSE(deagle->hasWeapon);
    EXPECT_FALSE(deagle->Owner().ActiveSelf());
    EXPECT_EQ(Held(), Gun("EmptyHand"));
    EXPECT_TRUE(Gun("EmptyHand")->Owner().ActiveSelf());
}

TEST_F(ArsenalTest, DropKeyWithTheEmptyHandDoesNothing)
{
    MakeData(0);
    MakePlayer();
    handler->weaponPickups.push_back(&MakePickupTemplate("Deagle"));
    Wake();
    // This throws the Deagle and leaves the empty hand held, so the key press below is the second
    // attempt and must add no pickup.
    handler->DropWeapon();
    ASSERT_EQ(Held(), Gun("EmptyHand"));
    Input::Feed::SetKey(KeyCode::H, true);
    Step();
    EXPECT_EQ(LivePickups().size(), 1u) << "only the first throw made a pickup";
    EXPECT_EQ(Held(), Gun("EmptyHand"));
}

TEST_F(ArsenalTest, EquippingTheHeldGunAgainLogsAndChangesNothing)
{
    MakeData(0);
    MakePlayer();
    handler->weaponPickups.push_back(&MakePickupTemplate("Deagle"));
    Wake();
    LogCapture log;
    // The handler returns before it throws anything. A Deagle template is available, so a mistaken
    // throw would show up in LivePickups.
    handler->EquipeWeapon("Deagle");
    EXPECT_TRUE(log.Has("You Already Have This Weapon Idiot")) << log.Dump();
    EXPECT_EQ(Held(), Gun("Deagle"));
    EXPECT_TRUE(Gun("Deagle")->Owner().ActiveSelf());
    EXPECT_TRUE(LivePickups().empty());
}

TEST_F(ArsenalTest, EquippingAnotherGunThrowsTheHeldShootableOne)
{
    MakeData(0);
    MakePlayer();
    handler->weaponPickups.push_back(&MakePickupTemplate("Deagle"));
    Wake();
    Gun("Deagle")->bulletsLeft = 12;
    handler->EquipeWeapon("M4");
    EXPECT_EQ(Held(), Gun("M4"));
    EXPECT_TRUE(Gun("M4")->Owner().ActiveSelf());
    EXPECT_FALSE(Gun("Deagle")->hasWeapon);
    EXPECT_FALSE(Gun("Deagle")->Owner().ActiveSelf());
    ASSERT_EQ(LivePickups().size(), 1u);
    EXPECT_EQ(LivePickups()[0]->ammos, 12);
    // At most one shootable gun is carried at a time. The count would be 2 if the Deagle had kept
    // its hasWeapon flag when the M4 was equipped.
    int carriedShootable = 0;
    for (const char* id : SHOP_GUNS)
        carriedShootable += Gun(id)->hasWeapon ? 1 : 0;
    EXPECT_EQ(carriedShootable, 1);

    // From the empty hand nothing is thrown; the hand stays carried.
    handler->DropWeapon();
    handler->EquipeWeapon("G36");
    EXPECT_EQ(Held(), Gun("G36"));
    EXPECT_TRUE(Gun("EmptyHand")->hasWeapon);
    // One pickup from the Deagle and one from the M4 dropped just above. Equipping the G36 from
    // the empty hand added none.
    EXPECT_EQ(LivePickups().size(), 2u);
}

TEST_F(ArsenalTest, ResetWeaponRefillsTheStartingGunEvenWhenHeld)
{
    MakeData(0);
    MakePlayer();
    Wake();
    Weapon* deagle = Gun("Deagle");
    deagle->bulletsLeft = 3;
    deagle->currentBullets = 1;
    // Equipping a gun that is already held does nothing but log, so the refill must not depend on
    // an equip taking place.
    handler->ResetWeapon();
    EXPECT_EQ(Held(), deagle);
    EXPECT_EQ(deagle->bulletsLeft, deagle->maxBullets);
    EXPECT_EQ(deagle->currentBullets, deagle->bulletsPerMagezine);
}

// Bad lists and bad save data: a log line and a safe state, never an index past a list.
TEST_F(ArsenalTest, BadListsAndSaveDataLeaveASafeInventory)
{
    struct Case
    {
        const char* name;
        // Index into the save data's guns, which start with the Deagle at 0. Index 4 is a valid
        // entry, but that gun is missing from the player's list in the case that uses it.
        int selected;
        std::vector<std::string> guns;
        bool removeData;
        const char* held;  // nullptr: nothing held
        const char* logged;
    };
    const Case cases[] = {
        {"index past the save data", 9, {"EmptyHand", "Deagle"}, false, "EmptyHand", "outside the save data"},
        {"negative index", -1, {"EmptyHand", "Deagle"}, false, "EmptyHand", "outside the save data"},
        {"selected gun not under the player", 4, {"EmptyHand", "Deagle"}, false, "EmptyHand", "not under the player"},
        {"no DataHandler", 0, {"EmptyHand", "Deagle"}, true, "EmptyHand", "no DataHandler"},
        {"empty list", 0, {}, false, nullptr, "no gun to hold"},
        {"same gun twice", 0, {"EmptyHand", "Deagle", "Deagle"}, false, "Deagle", "listed twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's player and save data, which the handler could otherwise
        // still find.
        ClearWorld();
        // Opened before the setup, because the expected line is logged while the handler starts.
        LogCapture log;
        DataHandler& data = MakeData(c.selected);
        if (c.removeData)
            world.Destroy(data.Owner());
        MakePlayer(c.guns);
        Wake();
        if (c.held)
            EXPECT_EQ(Held(), Gun(c.held));
        else
            EXPECT_EQ(Held(), nullptr);
        EXPECT_TRUE(log.Mentions(c.logged)) << log.Dump();
        // The frame loop and the drop key go on without a crash.
        Input::Feed::SetKey(KeyCode::H, true);
        // Holding the key for several frames also runs the drop path with nothing held, as in the
        // empty list case.
        Step(3);
        Input::Feed::SetKey(KeyCode::H, false);
        Step();
    }
}

TEST_F(ArsenalTest, ThrowWithNothingToFallBackToLeavesTheHandEmpty)
{
    MakeData(0);
    // There is no empty hand here, and the G36 is in the list but not carried, so it does not
    // count as a fallback.
    MakePlayer({"Deagle", "G36"});
    handler->weaponPickups.push_back(&MakePickupTemplate("G36"));
    Wake();
    LogCapture log;
    handler->DropWeapon();
    EXPECT_EQ(Held(), nullptr);
    EXPECT_TRUE(log.Mentions("no carried gun to fall back to")) << log.Dump();
    ASSERT_EQ(LivePickups().size(), 1u);
    EXPECT_EQ(LivePickups()[0]->gunId, "Deagle") << "another gun's template still gives the thrown gun back";
    Step(5);  // firing with no gun held skips the frame
}

TEST_F(ArsenalTest, ThrownGunIsLockedForASecondThenGivesItBack)
{
    MakeData(0);
    MakePlayer();
    handler->weaponPickups.push_back(&MakePickupTemplate("Deagle"));
    Wake();
    Weapon* deagle = Gun("Deagle");
    deagle->bulletsLeft = 37;
    deagle->currentBullets = 6;
    handler->DropWeapon();
    ASSERT_EQ(LivePickups().size(), 1u);
    WeaponPickUp* p = LivePickups()[0];
    // The handle turns false once the pickup is destroyed. The plain pointer says nothing about
    // that, so it is used again only after the handle has been checked.
    const Handle<WeaponPickUp> pickup = p;

    Step(30);
    Touch(*p);
    EXPECT_TRUE(pickup) << "a touch in the first second does nothing";
    EXPECT_EQ(Held(), Gun("EmptyHand"));

    // Together with the 30 frames above this makes about 1.5 s, past the one-second lock.
    Step(60);
    ASSERT_TRUE(pickup);
    EXPECT_TRUE(p->canPick);
    Touch(*p);
    EXPECT_FALSE(pickup) << "used up";
    EXPECT_EQ(Held(), deagle);
    EXPECT_TRUE(deagle->hasWeapon);
    // The throw left the gun's reserve at 0 and the pickup brings 37 back, while the 6 rounds in
    // the magazine never left the gun.
    EXPECT_EQ(deagle->bulletsLeft, 37);
    EXPECT_EQ(deagle->currentBullets, 6);
}

TEST_F(ArsenalTest, PickupOfTheHeldGunWithAFullReserveIsUsedUpForNothing)
{
    MakeData(0);
    MakePlayer();
    Wake();
    Weapon* deagle = Gun("Deagle");
    deagle->bulletsLeft = deagle->maxBullets;
    int picks = 0;
    // The event is shared by all pickups and the callback refers to a local counter, so it must be
    // unsubscribed before this test returns.
    const auto token = ItemPickup::OnInteracted.Subscribe([&](const Item&) { ++picks; });
    WeaponPickUp& p = PlacePickup("Deagle", 30, {5, 0, 0});
    const Handle<WeaponPickUp> pickup = &p;
    // Waits out the first second, in which a touch would be ignored and the test would prove
    // nothing about a full reserve.
    Step(70);
    LogCapture log;
    Touch(p);
    ItemPickup::OnInteracted.Unsubscribe(token);
    EXPECT_TRUE(log.Has("Full")) << log.Dump();
    EXPECT_EQ(picks, 0) << "no pick effect or event";
    EXPECT_EQ(deagle->bulletsLeft, deagle->maxBullets);
    EXPECT_FALSE(pickup);
}

TEST_F(ArsenalTest, PickupOfAGunNotCarriedThrowsTheHeldOneAndEquipsIt)
{
    MakeData(0);
    MakePlayer();
    handler->weaponPickups.push_back(&MakePickupTemplate("Deagle"));
    Wake();
    Weapon* g36 = Gun("G36");
    g36->bulletsLeft = 5;
    int picks = 0;
    std::string picked;
    const auto token = ItemPickup::OnInteracted.Subscribe([&](const Item& item) {
        ++picks;
        picked = item.itemID;
    });
    WeaponPickUp& p = PlacePickup("G36", 30, {5, 0, 0});
    p.itemData.itemID = "G36 pickup";
    Step(70);
    Touch(p);
    ItemPickup::OnInteracted.Unsubscribe(token);
    EXPECT_EQ(Held(), g36);
    // The pickup's 30 rounds are added to the 5 already in reserve.
    EXPECT_EQ(g36->bulletsLeft, 35);
    EXPECT_FALSE(Gun("Deagle")->hasWeapon);
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(picked, "G36 pickup");
    // Counts by gunId, so that the G36 pickup cannot be mistaken for the thrown gun.
    int thrown = 0;
    for (WeaponPickUp* q : LivePickups())
        thrown += q->gunId == "Deagle" ? 1 : 0;
    EXPECT_EQ(thrown, 1) << "the Deagle was thrown ahead as a pickup";
}

TEST_F(ArsenalTest, PickupOfAnUnknownGunIsUsedUpAndAmmoPickupNeverReacts)
{
    MakeData(0);
    MakePlayer();
    Wake();
    // No gun of the player has this id, so there is nothing to equip or refill, and the held gun
    // must stay as it was.
    WeaponPickUp& p = PlacePickup("Rocket", 30, {5, 0, 0});
    const Handle<WeaponPickUp> pickup = &p;
    AmmoPickup& ammo = world.CreateObject("Ammo").AddComponent<AmmoPickup>();
    ammo.gunId = "Deagle";
    ammo.ammos = 20;
    const int before = Gun("Deagle")->bulletsLeft;
    Step(70);
    Touch(p);
    // Both forms of the call are tried. The id matches the held gun, so a reaction would change
    // its reserve.
    ammo.PickUpObject();
    ammo.PickUpObject(handler);
    EXPECT_FALSE(pickup);
    EXPECT_EQ(Held(), Gun("Deagle"));
    EXPECT_EQ(Gun("Deagle")->bulletsLeft, before);
}

TEST_F(ArsenalTest, PickUpObjectWithoutArgumentsChecksFullFirstAndMissingInventoryIsLogged)
{
    MakeData(0);
    MakePlayer();
    Wake();
    Weapon* sniper = Gun("Sniper");
    sniper->bulletsLeft = sniper->maxBullets;
    WeaponPickUp& p = PlacePickup("Sniper", 30, {5, 0, 0});
    LogCapture log;
    p.PickUpObject();
    EXPECT_TRUE(log.Has("Full"));
    EXPECT_FALSE(sniper->hasWeapon) << "the full test comes first, even for a gun not carried";

    // The handler goes with the player, so the pickup finds no inventory and has to log that
    // instead of reaching for a gun.
    world.Destroy(*player);
    log.Clear();
    p.PickUpObject();
    EXPECT_TRUE(log.Has("There Is No Weapon Manager In The Scene")) << log.Dump();
}
