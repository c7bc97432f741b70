// Items the player walks into: the class-wide pick event, a consumable's credit to the
// stored values, removal after the life time, and instruction points.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/GameTypes.h"
#include "core/DataHandler.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "interaction/InstructionObject.h"
#include "interaction/ItemPickup.h"
#include "support/TempDir.h"

namespace
{
// The contact tests need no physics overlap. ComponentAccess::TriggerEnter hands an item one of
// two bodies directly: the one on the object tagged "Player", or a stranger's that differs by its
// tag. Each pick appends the item's ID to `picked`, so the vector shows both how many picks there
// were and their order.
class InteractablesTest : public testing::Test
{
protected:
    InteractablesTest()
    {
        RegisterGameTypes();
        // This comes before the DataHandler is added, so whatever it reads or writes lands in this
        // test's own folder.
        Paths::SetPersistentDataPath(saveDir.path);
        Assets::SetRoot(STREETPAINT_TEST_ASSETS);
        PrepareWorld(world);
        GameObject& d = world.CreateObject("Data");
        data = &d.AddComponent<DataHandler>();
        GameObject& p = world.CreateObject("Player");
        p.SetTag("Player");
        playerBody = &p.AddComponent<CapsuleCollider>();
        GameObject& s = world.CreateObject("Stranger");
        strangerBody = &s.AddComponent<CapsuleCollider>();
        // The event belongs to the class and outlives the fixture, while the handler captures
        // `this`. The token is the only way to take the handler out again.
        token = ItemPickup::OnInteracted.Subscribe([this](const Item& item) { picked.push_back(item.itemID); });
    }
    // Left subscribed, the handler would push into a destroyed fixture at the next test's first
    // pick. The destructor body runs before the members are destroyed, so `picked` is still alive
    // here.
    ~InteractablesTest() override { ItemPickup::OnInteracted.Unsubscribe(token); }

    // `id` serves as object name, item ID and, for a consumable, the key of the stored value that
    // is credited.
    template <class T>
    T& MakeItem(ItemType type, const char* id, bool destroyOnPick = false, int amount = 0)
    {
        GameObject& o = world.CreateObject(id);
        // The object stays inactive until its fields are filled, so activation at the end sees
        // these values and not the defaults.
        o.SetActive(false);
        SphereCollider& trigger = o.AddComponent<SphereCollider>();
        trigger.isTrigger = true;
        T& item = o.AddComponent<T>();
        item.itemData.type = type;
        item.itemData.itemID = id;
        item.destroyOnPick = destroyOnPick;
        item.amount = amount;
        o.SetActive(true);
        return item;
    }
    // Find gives null for an absent key, so this needs a stored "balance" to exist.
    int Balance() { return *data->data.playerData.playerDataDic.Find("balance"); }

    // Members are destroyed in reverse order, so the folder outlasts the world and its
    // DataHandler.
    TempDir saveDir;
    HeadlessWorld world;
    DataHandler* data = nullptr;
    Collider* playerBody = nullptr;
    Collider* strangerBody = nullptr;
    std::vector<std::string> picked;
    ItemPickup::Interacted::Token token = 0;
};
}  // namespace

TEST_F(InteractablesTest, ConsumableCreditsOnEveryEntryOfThePlayerUntilItsLifeEnds)
{
    ItemPickup& cash = MakeItem<ItemPickup>(ItemType::Consumable, "balance", false, 25);
    // The handle turns false once the item is destroyed, which the plain reference could not tell.
    const Handle<ItemPickup> item = &cash;
    world.Step();
    const int start = Balance();
    // Two player entries credit 25 each, which makes 50. The stranger's entry between them adds
    // neither money nor an event.
    ComponentAccess::TriggerEnter(cash, *playerBody);
    ComponentAccess::TriggerEnter(cash, *strangerBody);
    ComponentAccess::TriggerEnter(cash, *playerBody);
    EXPECT_EQ(Balance(), start + 50);
    EXPECT_EQ(picked, (std::vector<std::string>{"balance", "balance"}));
    EXPECT_TRUE(item);

    // The credit is written to the save file at once.
    data->Load();
    EXPECT_EQ(Balance(), start + 50);
}

TEST_F(InteractablesTest, OnlyConsumablesArePickedByWalkingIntoThem)
{
    const ItemType others[] = {ItemType::Weapon, ItemType::HealthPack, ItemType::Ammo, ItemType::Other};
    for (ItemType type : others) {
        SCOPED_TRACE(int(type));
        // With destroyOnPick set, a wrong pick on contact would show twice: in `picked` and in a
        // dead handle.
        ItemPickup& p = MakeItem<ItemPickup>(type, "thing", true, 10);
        const Handle<ItemPickup> item = &p;
        ComponentAccess::TriggerEnter(p, *playerBody);
        EXPECT_TRUE(picked.empty());
        EXPECT_TRUE(item);
        // An explicit pick still works, raises the event, credits nothing and removes it.
        const int balance = Balance();
        p.Interact();
        EXPECT_EQ(picked.size(), 1u);
        EXPECT_EQ(Balance(), balance);
        EXPECT_FALSE(item);
        // Cleared so that the next type's emptiness check starts afresh.
        picked.clear();
    }
}

TEST_F(InteractablesTest, PickWithDestroyOnPickCountsOnceAndAnUnknownKeyAddsNoStoredValue)
{
    ItemPickup& gem = MakeItem<ItemPickup>(ItemType::Consumable, "gems", true, 5);
    const Handle<ItemPickup> item = &gem;
    world.Step();
    ComponentAccess::TriggerEnter(gem, *playerBody);
    EXPECT_FALSE(item);
    EXPECT_EQ(picked, (std::vector<std::string>{"gems"}));
    EXPECT_EQ(data->data.playerData.playerDataDic.Find("gems"), nullptr) << "no stored value of that key appears";
}

TEST_F(InteractablesTest, ItemIsRemovedTwentySecondsAfterItsFirstFrameWhetherPickedOrNot)
{
    ItemPickup& a = MakeItem<ItemPickup>(ItemType::Other, "a");
    ItemPickup& b = MakeItem<ItemPickup>(ItemType::Consumable, "b");
    ItemPickup& shortLived = MakeItem<ItemPickup>(ItemType::Other, "c");
    // Set after activation but before the first step, so it counts only because the life time is
    // taken up at the first frame.
    shortLived.lifeTime = 2.0f;
    const Handle<ItemPickup> ha = &a, hb = &b, hc = &shortLived;
    world.Step();
    // This pick leaves the item in place and must neither restart nor shorten its clock.
    ComponentAccess::TriggerEnter(b, *playerBody);
    world.Step(60 * 2 + 2);
    EXPECT_FALSE(hc);
    EXPECT_TRUE(ha);
    // At 60 frames a second, 20 s are 1200 frames. So far 1 + 122 have run; these 1070 make 1193,
    // just short, and the next 20 make 1213, just past.
    world.Step(60 * 18 - 10);
    EXPECT_TRUE(ha);
    EXPECT_TRUE(hb);
    world.Step(20);
    EXPECT_FALSE(ha);
    EXPECT_FALSE(hb);
}

TEST_F(InteractablesTest, InstructionPointFiresForThePlayerWhateverItsKindOnEveryEntry)
{
    // A plain ItemPickup of type Weapon ignores contact; an instruction point must not look at the
    // type.
    InstructionObject& point = MakeItem<InstructionObject>(ItemType::Weapon, "lesson");
    point.InstructionMsg = "Tap to shoot";
    int raised = 0;
    point.OnInstruction.AddListener([&] { ++raised; });
    const Handle<InstructionObject> item = &point;
    world.Step();
    ComponentAccess::TriggerEnter(point, *strangerBody);
    EXPECT_EQ(raised, 0);
    ComponentAccess::TriggerEnter(point, *playerBody);
    ComponentAccess::TriggerEnter(point, *playerBody);
    EXPECT_EQ(raised, 2);
    EXPECT_EQ(picked, (std::vector<std::string>{"lesson", "lesson"}));
    EXPECT_TRUE(item);

    // The flag is read at the pick itself, so it may change during the item's life. The listener
    // still runs for the pick that removes the item.
    point.destroyOnPick = true;
    ComponentAccess::TriggerEnter(point, *playerBody);
    EXPECT_EQ(raised, 3);
    EXPECT_FALSE(item);
}

TEST_F(InteractablesTest, BadLifeTimeAndMissingEffectAreLoggedNotFatal)
{
    LogCapture log;
    ItemPickup& p = MakeItem<ItemPickup>(ItemType::Other, "odd");
    // Comparisons with NaN are false, so a countdown measured against it might never end. The item
    // must still go after the default 20 s.
    p.lifeTime = std::numeric_limits<float>::quiet_NaN();
    p.pickEffect.name = "NoSuchEffect";
    const Handle<ItemPickup> item = &p;
    world.Step();
    EXPECT_TRUE(log.Mentions("lifeTime is not a number")) << log.Dump();
    p.Interact();
    p.Interact();
    EXPECT_EQ(picked.size(), 2u);
    world.Step(60 * 20 + 5);
    EXPECT_FALSE(item) << "the default life time applies";
}
