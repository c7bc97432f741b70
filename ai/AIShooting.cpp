/*
 * Turns the motor's target into shots. Each tick first measures the angle and casts the sight ray,
 * then lets the gun's fire timer run, and only then decides on a shot, so the decision uses this
 * tick's readings. The gun's fireTimer is shared with the weapon itself, and timerLeft remembers
 * how the last tick left it. The animator pass reads the same target on its own and does not
 * depend on the tick.
 */
#include "ai/AIShooting.h"

#include "characters/Actor.h"
#include "characters/CharacterMotor.h"
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "weapons/Weapon.h"

void AIShooting::OnAlive()
{
    motor = GetComponent<CharacterMotor>();
}

void AIShooting::OnFirstFrame()
{
    // A weapon set by the scene is kept; the search fills only an empty handle.
    if (!weapon)
        weapon = Owner().FindInChildren<Weapon>(true);
    if (Weapon* gun = weapon.Get())
        gun->gunPower = weaponDamage;
    else
        Log::Warning("AIShooting on '%s': no Weapon on it or below it; it holds its fire", Owner().Name().c_str());
    if (paintData.colors.empty())
        Log::Warning("AIShooting on '%s': paintData has no colors; its shots are white", Owner().Name().c_str());
}

void AIShooting::Tick(float)
{
    CharacterMotor* m = motor.Get();
    const GameObject* target = m ? m->targetActor.Get() : nullptr;
    // Written before the early exit, so it drops to false as soon as the target is gone.
    hasTarget = target != nullptr;
    if (!target)
        return;
    const GameObject& self = Owner();
    const Vector3 offset = target->Position() - self.Position();
    angle = Vector3::Angle(self.Forward(), offset);

    enemyInSight = false;
    RaycastHit hit;
    // The ray starts at sightHeight but runs parallel to the line between the two origins, so over
    // level ground it stays 2.2 units up at the default.
    if (Physics::Raycast(self.Position() + Vector3(0.0f, sightHeight, 0.0f), offset, sightRange, hit)) {
        const GameObject* seen = hit.Object();
        const Actor* theirs = seen ? seen->GetComponent<Actor>() : nullptr;
        const Actor* own = m->actor ? m->actor.Get() : self.GetComponent<Actor>();
        const int ownTeam = own ? own->actorID : 0;
        // Whichever Actor the ray meets first counts if its actorID differs, even when it is not
        // the target. A shooter without an Actor counts as team 0.
        enemyInSight = theirs && theirs->actorID != ownTeam;
    }

    Weapon* gun = weapon.Get();
    if (!gun) {
        Log::WarningOnce(this, "AIShooting on '%s': no Weapon; it holds its fire", self.Name().c_str());
        return;
    }
    // An automatic gun runs its own timer every frame; a second run here would halve its
    // fire interval, so the timer is advanced only when nothing else moved it since the last tick.
    if (timerLeft < 0.0f || gun->fireTimer == timerLeft)
        gun->HandleFiring();
    if (angle < shootAngle && gun->canFire && enemyInSight) {
        const int count = static_cast<int>(paintData.colors.size());
        // An empty palette shoots white rather than reading past the list.
        const Color color = count > 0 ? paintData.colors[static_cast<size_t>(Random::Range(0, count))] : Color::White;
        gun->ShootProjectileBullet(offset, color);
        gun->fireTimer = 0.0f;
    }
    // Read after a possible shot, so the reset to 0 is what the next tick compares with. Recording
    // the older value would make that reset look like the gun's own timer at work, and
    // HandleFiring would be skipped.
    timerLeft = gun->fireTimer;
}

void AIShooting::OnAnimatorIK(int)
{
    const CharacterMotor* m = motor.Get();
    const GameObject* target = m ? m->targetActor.Get() : nullptr;
    if (!target)
        return;
    Animator* anim = m->anim.Get();
    if (!anim)
        anim = GetComponent<Animator>();
    if (!anim)
        return;
    // The look point is the target's origin plus LOOK_RAISE: an origin at height 1 is looked at at
    // 1.5.
    anim->SetLookAtPosition(target->Position() + Vector3::Up() * LOOK_RAISE);
    anim->SetLookAtWeight(1.0f, 1.0f);
}
