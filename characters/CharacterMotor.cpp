/*
 * Turns the input record into motion, animation and targeting for one character. Init caches the
 * neighbouring components, prepares the ragdoll and starts the repeating target search, so it must
 * come before the steps. Tick and FixedTick first store their time step in `delta`, which the
 * handlers read, so a handler called directly would use a stale step. HandleGround and
 * HandleMovement write the velocity of the same body, one adding to it, the other replacing it.
 */
#include "characters/CharacterMotor.h"

#include <limits>

#include "characters/Actor.h"
#include "characters/CharacterEffects.h"
#include "characters/CharacterHealth.h"
#include "characters/Hit.h"
#include "characters/Statics.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderer.h"

namespace
{
constexpr MessageId OP_LOOK_FOR_TARGET("LookForTarget");
constexpr MessageId OP_DISABLE_RAGDOLL("DisableRagdoll");
constexpr float SEARCH_INTERVAL = 1.0f;  // game seconds between target searches
constexpr float SEARCH_RADIUS = 300.0f;  // units
constexpr float HIDE_CHECK_INTERVAL = 1.0f;
constexpr float ANIM_DAMP_TIME = 0.05f;  // seconds of smoothing of the locomotion parameters
constexpr float DEATH_FADE = 0.3f;       // normalised cross-fade into "Death"

bool IsZero(Vector3 v)
{
    return v.SqrMagnitude() < 1e-10f;
}

// A living character: one whose health exists and does not report it dead.
bool IsLivingCharacter(const GameObject& o)
{
    const CharacterHealth* h = o.GetComponent<CharacterHealth>();
    return h && !h->IsDead();
}
}  // namespace

void CharacterMotor::Init()
{
    // A second run would start the target search again and rebuild the ragdoll list, so just the
    // first call does the work.
    if (initialised)
        return;
    initialised = true;
    GameObject& o = Owner();
    rigid = o.GetComponent<Rigidbody>();
    anim = o.FindInChildren<Animator>(true);
    actor = o.GetComponent<Actor>();
    charEffect = o.GetComponent<CharacterEffects>();
    health = o.GetComponent<CharacterHealth>();
    if (!rigid)
        Log::Warning("CharacterMotor on '%s': no Rigidbody; the character neither moves nor falls", o.Name().c_str());
    if (!anim)
        Log::Warning("CharacterMotor on '%s': no Animator on it or below it; nothing is animated", o.Name().c_str());
    if (!actor)
        Log::Warning("CharacterMotor on '%s': no Actor; it belongs to no team and targets no one", o.Name().c_str());
    // Sized once: the search runs every second and must not allocate while it does.
    overlaps.reserve(64);
    candidates.reserve(64);
    SetupRagdoll();
    CallRepeating(OP_LOOK_FOR_TARGET, SEARCH_INTERVAL, SEARCH_INTERVAL);
}

void CharacterMotor::Tick(float deltaTime)
{
    delta = deltaTime;
    HandleRotation();
    // Runs before the ground probe, so the Animator is given the `onGround` result of the previous
    // Tick.
    HandleAnimation();
    HandleGround();
}

void CharacterMotor::FixedTick(float deltaTime)
{
    delta = deltaTime;
    HandleMovement();
}

void CharacterMotor::HandleRotation()
{
    const Vector3 look = inp.lookDirection;
    if (IsZero(look))
        return;
    const Vector3 flat{look.x, 0.0f, look.z};
    if (IsZero(flat))
        return;  // straight up or down: no heading to turn to
    GameObject& o = Owner();
    const Quaternion goal = Quaternion::LookRotation(flat, Vector3::Up());
    // The fraction applies to the turn still left, so the motion eases out: with tracking 5 and a
    // 0.02 s step, a 90 degree turn covers 9 degrees first and 8.1 next.
    o.SetRotation(Quaternion::Slerp(o.Rotation(), goal, stats.tracking * delta));
}

void CharacterMotor::HandleAnimation()
{
    Animator* a = anim.Get();
    if (!a)
        return;
    Vector3 local = Owner().InverseTransformDirection(inp.moveDirection);
    local = local.Magnitude() > 0.00001f ? local.Normalized() : Vector3::Zero();
    const Statics& ids = Statics::Instance();
    a->SetFloat(ids.horizontalHash, local.x, ANIM_DAMP_TIME, delta);
    a->SetFloat(ids.verticalHash, local.z, ANIM_DAMP_TIME, delta);
    a->SetBool(ids.onGroundHash, states.onGround);
}

void CharacterMotor::HandleGround()
{
    states.onGround = false;
    // The ray starts above the origin and spends `groundOffset` getting back down to it: with
    // offset 2 and distance 2.3, ground up to 0.3 units below the origin counts. A distance of 0
    // skips the probe and leaves `onGround` false.
    const Vector3 origin = Owner().Position() + Vector3::Up() * groundOffset;
    if (groundCheckDistance > 0.0f &&
        Physics::Raycast(origin, Vector3::Down(), groundCheckDistance, groundLayer, QueryTriggers::Ignore))
        states.onGround = true;
    Rigidbody* body = rigid.Get();
    if (!body)
        return;
    Vector3 v = body->Velocity();
    if (v.y < 0.0f) {
        // Only the excess over a factor of 1 is added, normal gravity being the physics engine's
        // part: gravity -9.81, multiplier 2 and a 0.02 s step give about -0.196 units per second.
        v += Vector3::Up() * (Physics::Gravity().y * (fallMultiplier - 1.0f) * delta);
        body->SetVelocity(v);
    }
}

void CharacterMotor::HandleMovement()
{
    if (IsZero(inp.moveDirection))
        return;
    // Assigned, not added, so repeating the step with an unchanged direction gives the same
    // result. At moveSpeed 4 it makes a downward speed of 2, and it stays in `inp` for later
    // readers.
    inp.moveDirection.y = -0.5f;
    if (Rigidbody* body = rigid.Get())
        body->SetVelocity(inp.moveDirection * stats.moveSpeed);
}

// Collects the colliders from the hips down and puts them to rest, so that animation alone moves
// the bones. It has to run while those colliders are still enabled, since disabled ones are passed
// over.
void CharacterMotor::SetupRagdoll()
{
    ragdollParts.clear();
    Animator* a = anim.Get();
    GameObject* hips = a ? a->GetBoneTransform(HumanBone::Hips) : nullptr;
    if (!hips)
        return;
    // Found while the character is still coming alive, when its children may not count as
    // active yet: a part is live when it and every object up to the hips are switched on.
    std::vector<Collider*> found;
    hips->FindAllInChildren<Collider>(found, true);
    for (Collider* c : found) {
        bool live = c->Enabled();
        for (const GameObject* p = &c->Owner(); live && p && p != hips->Parent(); p = p->Parent())
            live = p->ActiveSelf();
        if (!live)
            continue;
        ragdollParts.emplace_back(c);
        c->SetEnabled(false);
        if (Rigidbody* body = c->Owner().GetComponent<Rigidbody>())
            body->SetKinematic(true);
    }
}

// Wakes the parts that SetupRagdoll kept. The Animator goes off as well, or it would go on posing
// the bones that physics now moves.
void CharacterMotor::EnableRagdoll()
{
    for (const Handle<Collider>& part : ragdollParts) {
        Collider* c = part.Get();
        if (!c)
            continue;
        c->SetEnabled(true);
        if (Rigidbody* body = c->Owner().GetComponent<Rigidbody>())
            body->SetKinematic(false);
    }
    if (Animator* a = anim.Get())
        a->SetEnabled(false);
}

// Ends its own repetition on two paths: the object is already switched off, or it is switched off
// here. While the mesh is visible it waits for the next check; without a skinned mesh the object
// is hidden at once.
void CharacterMotor::DisableRagdoll()
{
    GameObject& o = Owner();
    if (!o.ActiveSelf()) {
        CancelCall(OP_DISABLE_RAGDOLL);
        return;
    }
    const SkinnedMeshRenderer* body = o.FindInChildren<SkinnedMeshRenderer>();
    if (body && body->IsVisible())
        return;
    o.SetActive(false);
    CancelCall(OP_DISABLE_RAGDOLL);
}

void CharacterMotor::OnKnockOut(const Hit&)
{
    if (Animator* a = anim.Get())
        a->CrossFade("Death", DEATH_FADE, 0);
    // A second knock-out must not stack a second hiding check.
    if (!IsCallPending(OP_DISABLE_RAGDOLL))
        CallRepeating(OP_DISABLE_RAGDOLL, HIDE_CHECK_INTERVAL, HIDE_CHECK_INTERVAL);
}

void CharacterMotor::LookForTarget()
{
    // A living target is kept even when a nearer enemy appears. A dead one is only dropped here;
    // the next call, a second later, looks for a replacement.
    if (GameObject* target = targetActor.Get()) {
        if (!IsLivingCharacter(*target))
            targetActor.Reset();
        return;
    }
    targetActor.Reset();
    const Actor* self = actor.Get();
    const int ownTeam = self ? self->actorID : 0;
    overlaps.clear();
    candidates.clear();
    Physics::OverlapSphere(Owner().Position(), SEARCH_RADIUS, overlaps, Physics::ALL_LAYERS, QueryTriggers::UseGlobal);
    for (Collider* c : overlaps) {
        Actor* other = c->Owner().GetComponent<Actor>();
        // Passing over the own team also rules out the character itself. Without an Actor of its
        // own nothing qualifies, so the fallback team 0 never selects a target.
        if (!other || !self || other->actorID == ownTeam || !IsLivingCharacter(other->Owner()))
            continue;
        candidates.push_back(other);
    }
    if (Actor* closest = GetClosestActor(candidates))
        targetActor = &closest->Owner();
}

Actor* CharacterMotor::GetClosestActor(const std::vector<Actor*>& actors) const
{
    if (actors.empty())
        return nullptr;
    Actor* best = actors.front();
    float bestDistance = std::numeric_limits<float>::infinity();
    const Vector3 here = Owner().Position();
    for (Actor* a : actors) {
        const float d = Vector3::Distance(here, a->Owner().Position());
        if (d < bestDistance) {
            bestDistance = d;
            best = a;
        }
    }
    return best;
}
