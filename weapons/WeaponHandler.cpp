/*
 * Tracks which gun the player holds and swaps guns by switching their objects on and off. The
 * first frame builds the id map, equips the gun chosen in the save data or else the first carried
 * one, and applies the saved skin; the map has to come first because equipping looks guns up in
 * it. Equipping over a shootable gun goes through DropWeapon, which spawns a pickup and then
 * equips a fallback, so the two methods call each other. The guns' own hasWeapon flags, read in
 * list order, decide that fallback.
 */
#include "weapons/WeaponHandler.h"

#include "core/DataHandler.h"
#include "core/RuntimeResources.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponPickUp.h"

namespace
{
// Spin of a thrown gun: each axis a whole number of radians per second in [-90, 90).
constexpr int SPIN_MIN = -90;
constexpr int SPIN_END = 90;
}  // namespace

WeaponHandler* WeaponHandler::Instance()
{
    return Singleton<WeaponHandler>::Lookup(NO_MANAGER);
}

void WeaponHandler::OnDestroyed()
{
    Singleton<WeaponHandler>::Release(this);
}

void WeaponHandler::OnFirstFrame()
{
    BuildDictionary();
    // Overwrites any id loaded from data. An empty result leaves the choice to EquipFirstCarried
    // below, which also steps in when the equip leaves nothing held.
    initialWeaponID = StartingGun();
    if (!initialWeaponID.empty())
        EquipeWeapon(initialWeaponID);
    if (!currentWeapon && !EquipFirstCarried())
        Log::Warning("WeaponHandler on '%s': no gun to hold at the start (%d in the list, none carried); the "
                     "player holds nothing",
                     Owner().Name().c_str(), int(weapons.size()));
    // A gun the scene left switched on would show beside the held one.
    for (const Handle<Weapon>& h : weapons)
        if (Weapon* w = h.Get(); w && w->shootable && w != currentWeapon.Get())
            w->Owner().SetActive(false);
    ChangeSkin();
}

void WeaponHandler::BuildDictionary()
{
    weaponsDic.clear();
    for (size_t i = 0; i < weapons.size(); ++i) {
        Weapon* w = weapons[i].Get();
        if (!w) {
            Log::Warning("WeaponHandler on '%s': weapons entry %d is empty or gone; it is skipped",
                         Owner().Name().c_str(), int(i));
            continue;
        }
        // A second gun under the same id would never be reachable by id: the first one keeps it.
        auto [it, added] = weaponsDic.try_emplace(w->gunID, w);
        if (!added)
            Log::Warning("WeaponHandler on '%s': gun '%s' is listed twice (entry %d repeats '%s'); the first "
                         "one is used",
                         Owner().Name().c_str(), w->gunID.c_str(), int(i), it->second.Get()->Owner().Name().c_str());
    }
}

// Returns an id only when weaponsDic has it, so BuildDictionary must have run. Each failure gives
// an empty string, which OnFirstFrame takes as "use the first carried gun". With three guns in the
// save data the valid indices are 0 to 2; 3 is refused.
std::string WeaponHandler::StartingGun() const
{
    const DataHandler* data = DataHandler::Instance();
    if (!data) {
        Log::Warning("WeaponHandler on '%s': no DataHandler to tell the selected gun; the first carried gun is held",
                     Owner().Name().c_str());
        return {};
    }
    const int index = data->SelectedWeaponIndex();
    const auto& guns = data->data.gunsData;
    if (index < 0 || index >= int(guns.size())) {
        Log::Warning("WeaponHandler on '%s': selected gun %d is outside the save data's %d guns; the first "
                     "carried gun is held",
                     Owner().Name().c_str(), index, int(guns.size()));
        return {};
    }
    const std::string& id = guns[size_t(index)].name;
    if (!weaponsDic.contains(id)) {
        Log::Warning("WeaponHandler on '%s': the selected gun '%s' is not under the player; the first carried gun "
                     "is held",
                     Owner().Name().c_str(), id.c_str());
        return {};
    }
    return id;
}

// Stops at the first live gun marked as carried and reports whether anything is held afterwards;
// later guns are not tried if that equip fails.
bool WeaponHandler::EquipFirstCarried()
{
    for (const Handle<Weapon>& h : weapons)
        if (Weapon* w = h.Get(); w && w->hasWeapon) {
            EquipeWeapon(w->gunID);
            return currentWeapon.Get() != nullptr;
        }
    return false;
}

// One gun index has to be valid in three lists: the save data's guns, gunMaterials and the
// resources' gunSkins. For gun 2 with selectedTexture 1, the texture named by
// gunSkins[2].textures[1] goes onto gunMaterials[2]. The index comes from the save data and not
// from currentWeapon, so holding a fallback gun does not change which material gets the skin.
void WeaponHandler::ChangeSkin()
{
    const DataHandler* data = DataHandler::Instance();
    if (!data)
        return;
    const int w = data->data.playerData.selectedWeapon;
    const auto& guns = data->data.gunsData;
    if (w < 0 || w >= int(guns.size())) {
        Log::Warning("WeaponHandler on '%s': the saved gun %d is outside the %d guns; no skin is applied",
                     Owner().Name().c_str(), w, int(guns.size()));
        return;
    }
    if (w >= int(gunMaterials.size()) || !gunMaterials[size_t(w)]) {
        Log::Warning("WeaponHandler on '%s': no gun material for gun %d; its skin is not applied",
                     Owner().Name().c_str(), w);
        return;
    }
    const RuntimeResources* resources = RuntimeResources::Instance();
    if (!resources)
        return;
    const int t = guns[size_t(w)].selectedTexture;
    if (w >= int(resources->gunSkins.size()) || t < 0 || t >= int(resources->gunSkins[size_t(w)].textures.size())) {
        Log::Warning("WeaponHandler on '%s': gun %d has no skin %d in the resources; its skin is not applied",
                     Owner().Name().c_str(), w, t);
        return;
    }
    const std::string& name = resources->gunSkins[size_t(w)].textures[size_t(t)];
    Texture* texture = Textures::Find(name);
    if (!texture) {
        Log::Warning("WeaponHandler on '%s': no skin texture '%s'; the gun keeps its look", Owner().Name().c_str(),
                     name.c_str());
        return;
    }
    gunMaterials[size_t(w)]->SetTexture("_MainTex", texture);
}

void WeaponHandler::Tick()
{
    if (currentWeapon && Input::GetKeyDown(KeyCode::H))
        DropWeapon();
}

void WeaponHandler::EquipeWeapon(const std::string& id)
{
    Weapon* w = GetWeapon(id);
    if (!w) {
        Log::Warning("WeaponHandler on '%s': no gun '%s' under the player; nothing is equipped", Owner().Name().c_str(),
                     id.c_str());
        return;
    }
    // Set before the old gun is dropped, so the fallback search inside DropWeapon may already find
    // and equip this gun. If another carried gun stands earlier in the list, that one becomes
    // current for a moment and the last line here replaces it.
    w->hasWeapon = true;
    if (Weapon* held = currentWeapon.Get()) {
        if (held->gunID == w->gunID) {
            Log::Write(LogLevel::Debug, ALREADY_HELD);
            return;
        }
        // DropWeapon returns at once for a gun that is not shootable, so this line is what puts
        // the empty hand away. The empty hand keeps hasWeapon and stays available as a fallback.
        held->Owner().SetActive(false);
        DropWeapon();
    }
    w->Owner().SetActive(true);
    currentWeapon = w;
}

void WeaponHandler::DropWeapon()
{
    Weapon* held = currentWeapon.Get();
    if (!held || !held->shootable)
        return;
    // The order matters. The pickup copies bulletsLeft before it is zeroed, hasWeapon is cleared
    // so that the fallback cannot choose the thrown gun again, and currentWeapon is reset so that
    // the nested equip sees no held gun to drop. A gun with 40 rounds in reserve and 12 in its
    // magazine leaves a pickup of 40.
    SpawnPickup(*held);
    held->hasWeapon = false;
    held->Owner().SetActive(false);
    held->bulletsLeft = 0;
    currentWeapon.Reset();
    if (!EquipFirstCarried())
        Log::Warning("WeaponHandler on '%s': no carried gun to fall back to after throwing '%s' (the empty hand "
                     "should be in the list and carried); the player holds nothing",
                     Owner().Name().c_str(), held->gunID.c_str());
}

void WeaponHandler::SpawnPickup(const Weapon& thrown)
{
    // The template with the thrown gun's id is preferred. Failing that, the first entry is used if
    // it still exists, and stranger records that its gunId must be replaced on the copy.
    const WeaponPickUp* source = nullptr;
    for (const Handle<WeaponPickUp>& h : weaponPickups)
        if (const WeaponPickUp* p = h.Get(); p && p->gunId == thrown.gunID) {
            source = p;
            break;
        }
    bool stranger = false;
    if (!source && !weaponPickups.empty()) {
        source = weaponPickups.front().Get();
        stranger = source != nullptr;
    }
    if (!source) {
        Log::Warning("WeaponHandler on '%s': no pickup template for '%s'; it is thrown away with its %d rounds",
                     Owner().Name().c_str(), thrown.gunID.c_str(), thrown.bulletsLeft);
        return;
    }
    const Vector3 forward = Owner().Forward();
    const Vector3 at = Owner().Position() + Vector3::Up() * THROW_HEIGHT + forward * THROW_AHEAD;
    GameObject* copy = GetWorld().Instantiate(source->Owner(), at, Quaternion::Identity());
    if (!copy)
        return;
    WeaponPickUp* pickup = copy->GetComponent<WeaponPickUp>();
    if (pickup) {
        pickup->ammos = thrown.bulletsLeft;
        // Another gun's template still has to give back the gun that was thrown.
        if (stranger) {
            Log::WarningOnce(this, "WeaponHandler on '%s': no pickup template for '%s'; the first template carries it",
                             Owner().Name().c_str(), thrown.gunID.c_str());
            pickup->gunId = thrown.gunID;
        }
    }
    // Templates are inactive objects, so the copy is switched on explicitly, after its rounds and
    // id have been set. A copy without a Rigidbody still appears but gets no push or spin.
    copy->SetActive(true);
    if (Rigidbody* body = copy->GetComponent<Rigidbody>()) {
        body->AddForce(forward * THROW_SPEED, ForceMode::VelocityChange);
        body->SetAngularVelocity(Vector3(float(Random::Range(SPIN_MIN, SPIN_END)),
                                         float(Random::Range(SPIN_MIN, SPIN_END)),
                                         float(Random::Range(SPIN_MIN, SPIN_END))));
    }
}

Weapon* WeaponHandler::GetWeapon(const std::string& id) const
{
    // Uses find because operator[] would add an entry for an unknown id. The result is also null
    // when the id is known but its gun no longer exists.
    auto it = weaponsDic.find(id);
    return it == weaponsDic.end() ? nullptr : it->second.Get();
}

// Refills whichever gun is current after the equip attempt. With maxBullets 50 and
// bulletsPerMagezine 12 it ends with 50 in reserve and 12 loaded, since the cap does not count the
// magazine.
void WeaponHandler::ResetWeapon()
{
    EquipeWeapon(initialWeaponID);
    if (Weapon* w = currentWeapon.Get()) {
        w->bulletsLeft = w->maxBullets;
        w->currentBullets = w->bulletsPerMagezine;
    }
}

bool FieldTraits<std::unordered_map<std::string, Handle<Weapon>>>::Read(
    const Json& v, std::unordered_map<std::string, Handle<Weapon>>& out, LoadContext& ctx)
{
    // Cleared before the checks, so null and a value of the wrong kind both leave an empty map;
    // only the latter is reported as a failure.
    out.clear();
    if (v.is_null())
        return true;
    if (!v.is_object()) {
        ctx.Problem(LogLevel::Warning, "expected an object of gun ids, got %s", JsonKindName(v));
        return false;
    }
    bool ok = true;
    // Read stands left of && so that it runs for the remaining entries even after one has failed;
    // the result is true only if all succeeded.
    for (auto it = v.begin(); it != v.end(); ++it)
        ok = FieldTraits<Handle<Weapon>>::Read(it.value(), out[it.key()], ctx) && ok;
    return ok;
}

Json FieldTraits<std::unordered_map<std::string, Handle<Weapon>>>::Write(
    const std::unordered_map<std::string, Handle<Weapon>>& value, SaveContext& ctx)
{
    // Starts as an object so that an empty map is written as {} and not as null.
    Json out = Json::object();
    for (const auto& [id, weapon] : value)
        out[id] = FieldTraits<Handle<Weapon>>::Write(weapon, ctx);
    return out;
}
