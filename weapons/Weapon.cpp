/*
 * Tick advances the shot timer, decides canFire and eases the gun between its resting and aiming
 * places. For a player's shot the caller first runs PlayEffectsLocal, which spends the round,
 * restarts the timer and widens the spread, and then ShootProjectileBullet, which picks a
 * direction and sends a pooled bullet along it. Reloading is a timed routine: interacting stays
 * set while it waits, which holds canFire down, and rounds move from reserve to magazine at its
 * end. The muzzle flash object also marks where bullets start.
 */
#include "weapons/Weapon.h"

#include <algorithm>
#include <cstdint>

#include "characters/Actor.h"
#include "effects/Shaker.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/render/TrailRenderer.h"
#include "weapons/Projectile.h"
#include "weapons/ProjectileBulletPool.h"

namespace
{
// This long without a shot and the spread is gone, whatever the fire rate.
constexpr float SPREAD_RESET_SECONDS = 0.5f;
// A missed player shot still needs a point to fly at: this far along the muzzle.
constexpr float MISS_DISTANCE = 100.0f;
constexpr int ANIM_RELOAD = Animator::StringToHash("reload");

// Moves what fits from the reserve into the magazine; never takes rounds out.
void FillMagazine(int& magazine, int& reserve, int magazineSize)
{
    // Takes the smaller of free space and reserve: for 12 of 30 loaded, a reserve of 90 gives 18
    // and a reserve of 10 gives 10. The 64-bit subtraction cannot overflow, and an overfull
    // magazine yields a negative n, caught below.
    const int64_t n = std::min<int64_t>(int64_t(magazineSize) - magazine, reserve);
    if (n <= 0)
        return;
    magazine += int(n);
    reserve -= int(n);
}
}  // namespace

// Missing components are only reported here; each later use tests its handle and skips that part.
void Weapon::OnAlive()
{
    anim = GetComponent<Animator>();
    audioS = GetComponent<AudioSource>();
    fpsController = Owner().FindInParents<Camera>();
    FindSway();
    if (!anim && shootable)
        Log::Warning("Weapon '%s': no Animator on its object; the fire and reload animations are skipped",
                     Owner().Name().c_str());
    if (!audioS && shootable)
        Log::Warning("Weapon '%s': no AudioSource on its object; its draw and reload sounds are silent",
                     Owner().Name().c_str());
    if (!fpsController && canAim)
        Log::Warning("Weapon '%s': no Camera on it or above it; aiming leaves the view as it is",
                     Owner().Name().c_str());
}

// Looks the sway up by registered type name and calls it through reflection, so this code does not
// depend on its class. If the type or component is absent, the cleared fields make the later calls
// do nothing.
void Weapon::FindSway()
{
    sway.Reset();
    swayInit = nullptr;
    swayTick = nullptr;
    const TypeInfo* swayType = TypeRegistry::Find("WeaponSway");
    if (!swayType)
        return;
    // Starts at the gun itself and climbs, so the nearest sway component wins.
    for (const GameObject* o = &Owner(); o; o = o->Parent())
        if (Component* c = o->GetComponentOfType(*swayType)) {
            sway = c;
            swayInit = swayType->FindMethod(HashName("Init"));
            swayTick = swayType->FindMethod(HashName("Tick"));
            return;
        }
}

void Weapon::OnEnabled()
{
    PlaySound(drawSound);
    // Also picks up a reload that was cut short by switching the gun off, but only if the magazine
    // is empty; a partly filled one waits for a new request.
    if (currentBullets <= 0)
        ReloadWeapon();
}

void Weapon::OnDisabled()
{
    // The engine ends the reload routine with the object; no rounds move.
    interacting = false;
}

void Weapon::OnFirstFrame()
{
    // AimDownSight returns the gun to this spot, so it has to be taken before aiming moves the
    // gun.
    normalPosition = Owner().LocalPosition();
    PlaySound(drawSound);
    // The first fill is immediate, with no reload time or animation.
    FillMagazine(currentBullets, bulletsLeft, bulletsPerMagezine);
    if (Component* s = sway.Get(); s && swayInit)
        swayInit->invoke(*s, MessageArg{});
}

void Weapon::AfterUpdate(float)
{
    if (Component* s = sway.Get(); s && swayTick)
        swayTick->invoke(*s, MessageArg{});
}

void Weapon::Tick()
{
    HandleFiring();
    AimDownSight();
}

void Weapon::HandleFiring()
{
    fireTimer += GetWorld().Time().deltaTime;
    // The spread drops straight to zero instead of fading.
    if (fireTimer > SPREAD_RESET_SECONDS)
        acuraccyReduction = 0.0f;
    // fireRate is the wait between shots in seconds, not shots per second: at 0.1 with 0.03 s
    // frames, the gun is ready on the fourth frame, at 0.12.
    canFire = fireTimer > fireRate && !interacting && shootable;
}

void Weapon::AimDownSight()
{
    if (!canAim)
        return;
    // Each press flips the choice. It survives a reload, so the gun goes back to aiming by itself
    // once interacting clears.
    if (Input::GetButtonDown("Fire2"))
        aimInput = !aimInput;
    // debugAim forces the aim even during a reload.
    aiming = (aimInput && !interacting) || debugAim;
    const Vector3 targetPosition = aiming ? aimingPosition : normalPosition;
    const float targetFov = aiming ? aimFov : normalFov;
    // A share of the remaining way per frame: 0.02 s at aimSpeed 10 covers 20 percent. The clamp
    // keeps a long frame from overshooting the target.
    const float t = Mathf::Clamp01(GetWorld().Time().deltaTime * aimSpeed);
    Owner().SetLocalPosition(Vector3::Lerp(Owner().LocalPosition(), targetPosition, t));
    if (Camera* cam = fpsController.Get())
        cam->fieldOfView = Mathf::Lerp(cam->fieldOfView, targetFov, t);
}

// Despite its name this also does the bookkeeping of a shot: one round less, timer restarted,
// spread raised.
void Weapon::PlayEffectsLocal(Color col)
{
    if (currentBullets <= 0) {
        ReloadWeapon();
        return;
    }
    if (ParticleSystem* flash = muzzleFlash.Get())
        ParticleSystem::SetStartColorInChildren(flash->Owner(), col);
    if (Shaker* shaker = Shaker::Instance())
        shaker->StartShake();
    else
        Log::WarningOnce("Weapon: there is no Shaker in the scene; shots shake no camera");
    RestartMuzzleFlash();
    if (Animator* a = anim.Get())
        a->CrossFadeInFixedTime("fire", 0.0f);
    // canFire keeps its value until the next HandleFiring sees the restarted timer.
    fireTimer = 0.0f;
    currentBullets -= 1;
    acuraccyReduction += acuraccyAddition;
}

// Takes no round and leaves the timer alone. Aiming halves the spread.
void Weapon::ShootProjectileBullet(Color painColor, int layer)
{
    if (fireSound)
        AudioSource::PlayClipAtPoint(fireSound, Owner().Position());
    // The same spread is a pixel radius on screen and then a metre radius around the point hit.
    const float s = aiming ? acuraccyReduction * 0.5f : acuraccyReduction;
    const Vector3 muzzle = MuzzlePosition();
    // Stands when the ray hits nothing. Only the direction counts, because the bullet sets its own
    // speed at launch.
    Vector3 aim = MuzzleForward() * MISS_DISTANCE;
    if (Camera* cam = Camera::Main()) {
        const Vector3 screenPoint =
            Vector3(float(Screen::Width() / 2), float(Screen::Height() / 2), 0.0f) + Random::InsideUnitSphere() * s;
        const Ray ray = cam->ScreenPointToRay(screenPoint);
        RaycastHit hit;
        // The ray leaves the camera but the bullet leaves the muzzle, so the direction is measured
        // from the muzzle to the point hit; the two lines meet there.
        if (Physics::Raycast(ray.origin, ray.direction, range, hit, layer, QueryTriggers::Ignore))
            aim = (hit.point + Random::InsideUnitSphere() * s) - muzzle;
    } else {
        Log::WarningOnce(this, "Weapon '%s': no camera to aim through; the shot flies along the muzzle",
                         Owner().Name().c_str());
    }
    Launch(aim, painColor);
}

// For a direction chosen by the caller; no camera is involved and no round is spent.
void Weapon::ShootProjectileBullet(Vector3 dir, Color painColor)
{
    // Comes first because it raises the spread that this same shot then uses.
    PlayerGunEffect();
    if (fireSound)
        AudioSource::PlayClipAtPoint(fireSound, Owner().Position());
    const float s = aiming ? acuraccyReduction * 0.5f : acuraccyReduction;
    // The offset is added to dir as given, so its effect depends on dir's length: 0.1 turns a unit
    // vector by up to about 6 degrees, but one of length 10 by about 0.6.
    Launch(dir + Random::InsideUnitSphere() * s, painColor);
}

void Weapon::PlayerGunEffect()
{
    acuraccyReduction += acuraccyAddition;
    PlaySound(fireSound);
    RestartMuzzleFlash();
}

void Weapon::Launch(Vector3 aim, Color color)
{
    ProjectileBulletPool* pool = ProjectileBulletPool::Instance();
    if (!pool) {
        Log::WarningOnce("Weapon: there is no ProjectileBulletPool in the scene; shots launch no bullet");
        return;
    }
    const Vector3 muzzle = MuzzlePosition();
    // Written as a negated comparison so that NaN fails too. Such a direction could not orient the
    // bullet, so the muzzle's is used instead.
    if (!(aim.SqrMagnitude() > 1e-12f) || !aim.IsFinite())
        aim = MuzzleForward();
    Projectile* p = pool->Get(muzzle, aim);
    if (!p)
        return;
    // The shooter is the nearest Actor at or above the gun. With none, the bullet cannot tell
    // teams apart and damages whatever it hits.
    p->Launch(muzzle, aim, color, Owner().FindInParents<Actor>(), gunPower, this);
}

void Weapon::RestartMuzzleFlash()
{
    if (ParticleSystem* flash = muzzleFlash.Get()) {
        // Stopped first so that a flash still running from the last shot starts over.
        if (flash->IsPlaying())
            flash->Stop();
        flash->Play();
    }
}

Vector3 Weapon::MuzzlePosition() const
{
    const ParticleSystem* flash = muzzleFlash.Get();
    return flash ? flash->Owner().Position() : Owner().Position();
}

Vector3 Weapon::MuzzleForward() const
{
    const ParticleSystem* flash = muzzleFlash.Get();
    return flash ? flash->Owner().Forward() : Owner().Forward();
}

void Weapon::ReloadWeapon()
{
    if (bulletsLeft <= 0)
        return;
    // A gun in the holster cannot run a routine; enabling it reloads an empty magazine.
    if (!IsActiveAndEnabled())
        return;
    // Keeps a single reload running and starts its wait afresh. It also ends a Sniper's pending
    // hide routines, which could otherwise hide the model during the reload.
    StopAllRoutines();
    StartRoutine(Reload());
}

Routine Weapon::Reload()
{
    if (bulletsLeft > 0 && currentBullets < bulletsPerMagezine)
        if (Animator* a = anim.Get())
            a->SetTrigger(ANIM_RELOAD);
    // Set even when there is nothing to load; only the animation depends on that.
    interacting = true;
    co_await Wait::Seconds(reloadTime);
    // Rounds move only after the wait, so an interrupted reload leaves both counts unchanged.
    FillMagazine(currentBullets, bulletsLeft, bulletsPerMagezine);
    interacting = false;
}

void Weapon::AddAmmo(int count)
{
    // With 95 in reserve and a maximum of 100, adding 10 gives 100. The sum is 64-bit so a huge
    // count cannot overflow, and a reserve already at or over the maximum is left alone.
    if (count >= 1 && bulletsLeft < maxBullets)
        bulletsLeft = int(std::min<int64_t>(int64_t(bulletsLeft) + count, maxBullets));
    // An empty gun loads the new rounds at once; ReloadWeapon itself declines if the reserve is
    // empty or the gun is switched off.
    if (currentBullets <= 0)
        ReloadWeapon();
}

void Weapon::PlaySound(AudioClip* clip)
{
    AudioSource* source = audioS.Get();
    if (!source || !clip)
        return;
    // Sounds played this way share one source, and each call replaces its clip.
    source->clip = clip;
    source->Play();
}

// Like ClipIn and SlideBack, this is sound only; the ammunition follows the timer in Reload.
void Weapon::ClipOut()
{
    PlaySound(clipOut);
}

void Weapon::ClipIn()
{
    PlaySound(clipIn);
}

void Weapon::SlideBack()
{
    PlaySound(slideBack);
}
