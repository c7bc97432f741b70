/*
 * Describes the weapon types to the engine's type registry by tying string names to member
 * pointers, so that scene data and lookups by name can reach them. RegisterWeaponTypes is the
 * entry point; it builds each description as a chain of calls and passes Weapon's builder to a
 * template that lists the gun members. The strings are a contract of their own: renaming a C++
 * member can leave them as they are, while changing a string cuts off the data or caller that uses
 * it. Weapon and PickUp are registered before the types that name them as base.
 */
#include "weapons/WeaponTypes.h"

#include "characters/Actor.h"
#include "characters/CharacterMessages.h"
#include "characters/Hit.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiRect.h"
#include "weapons/CrossHair.h"
#include "weapons/EmptyHand.h"
#include "weapons/HandGun.h"
#include "weapons/MachineGun.h"
#include "weapons/PaintData.h"
#include "weapons/PlayerFire.h"
#include "weapons/Projectile.h"
#include "weapons/ProjectileBulletPool.h"
#include "weapons/Sniper.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponAnimation.h"
#include "weapons/WeaponHandler.h"
#include "weapons/WeaponPickUp.h"
#include "weapons/WeaponSway.h"

namespace
{
// Lists the members common to the guns. Two names differ from their members: "weaponType" stands
// for type, and "auto" for autoFire, because auto is a C++ keyword and cannot name a member. Case
// matters too: "clipOut" is a sound, while "ClipOut" is the method called as an animation event.
// ShootProjectileBullet is not listed; it is overloaded, so a plain member pointer to it would be
// ambiguous.
template <class T>
void RegisterWeaponFields(TypeBuilder<T> builder)
{
    // State that changes during play, such as fireTimer, interacting and acuraccyReduction, is
    // listed beside the tuning values, so data can set it as well. The private swayInit and
    // swayTick pointers are left out.
    builder.Field("gunIcon", &T::gunIcon)
        .Field("gunID", &T::gunID)
        // "type" names the component in scene data.
        .Field("weaponType", &T::type)
        .Field("gunPower", &T::gunPower)
        .Field("hasWeapon", &T::hasWeapon)
        .Field("maxBullets", &T::maxBullets)
        .Field("currentBullets", &T::currentBullets)
        .Field("bulletsPerMagezine", &T::bulletsPerMagezine)
        .Field("bulletsLeft", &T::bulletsLeft)
        .Field("aimingPosition", &T::aimingPosition)
        .Field("acuraccyAddition", &T::acuraccyAddition)
        .Field("debugAim", &T::debugAim)
        .Field("canAim", &T::canAim)
        .Field("range", &T::range)
        .Field("reloadTime", &T::reloadTime)
        .Field("fireRate", &T::fireRate)
        .Field("aimSpeed", &T::aimSpeed)
        .Field("aimFov", &T::aimFov)
        .Field("normalFov", &T::normalFov)
        .Field("swayAmount", &T::swayAmount)
        .Field("aiming", &T::aiming)
        .Field("auto", &T::autoFire)
        .Field("shootable", &T::shootable)
        .Field("muzzleFlash", &T::muzzleFlash)
        .Field("canFire", &T::canFire)
        .Field("fireSound", &T::fireSound)
        .Field("drawSound", &T::drawSound)
        .Field("clipOut", &T::clipOut)
        .Field("clipIn", &T::clipIn)
        .Field("slideBack", &T::slideBack)
        .Field("fireTimer", &T::fireTimer)
        .Field("sway", &T::sway)
        .Field("anim", &T::anim)
        .Field("audioS", &T::audioS)
        .Field("fpsController", &T::fpsController)
        .Field("interacting", &T::interacting)
        .Field("acuraccyReduction", &T::acuraccyReduction)
        .Field("normalPosition", &T::normalPosition)
        .Field("aimInput", &T::aimInput)
        .Method("Tick", &T::Tick)
        .Method("HandleFiring", &T::HandleFiring)
        .Method("AimDownSight", &T::AimDownSight)
        .Method("PlayEffectsLocal", &T::PlayEffectsLocal)
        .Method("PlayerGunEffect", &T::PlayerGunEffect)
        .Method("ReloadWeapon", &T::ReloadWeapon)
        .Method("AddAmmo", &T::AddAmmo)
        .Method("ClipOut", &T::ClipOut)
        .Method("ClipIn", &T::ClipIn)
        .Method("SlideBack", &T::SlideBack);
}
}  // namespace

void RegisterWeaponTypes()
{
    // A plain record, unlike the components that follow.
    RegisterRecord<PaintData>("PaintData")
        .Field("currentColor", &PaintData::currentColor)
        .Field("colors", &PaintData::colors);
    RegisterWeaponFields(RegisterComponent<Weapon>("Weapon"));
    // This type and the next two add no members of their own and name Weapon as base instead of
    // repeating its list. A new field in one of them needs its own Field call here to be known by
    // name.
    RegisterComponent<EmptyHand>("EmptyHand").Base<Weapon>();
    RegisterComponent<HandGun>("HandGun").Base<Weapon>();
    RegisterComponent<MachineGun>("MachineGun").Base<Weapon>();
    // OnUnscoped is the one gun method registered outside the shared list, so its name belongs to
    // Sniper and not to Weapon.
    RegisterComponent<Sniper>("Sniper")
        .Base<Weapon>()
        .Field("hasScope", &Sniper::hasScope)
        .Field("renderers", &Sniper::renderers)
        .Method("OnUnscoped", &Sniper::OnUnscoped);
    // The spelling "projectileStepPridiction" is the name data has to use; correcting it in the
    // string alone would leave existing data pointing at an unknown field.
    RegisterComponent<Projectile>("Projectile")
        .Field("shootableLayer", &Projectile::shootableLayer)
        .Field("speed", &Projectile::speed)
        .Field("projectileStepPridiction", &Projectile::projectileStepPridiction)
        .Field("velocity", &Projectile::velocity)
        .Field("weapon", &Projectile::weapon)
        .Field("color", &Projectile::color)
        .Field("owner", &Projectile::owner)
        .Field("impactClips", &Projectile::impactClips)
        .Field("maxRange", &Projectile::maxRange)
        .Field("killHeight", &Projectile::killHeight)
        .Method("ResetProjectile", &Projectile::ResetProjectile);
    RegisterComponent<ProjectileBulletPool>("ProjectileBulletPool")
        .Field("projectilePool", &ProjectileBulletPool::projectilePool)
        .Field("initialShots", &ProjectileBulletPool::initialShots);

    // The weaponsDic field depends on the FieldTraits specialisation declared in WeaponHandler.h,
    // which stores it as an object of gun ids. Loaded entries do not last: BuildDictionary clears
    // the map on the first frame and fills it again from weapons.
    RegisterComponent<WeaponHandler>("WeaponHandler")
        .Field("initialWeaponID", &WeaponHandler::initialWeaponID)
        .Field("weaponsDic", &WeaponHandler::weaponsDic)
        .Field("weapons", &WeaponHandler::weapons)
        .Field("currentWeapon", &WeaponHandler::currentWeapon)
        .Field("gunMaterials", &WeaponHandler::gunMaterials)
        .Field("weaponPickups", &WeaponHandler::weaponPickups)
        .Method("Tick", &WeaponHandler::Tick)
        .Method("EquipeWeapon", &WeaponHandler::EquipeWeapon)
        .Method("DropWeapon", &WeaponHandler::DropWeapon)
        .Method("ResetWeapon", &WeaponHandler::ResetWeapon)
        .Method("ChangeSkin", &WeaponHandler::ChangeSkin);
    // "EnableCollider" is also the text of the id that WeaponPickUp::OnFirstFrame passes to
    // CallLater, so keep the two spellings equal. PickUpObject has two overloads, and the lambda
    // selects the one without parameters, which a caller by name can use without supplying a
    // WeaponHandler.
    RegisterComponent<WeaponPickUp>("WeaponPickUp")
        .Base<ItemPickup>()
        .Field("gunId", &WeaponPickUp::gunId)
        .Field("ammos", &WeaponPickUp::ammos)
        .Field("canPick", &WeaponPickUp::canPick)
        .Method("EnableCollider", &WeaponPickUp::EnableCollider)
        .Method("PickUpObject", [](WeaponPickUp& self) { self.PickUpObject(); });
    // PickUp has pure virtual methods, so no object is ever exactly a PickUp. The call in the
    // lambda is virtual and reaches the override of the actual type; for AmmoPickup that override
    // is empty.
    RegisterComponent<PickUp>("PickUp").Method("PickUpObject", [](PickUp& self) { self.PickUpObject(); });
    RegisterComponent<AmmoPickup>("AmmoPickup")
        .Base<PickUp>()
        .Field("gunId", &AmmoPickup::gunId)
        .Field("ammos", &AmmoPickup::ammos);
    // OnHit is bound to the message id MSG_ON_HIT through Receiver, while the three methods before
    // it are bound to plain names.
    RegisterComponent<PlayerFire>("PlayerFire")
        .Field("paintData", &PlayerFire::paintData)
        .Field("wManager", &PlayerFire::wManager)
        .Field("ignoneShoot", &PlayerFire::ignoneShoot)
        .Field("actor", &PlayerFire::actor)
        .Field("crossHairTarget", &PlayerFire::crossHairTarget)
        .Field("crossHairHasTarget", &PlayerFire::crossHairHasTarget)
        .Field("crossHairUpdates", &PlayerFire::crossHairUpdates)
        .Method("ShootProjectile", &PlayerFire::ShootProjectile)
        .Method("Reload", &PlayerFire::Reload)
        .Method("CreateDecyPlayerCharacter", &PlayerFire::CreateDecyPlayerCharacter)
        .Receiver(MSG_ON_HIT, &PlayerFire::OnHit);
    // Guns reach their sway by these names (Weapon::FindSway).
    RegisterComponent<WeaponSway>("WeaponSway")
        .Field("maxAmount", &WeaponSway::maxAmount)
        .Field("smoothAmount", &WeaponSway::smoothAmount)
        .Field("initialPosition", &WeaponSway::initialPosition)
        .Field("initaiRatation", &WeaponSway::initaiRatation)
        .Field("amount", &WeaponSway::amount)
        .Field("mouseY", &WeaponSway::mouseY)
        .Field("mouseX", &WeaponSway::mouseX)
        .Field("weaponHandler", &WeaponSway::weaponHandler)
        .Field("wallLayers", &WeaponSway::wallLayers)
        .Method("Init", &WeaponSway::Init)
        .Method("Tick", &WeaponSway::Tick);
    RegisterComponent<CrossHair>("CrossHair")
        .Field("targetPlayerWeapon", &CrossHair::targetPlayerWeapon)
        .Field("controller", &CrossHair::controller)
        .Field("sway", &CrossHair::sway)
        .Field("canvasGroup", &CrossHair::canvasGroup)
        .Field("transformR", &CrossHair::transformR)
        .Field("startScale", &CrossHair::startScale);
    // The key fields hold names, not resolved keys. WeaponAnimation::OnAlive turns them into its
    // private triggers, which are not registered, so data has to set the names before then.
    RegisterComponent<WeaponAnimation>("WeaponAnimation")
        .Field("anim", &WeaponAnimation::anim)
        .Field("fire", &WeaponAnimation::fire)
        .Field("reload", &WeaponAnimation::reload)
        .Field("draw", &WeaponAnimation::draw)
        .Field("reloadKey", &WeaponAnimation::reloadKey)
        .Field("fireKey", &WeaponAnimation::fireKey)
        .Field("drawKey", &WeaponAnimation::drawKey);
}
