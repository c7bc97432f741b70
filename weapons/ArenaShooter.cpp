/*
 * Fires pooled projectiles at a target on a timer or on a direct call to Fire. Fire works through
 * its refusals first (either side dead, target inactive, out of range, line blocked, no pool) and
 * returns false on each without turning the shooter. Only then does it rotate the owner, add
 * spread, take a projectile from the pool and launch it with its own Actor as the shooter.
 */
#include "weapons/ArenaShooter.h"

#include <cmath>

#include "characters/Actor.h"
#include "characters/CharacterHealth.h"
#include "characters/IDamageable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Physics.h"
#include "weapons/Projectile.h"
#include "weapons/ProjectileBulletPool.h"
#include "weapons/Weapon.h"

namespace
{
constexpr float CHEST_HEIGHT = 1.2f;
constexpr float MUZZLE_AHEAD = 0.6f;
}  // namespace

void ArenaShooter::OnAlive()
{
    self = Owner().GetComponent<Actor>();
    health = Owner().GetComponent<CharacterHealth>();
}

void ArenaShooter::Update(float dt)
{
    // The timer stands still while inactive and carries on from its old value afterwards.
    if (!active)
        return;
    timer += dt;
    if (timer < interval)
        return;
    // Reset before firing and whatever Fire returns, so a refused shot also waits a full interval.
    // The overshoot is dropped: 1.49 plus 0.02 passes 1.5 and restarts at 0, not 0.01.
    timer = 0.0f;
    Fire();
}

bool ArenaShooter::Fire()
{
    const CharacterHealth* own = health.Get();
    // A shooter without a CharacterHealth counts as alive; the target is treated likewise if it
    // has no IDamageable.
    if (own && own->IsDead())
        return false;
    Actor* who = target.Get();
    if (!who || !who->Owner().ActiveInHierarchy())
        return false;
    if (const IDamageable* theirs = who->Owner().GetComponent<IDamageable>(); theirs && theirs->IsDead())
        return false;

    const Vector3 feet = Owner().Position();
    const Vector3 aimAt = who->Owner().Position() + Vector3::Up() * CHEST_HEIGHT;
    Vector3 flat = aimAt - feet;
    flat.y = 0.0f;
    // Range is measured on the ground plane, so height difference does not count. The lower limit
    // is on the squared length, about a millimetre, below which there is no usable facing.
    if (flat.Magnitude() > range || flat.SqrMagnitude() < 1e-6f)
        return false;
    const Vector3 facing = flat.Normalized();
    const Vector3 muzzle = feet + Vector3::Up() * muzzleHeight + facing * MUZZLE_AHEAD;
    // Aimed again from the muzzle, which is raised and set forward, so the bullet's line differs
    // from the flat facing.
    Vector3 dir = aimAt - muzzle;
    const float distance = dir.Magnitude();

    // Only with a clear line: the first thing the ray meets must be the target itself.
    RaycastHit hit;
    // The ray reaches one metre past the aim point; meeting nothing at all also counts as a clear
    // line.
    if (Physics::Raycast(muzzle, dir, distance + 1.0f, hit)) {
        GameObject* first = hit.Object();
        // A collider on a child object of the target counts as the target too.
        if (!first || (first != &who->Owner() && !first->IsChildOf(who->Owner())))
            return false;
    }

    ProjectileBulletPool* pool = ProjectileBulletPool::Instance();
    if (!pool) {
        Log::WarningOnce(this, "ArenaShooter: there is no ProjectileBulletPool in the scene; it holds its fire");
        return false;
    }
    Owner().SetRotation(Quaternion::LookRotation(facing));
    // Scaled to unit length before the spread is added, so the same spread gives the same angle at
    // each distance; 0.03 is roughly 1.7 degrees per axis.
    dir = dir / distance +
          Vector3(Random::Range(-spread, spread), Random::Range(-spread, spread), Random::Range(-spread, spread));
    Projectile* p = pool->Get(muzzle, dir);
    if (!p)
        return false;
    p->Launch(muzzle, dir, color, self.Get(), damage, nullptr);
    ++shots;
    return true;
}

void RegisterArenaShooter()
{
    RegisterComponent<ArenaShooter>("ArenaShooter")
        .Field("target", &ArenaShooter::target)
        .Field("interval", &ArenaShooter::interval)
        .Field("range", &ArenaShooter::range)
        .Field("damage", &ArenaShooter::damage)
        .Field("spread", &ArenaShooter::spread)
        .Field("muzzleHeight", &ArenaShooter::muzzleHeight)
        .Field("color", &ArenaShooter::color)
        .Field("active", &ArenaShooter::active)
        .Field("shots", &ArenaShooter::shots)
        .Method("Fire", &ArenaShooter::Fire);
}
