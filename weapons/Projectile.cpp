#include "weapons/Projectile.h"

#include <algorithm>

#include "characters/Actor.h"
#include "characters/Hit.h"
#include "characters/IDamageable.h"
#include "effects/EffectsManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/PaintKit.h"
#include "engine/render/Renderer.h"
#include "engine/render/TrailRenderer.h"
#include "hud/NotificationManager.h"
#include "weapons/ProjectileBulletPool.h"
#include "weapons/Weapon.h"

namespace
{
// More sub-steps than this buy nothing but rays; a huge count from data would stall the frame.
constexpr int MAX_SUB_STEPS = 64;
// The sweep starts this far above the bullet's centre.
constexpr float SWEEP_LIFT = 0.1f;
constexpr int PLAYER_TEAM = 1;
}  // namespace

void Projectile::OnAlive()
{
    trail = GetComponent<TrailRenderer>();
    body = Owner().FindInChildren<MeshRenderer>(true);
    // The body's own material is made here, once, so that launches copy nothing.
    if (MeshRenderer* b = body.Get())
        b->GetMaterial();
}

TrailRenderer* Projectile::Trail() const
{
    return trail.Get();
}

MeshRenderer* Projectile::Body() const
{
    return body.Get();
}

void Projectile::Launch(Vector3 from, Vector3 dir, Color paint, Actor* shooter, float power, Weapon* gun)
{
    GameObject& bullet = Owner();
    bullet.SetActive(true);
    bullet.SetPositionAndRotation(from, Quaternion::LookRotation(dir));
    ResetProjectile();
    if (TrailRenderer* t = Trail()) {
        t->Clear();
        t->startColor = paint;
        t->endColor = paint.WithAlpha(0.0f);
    }
    color = paint;
    if (MeshRenderer* b = Body())
        b->GetMaterial()->SetColor(paint);
    weapon = gun;
    owner = shooter;
    launchPower = power;
}

void Projectile::ResetProjectile()
{
    velocity = Owner().Forward() * speed;
    launchPoint = Owner().Position();
}

void Projectile::Update(float dt)
{
    int n = projectileStepPridiction;
    if (n < 1 || n > MAX_SUB_STEPS) {
        Log::WarningOnce(this, "Projectile '%s': projectileStepPridiction %d is outside 1..%d; %d used",
                         Owner().Name().c_str(), n, MAX_SUB_STEPS, std::clamp(n, 1, MAX_SUB_STEPS));
        n = std::clamp(n, 1, MAX_SUB_STEPS);
    }
    const float h = 1.0f / float(n);
    const Vector3 gravity = Physics::Gravity();
    GameObject& self = Owner();
    Vector3 p = self.Position();
    // The placement is written once, after the sub-steps: each write is reported to the
    // trail and the physics, and a bullet faces along its velocity anyway.
    Vector3 heading = self.Forward();
    Vector3 facing;  // the last velocity worth facing along; zero while there is none
    bool moved = false;
    auto place = [&] {
        if (!moved)
            return;
        if (facing.SqrMagnitude() > 0.0f)
            self.SetPositionAndRotation(p, Quaternion::LookRotation(facing));
        else
            self.SetPosition(p);
    };
    for (float t = 0.0f; t < 1.0f; t += h) {
        velocity += gravity * h * dt;
        const Vector3 q = p + velocity * h * dt;
        // The direction is the previous sub-step's heading, the length the new chord's.
        RaycastHit hit;
        if (Physics::Raycast(p + Vector3::Up() * SWEEP_LIFT, heading, Vector3::Distance(p, q), hit, shootableLayer,
                             QueryTriggers::Ignore)) {
            place();
            HandleHit(hit);
            return;
        }
        if (velocity.SqrMagnitude() > 1e-12f) {
            facing = velocity;
            heading = velocity.Normalized();
        }
        p = q;
        moved = true;
    }
    place();
    const float flown = (p - launchPoint).SqrMagnitude();
    if (!(flown <= maxRange * maxRange) || p.y < killHeight)
        GiveBack();
}

void Projectile::HandleHit(const RaycastHit& hit)
{
    Collider* collider = hit.collider;
    GameObject* target = collider ? &collider->Owner() : nullptr;

    // The surface is read before the damage: a kill may tear the target down.
    const PhysicsMaterial* surface = collider ? collider->material : nullptr;

    IDamageable* damageable = target ? target->GetComponent<IDamageable>() : nullptr;
    // A static surface keeps a splat of the shot's paint.
    if (target && !damageable && !hit.rigidbody)
        PaintKit::Splat(*target, hit.point, hit.normal, color);

    if (damageable) {
        const Actor* victim = target->GetComponent<Actor>();
        Actor* shooter = owner.Get();
        const Weapon* gun = weapon.Get();
        const Hit record(shooter, velocity, hit.point, 0, gun ? gun->gunPower : launchPower, 0.0f, 0.0f, color);
        // Without a team on either side nothing tells them apart, so the hit counts.
        const bool sameTeam = victim && shooter && victim->actorID == shooter->actorID;
        bool killShot = false;
        if (!sameTeam)
            damageable->TakeDamage(record, killShot);
        if (killShot) {
            const bool ally = victim && victim->actorID == PLAYER_TEAM;
            if (NotificationManager* notes = NotificationManager::Instance())
                notes->ShowMainNotification(ally ? "Ally Down" : "Enemy Down");
            if (Actor* killer = owner.Get())
                killer->KillUpdate();
        }
    }

    if (EffectsManager* fx = EffectsManager::Instance())
        fx->PlayImpact(surface, hit.point, hit.normal, color);
    else
        Log::WarningOnce("Projectile: there is no EffectsManager in the scene; impacts play no effect");

    if (!impactClips.empty())
        if (AudioClip* clip = impactClips[size_t(Random::Range(0, int(impactClips.size())))])
            AudioSource::PlayClipAtPoint(clip, Owner().Position());

    GiveBack();
}

void Projectile::GiveBack()
{
    if (ProjectileBulletPool* pool = ProjectileBulletPool::Instance()) {
        pool->ReturnToPool(this);
        return;
    }
    Log::WarningOnce("Projectile: there is no ProjectileBulletPool in the scene; a spent bullet is only switched off");
    Owner().SetActive(false);
}
