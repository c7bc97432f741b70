#include "ai/CharacterAI.h"

#include "ai/AIShooting.h"
#include "characters/Actor.h"
#include "characters/CharacterHealth.h"
#include "characters/CharacterMotor.h"
#include "characters/Hit.h"
#include "characters/InputHandler.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"

void CharacterAI::OnFirstFrame()
{
    input = GetComponent<InputHandler>();
    states = GetComponent<CharacterMotor>();
    shooting = GetComponent<AIShooting>();
    health = GetComponent<CharacterHealth>();
    path.ClearCorners();
    // Sized once for the longest path the mesh hands back, so plans reuse the buffers.
    path.corners.reserve(MAX_CORNERS);
    paths.reserve(MAX_CORNERS);
    started = true;
    if (!states)
        Log::Warning("CharacterAI on '%s': no CharacterMotor on its object; it stands still", Owner().Name().c_str());
}

void CharacterAI::Update(float dt)
{
    if (!started)
        return;
    CharacterMotor* motor = states.Get();
    if (!motor)
        return;
    // The body stays in the scene after a knock-out until it is hidden; it must not go on
    // walking and shooting meanwhile.
    const CharacterHealth* own = health.Get();
    if (!motor->targetActor.Get() || !motor->states.isActive || (own && own->IsDead())) {
        motor->inp.moveDirection = Vector3::Zero();
        return;
    }
    HandPathMovement();
    if (InputHandler* bridge = input.Get())
        bridge->launcherInput = false;
    if (AIShooting* gun = shooting.Get())
        gun->Tick(dt);
}

void CharacterAI::Plan()
{
    const CharacterMotor* motor = states.Get();
    const GameObject* target = motor ? motor->targetActor.Get() : nullptr;
    if (!target)
        return;
    GetNewCorners(target->Position(), paths);
    curentPathIndex = 0;
    if (paths.empty() && !NavMesh::Get().LastBake().baked)
        Log::WarningOnce(this, "CharacterAI on '%s': there is no navigation mesh in the scene; it walks nowhere",
                         Owner().Name().c_str());
}

void CharacterAI::HandPathMovement()
{
    CharacterMotor* motor = states.Get();
    if (!motor)
        return;
    if (paths.empty()) {
        Plan();
        if (paths.empty())
            return;
    }
    // A plan always leaves the index at 0; guard anyway against a scene that set it.
    if (curentPathIndex < 0 || curentPathIndex >= static_cast<int>(paths.size()))
        curentPathIndex = 0;
    const float dt = GetWorld().Time().deltaTime;
    const Vector3 offset = paths[static_cast<size_t>(curentPathIndex)] - Owner().Position();
    const float d = offset.Magnitude();
    if (d < CORNER_REACHED) {
        stayTimer += dt;
        if (curentPathIndex == static_cast<int>(paths.size()) - 1 || stayTimer > moveStayTime) {
            Plan();
            return;
        }
        ++curentPathIndex;
    } else {
        moveTimer += dt;
        if (moveTimer > MAX_TRAVEL_TIME) {
            Plan();
            return;
        }
    }
    motor->inp.moveDirection = d > 1e-6f ? offset / d : Vector3::Zero();
}

void CharacterAI::GetNewCorners(Vector3 target, std::vector<Vector3>& out)
{
    stayTimer = 0.0f;
    moveTimer = 0.0f;
    moveStayTime = Random::Range(0.0f, MAX_STAY_TIME);
    const float r = static_cast<float>(Random::Range(MIN_RADIUS, MAX_RADIUS));
    const Vector3 sample = target + Random::InsideUnitSphere() * r;
    NavMeshHit hit;
    NavMesh::SamplePosition(sample, hit, r, WALKABLE_AREA_MASK);
    // Nothing found leaves the hit at infinity, and the path query then finds no corners.
    const Vector3 destination{hit.position.x, target.y, hit.position.z};
    NavMesh::CalculatePath(Owner().Position(), destination, NavMesh::ALL_AREAS, path);
    out.assign(path.corners.begin(), path.corners.end());
}

void CharacterAI::Wake(GameObject& by)
{
    CharacterMotor* motor = states ? states.Get() : GetComponent<CharacterMotor>();
    if (!motor) {
        Log::WarningOnce(this, "CharacterAI on '%s': no CharacterMotor on its object; it cannot wake",
                         Owner().Name().c_str());
        return;
    }
    motor->states.isActive = true;
    motor->targetActor = &by;
}

void CharacterAI::OnHit(const Hit& hit)
{
    // A hit with no shooter behind it (a fall, a blast) still wakes the character; it keeps
    // whatever target its motor has.
    if (Actor* attacker = hit.attacker.Get()) {
        Wake(attacker->Owner());
        return;
    }
    if (CharacterMotor* motor = states ? states.Get() : GetComponent<CharacterMotor>())
        motor->states.isActive = true;
}

void CharacterAI::OnKnockOut(const Hit&)
{
    const CharacterMotor* motor = states ? states.Get() : GetComponent<CharacterMotor>();
    const Actor* own = motor ? motor->actor.Get() : nullptr;
    if (!own)
        own = GetComponent<Actor>();
    const int team = own ? own->actorID : 0;
    if (OnEnemyDestroyed.Count() > 0 && team != 1)
        OnEnemyDestroyed.Raise();
    Owner().SetParent(nullptr, true);
}

void CharacterAI::WakeBy(Collider& other)
{
    GameObject& o = other.Owner();
    if (!o.CompareTag("Player"))
        return;
    const Actor* theirs = o.GetComponent<Actor>();
    if (!theirs)
        return;  // a tagged collider with no team is no one to hunt
    const Actor* own = GetComponent<Actor>();
    if (own && theirs->actorID == own->actorID)
        return;
    Wake(o);
}

void CharacterAI::OnTriggerEnter(Collider& other)
{
    WakeBy(other);
}
