#pragma once
// The player's weapon inventory. Every gun the player can hold in a level is a child of
// the player, switched off unless held; the inventory equips the gun chosen in the shop
// with its skin, throws the held gun away as a pickup that keeps its reserve, and falls
// back to the first carried gun (normally the empty hand). The player carries at most one
// shootable gun plus the empty hand.

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Serialization.h"

class Material;
class Weapon;
class WeaponPickUp;

class WeaponHandler : public Component
{
public:
    static constexpr const char* NO_MANAGER = "There Is No Weapon Manager In The Scene";
    static constexpr const char* ALREADY_HELD = "You Already Have This Weapon Idiot";
    static constexpr float THROW_HEIGHT = 2.0f;  // metres above the player's origin
    static constexpr float THROW_AHEAD = 2.0f;   // metres ahead of it
    static constexpr float THROW_SPEED = 10.0f;  // metres per second, forward

    std::string initialWeaponID;                                 // the gun equipped at level start
    std::unordered_map<std::string, Handle<Weapon>> weaponsDic;  // `weapons` by gunID
    std::vector<Handle<Weapon>> weapons;                         // fixed order; decides the fallback
    Handle<Weapon> currentWeapon;                                // none only between a throw and the next equip
    std::vector<Material*> gunMaterials;              // by gun index of the save data; "_MainTex" gets the skin
    std::vector<Handle<WeaponPickUp>> weaponPickups;  // pickup templates (inactive objects) by gunId

    // The stored inventory, else the scene's; none with "There Is No Weapon Manager In The Scene".
    static WeaponHandler* Instance();

    // The drop key (H); run by the player's firing controller first thing every frame.
    void Tick();
    void EquipeWeapon(const std::string& id);
    void DropWeapon();
    Weapon* GetWeapon(const std::string& id) const;
    void ResetWeapon();
    void ChangeSkin();

protected:
    void OnFirstFrame() override;
    void OnDestroyed() override;

private:
    void BuildDictionary();
    // The gun equipped at level start: the shop's choice, or the first carried gun when
    // the save data names none of the guns under the player.
    std::string StartingGun() const;
    bool EquipFirstCarried();
    void SpawnPickup(const Weapon& thrown);
};

// The gun map is read and written as an object of gunID -> reference, for data and the dump.
template <>
struct FieldTraits<std::unordered_map<std::string, Handle<Weapon>>>
{
    static bool Read(const Json& v, std::unordered_map<std::string, Handle<Weapon>>& out, LoadContext& ctx);
    static Json Write(const std::unordered_map<std::string, Handle<Weapon>>& value, SaveContext& ctx);
};
