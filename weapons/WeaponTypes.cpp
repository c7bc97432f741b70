#include "weapons/WeaponTypes.h"

#include "characters/Actor.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "weapons/EmptyHand.h"
#include "weapons/HandGun.h"
#include "weapons/MachineGun.h"
#include "weapons/Projectile.h"
#include "weapons/ProjectileBulletPool.h"
#include "weapons/Sniper.h"
#include "weapons/Weapon.h"

namespace
{
template <class T>
void RegisterWeaponFields(TypeBuilder<T> builder)
{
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
    RegisterWeaponFields(RegisterComponent<Weapon>("Weapon"));
    RegisterComponent<EmptyHand>("EmptyHand").Base<Weapon>();
    RegisterComponent<HandGun>("HandGun").Base<Weapon>();
    RegisterComponent<MachineGun>("MachineGun").Base<Weapon>();
    RegisterComponent<Sniper>("Sniper")
        .Base<Weapon>()
        .Field("hasScope", &Sniper::hasScope)
        .Field("renderers", &Sniper::renderers)
        .Method("OnUnscoped", &Sniper::OnUnscoped);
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
}
