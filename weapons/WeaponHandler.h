#pragma once
// The player's weapon inventory. Every gun the player can hold in a level is a child of
// the player, switched off unless held; the inventory equips the gun chosen in the shop
// with its skin, throws the held gun away as a pickup that keeps its reserve, and falls
// back to the first carried gun (normally the empty hand). The player carries at most one
// shootable gun plus the empty hand.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

class Material;
class Weapon;
class WeaponPickUp;

class WeaponHandler : public Component
{
public:
    std::string initialWeaponID;                              // the gun equipped at level start
    std::unordered_map<std::string, Handle<Weapon>> weaponsDic;  // `weapons` by gunID
    std::vector<Handle<Weapon>> weapons;                      // fixed order; decides the fallback
    Handle<Weapon> currentWeapon;                             // none only between a throw and the next equip
    std::vector<Material*> gunMaterials;                      // by gun index of the save data; "_MainTex" gets the skin
    std::vector<Handle<WeaponPickUp>> weaponPickups;          // pickup templates by gunId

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
};
