#pragma once
// The gun component: its magazine and reserve, fire timing and spread, shot effects,
// the launch of pooled bullets, the timed reload, and easing between the hip and the
// aiming position. Lives on each gun object under a character's camera rig or hand;
// the player's and the AI's firing code decide when it shoots.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "weapons/WeaponType.h"

class Animator;
class AudioClip;
class AudioSource;
class Camera;
class ParticleSystem;
class Texture;
struct MethodInfo;

class Weapon : public Component
{
public:
    Texture* gunIcon = nullptr;               // shown by the HUD
    std::string gunID;                        // the gun's key in the save data and on its pickups
    WeaponType type = WeaponType::EmptyHand;  // "weaponType" in data: "type" names the component
    float gunPower = 10.0f;                   // damage of one bullet hit
    bool hasWeapon = false;                   // the player carries it
    int maxBullets = 50;                      // cap of the reserve
    int currentBullets = 0;                   // rounds in the magazine
    int bulletsPerMagezine = 0;
    int bulletsLeft = 0;  // reserve outside the magazine
    Vector3 aimingPosition;
    float acuraccyAddition = 2.0f;  // spread added by each shot
    bool debugAim = false;
    bool canAim = false;
    float range = 100.0f;       // metres of the player's aiming ray
    float reloadTime = 2.0f;    // game seconds
    float fireRate = 0.5f;      // seconds between shots (a period)
    float aimSpeed = 8.0f;      // 1/s, easing of position and field of view
    float aimFov = 50.0f;       // degrees
    float normalFov = 60.0f;    // degrees
    float swayAmount = -0.08f;  // negative: the gun lags against the look motion
    bool aiming = false;
    bool autoFire = false;  // "auto" in data: fires while the fire control is held
    bool shootable = true;
    Handle<ParticleSystem> muzzleFlash;  // its placement is the muzzle: bullets start there
    bool canFire = false;
    AudioClip* fireSound = nullptr;
    AudioClip* drawSound = nullptr;
    AudioClip* clipOut = nullptr;
    AudioClip* clipIn = nullptr;
    AudioClip* slideBack = nullptr;
    float fireTimer = 0.0f;  // seconds since the last shot
    Handle<Component> sway;  // the WeaponSway on this object or above, when that type exists
    Handle<Animator> anim;
    Handle<AudioSource> audioS;
    Handle<Camera> fpsController;
    bool interacting = false;        // a reload runs
    float acuraccyReduction = 0.0f;  // current spread: pixels on screen, metres in the world
    Vector3 normalPosition;
    bool aimInput = false;  // the aim toggle

    // HandleFiring, then AimDownSight.
    void Tick();
    void HandleFiring();
    void AimDownSight();
    // Effects and ammunition of one player shot; an empty magazine reloads instead.
    void PlayEffectsLocal(Color col);
    // The player's shot: towards what the screen centre points at, on the layers of `layer`.
    void ShootProjectileBullet(Color painColor, int layer);
    // The AI's shot: along `dir` (not normalised), with no ammunition used.
    void ShootProjectileBullet(Vector3 dir, Color painColor);
    void PlayerGunEffect();
    void ReloadWeapon();
    void AddAmmo(int count);
    // Animation events of the reload clip.
    void ClipOut();
    void ClipIn();
    void SlideBack();

protected:
    void OnAlive() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnFirstFrame() override;
    void AfterUpdate(float dt) override;

    void PlaySound(AudioClip* clip);

private:
    Routine Reload();
    void Launch(Vector3 aim, Color color);
    void RestartMuzzleFlash();
    Vector3 MuzzlePosition() const;
    Vector3 MuzzleForward() const;
    void FindSway();

    // The sway's operations, bound by name: the sway is optional and may not be built in.
    const MethodInfo* swayInit = nullptr;
    const MethodInfo* swayTick = nullptr;
};
