#pragma once
// A headless player for the arsenal suites: a DataHandler with the default save data, a
// player body with its inventory and firing controller, the empty hand and the five shop
// guns under it, pickup templates, a main camera, and helpers to touch pickups.

#include <algorithm>
#include <string>
#include <vector>

#include "WeaponTestKit.h"
#include "core/DataHandler.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture.h"
#include "support/TempDir.h"
#include "weapons/EmptyHand.h"
#include "weapons/PlayerFire.h"
#include "weapons/WeaponHandler.h"
#include "weapons/WeaponPickUp.h"

class ArsenalTest : public WeaponsTest
{
protected:
    static constexpr const char* SHOP_GUNS[] = {"Deagle", "G36", "ACR", "M4", "Sniper"};

    void SetUp() override
    {
        WeaponsTest::SetUp();
        Paths::SetPersistentDataPath(saveDir.path);
        Screen::SetSize(1280, 720);
    }

    DataHandler& MakeData(int selectedGun)
    {
        GameObject& o = world.CreateObject("Data");
        o.SetActive(false);
        DataHandler& d = o.AddComponent<DataHandler>();
        o.SetActive(true);
        d.selectedWeaponIndex = selectedGun;
        return d;
    }

    // The player at the origin facing +z, on layer 11 and of team 1, with a camera at eye
    // height looking along +z. `guns` lists gun ids in `weapons` order ("EmptyHand" first
    // by default); the inventory and firing controller wake when `Wake` is called.
    void MakePlayer(std::vector<std::string> guns = {"EmptyHand", "Deagle", "G36", "ACR", "M4", "Sniper"})
    {
        player = &world.CreateObject("Player");
        player->SetActive(false);
        player->SetTag("Player");
        player->SetLayer(11);
        Rigidbody& body = player->AddComponent<Rigidbody>();
        body.useGravity = false;
        body.freezeRotation = true;
        capsule = &player->AddComponent<CapsuleCollider>();
        player->AddComponent<Actor>().actorID = 1;
        handler = &player->AddComponent<WeaponHandler>();
        fire = &player->AddComponent<PlayerFire>();
        GameObject& cam = world.CreateObject("Main Camera", player);
        cam.SetTag("MainCamera");
        cam.SetLocalPosition({0, 1.5f, 0});
        cam.AddComponent<Camera>();
        for (const std::string& id : guns)
            handler->weapons.push_back(&MakePlayerGun(id, &cam));
    }

    Weapon& MakePlayerGun(const std::string& id, GameObject* parent)
    {
        if (id == "EmptyHand") {
            GameObject& o = world.CreateObject("EmptyHand", parent);
            o.SetActive(false);
            EmptyHand& hand = o.AddComponent<EmptyHand>();
            hand.gunID = id;
            hand.hasWeapon = true;
            hand.shootable = false;
            return hand;
        }
        auto setup = [&](Weapon& w) {
            w.gunID = id;
            w.bulletsPerMagezine = 10;
            w.currentBullets = 10;
            w.maxBullets = 50;
            w.bulletsLeft = 40;
            w.fireRate = 0.25f;
            w.reloadTime = 1.0f;
            w.Owner().SetName(id);
        };
        Weapon* w = nullptr;
        if (id == "G36" || id == "ACR" || id == "M4")
            w = &MakeGun<MachineGun>(
                [&](MachineGun& g) {
                    setup(g);
                    g.autoFire = true;
                },
                parent);
        else
            w = &MakeGun<HandGun>([&](HandGun& g) { setup(g); }, parent);
        w->Owner().SetActive(false);
        return *w;
    }

    // An inactive pickup template for `gunId`: body, solid box, trigger sphere.
    WeaponPickUp& MakePickupTemplate(const std::string& gunId, int ammos = 30)
    {
        GameObject& o = world.CreateObject("Pickup " + gunId);
        o.SetActive(false);
        o.AddComponent<Rigidbody>();
        o.AddComponent<BoxCollider>().size = {0.3f, 0.2f, 0.6f};
        SphereCollider& trigger = o.AddComponent<SphereCollider>();
        trigger.isTrigger = true;
        trigger.radius = 0.8f;
        WeaponPickUp& p = o.AddComponent<WeaponPickUp>();
        p.gunId = gunId;
        p.ammos = ammos;
        return p;
    }
    // A placed pickup, switched on where it lies.
    WeaponPickUp& PlacePickup(const std::string& gunId, int ammos, Vector3 at)
    {
        WeaponPickUp& p = MakePickupTemplate(gunId, ammos);
        p.Owner().GetComponent<Rigidbody>()->useGravity = false;
        p.Owner().SetPosition(at);
        p.Owner().SetActive(true);
        return p;
    }

    void Wake()
    {
        player->SetActive(true);
        Step();
    }

    // Every object of the world goes, the kept ones too.
    void ClearWorld()
    {
        std::vector<GameObject*> roots;
        for (const auto& scene : world.Scenes())
            roots.insert(roots.end(), scene->Roots().begin(), scene->Roots().end());
        for (GameObject* r : world.PersistentScene().Roots())
            if (std::find(roots.begin(), roots.end(), r) == roots.end())
                roots.push_back(r);
        for (GameObject* r : roots)
            world.Destroy(*r);
        Step();
    }

    Weapon* Gun(const std::string& id) const { return handler->GetWeapon(id); }
    Weapon* Held() const { return handler->currentWeapon.Get(); }

    std::vector<WeaponPickUp*> LivePickups()
    {
        std::vector<WeaponPickUp*> all;
        world.FindAll(all);
        return all;
    }
    // The player's body walks into the pickup's volume.
    void Touch(WeaponPickUp& p) { ComponentAccess::TriggerEnter(p, *capsule); }

    TempDir saveDir;
    GameObject* player = nullptr;
    CapsuleCollider* capsule = nullptr;
    WeaponHandler* handler = nullptr;
    PlayerFire* fire = nullptr;
};
