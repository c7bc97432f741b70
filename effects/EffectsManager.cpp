/*
 * Turns a bullet hit into a burst of the effect that matches the surface. A hit goes from the
 * material to an index, from the index to an element of bulletImpactEffects, and on to Play, which
 * has Ready swap an inactive template for a live copy before colour, rotation and position are set
 * and the burst restarts. Since one copy serves an element, a new hit on the same kind of surface
 * cuts its running burst short. Other code reaches the manager through a static handle, set on its
 * first frame and cleared on its destruction.
 */
#include "effects/EffectsManager.h"

#include "effects/GlobalPhysicsMaterials.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/ParticleSystem.h"

namespace
{
Handle<EffectsManager> current;

bool Usable(Vector3 v)
{
    return v.IsFinite();
}
}  // namespace

EffectsManager* EffectsManager::Instance()
{
    return current.Get();
}

void EffectsManager::OnFirstFrame()
{
    // With several managers, Instance returns the one whose first frame came last.
    current = this;
    if (!materials)
        Log::Warning("EffectsManager on '%s': no surface material list; every impact uses effect 0",
                     Owner().Name().c_str());
    else if (materials->phMatreials.size() != bulletImpactEffects.size())
        Log::Warning("EffectsManager on '%s': %zu surface materials but %zu impact effects", Owner().Name().c_str(),
                     materials->phMatreials.size(), bulletImpactEffects.size());
    if (bulletImpactEffects.empty())
        Log::Warning("EffectsManager on '%s': no impact effects", Owner().Name().c_str());
}

void EffectsManager::OnDestroyed()
{
    // A later manager may already hold the handle; clearing it unchecked would hide a live one.
    if (current.Holds(this))
        current.Reset();
}

int EffectsManager::EffectIndexFor(const PhysicsMaterial* surface) const
{
    const int index = materials ? materials->IndexOf(surface) : -1;
    // An index past the effects falls back like an unlisted surface: with 5 materials and 3
    // effects, index 4 gives 0. An empty effect list also gives 0, so a caller must rule that out
    // before indexing.
    return index >= 0 && index < static_cast<int>(bulletImpactEffects.size()) ? index : 0;
}

void EffectsManager::PlayImpact(const PhysicsMaterial* surface, Vector3 point, Vector3 normal, Color col)
{
    if (bulletImpactEffects.empty()) {
        Log::WarningOnce(this, "EffectsManager on '%s': an impact with no impact effects to play",
                         Owner().Name().c_str());
        return;
    }
    PlayEffectNormalParticle(bulletImpactEffects[static_cast<size_t>(EffectIndexFor(surface))], point, normal, col);
}

ParticleSystem* EffectsManager::Ready(Handle<ParticleSystem>& effect)
{
    ParticleSystem* system = effect.Get();
    if (!system) {
        Log::WarningOnce(this, "EffectsManager on '%s': an impact effect is missing or was destroyed",
                         Owner().Name().c_str());
        return nullptr;
    }
    GameObject& source = system->Owner();
    // An active object is played as it is, so the copy made on the first use serves the later
    // ones.
    if (source.ActiveInHierarchy())
        return system;
    // Still the template (or a copy someone switched off): one scene copy takes its place.
    GameObject* copy = GetWorld().Instantiate(source, source.Position(), source.Rotation(), nullptr);
    if (!copy) {
        Log::WarningOnce(this, "EffectsManager on '%s': impact effect '%s' could not be copied", Owner().Name().c_str(),
                         source.Name().c_str());
        return nullptr;
    }
    if (!copy->ActiveSelf())
        copy->SetActive(true);
    ParticleSystem* made = copy->GetComponent<ParticleSystem>();
    if (!made) {
        Log::WarningOnce(this, "EffectsManager on '%s': the copy of '%s' has no particle system",
                         Owner().Name().c_str(), source.Name().c_str());
        Destroy(*copy);
        return nullptr;
    }
    // A burst played on waking would show at the template's place, not the impact's.
    made->Stop();
    made->Clear();
    // Written through the reference into the caller's element. This comes last, so a failed copy
    // leaves the template there for another try.
    effect = made;
    return made;
}

// The steps every play form shares; the colour and the normal are left out by some forms.
void EffectsManager::Play(Handle<ParticleSystem>& effect, Vector3 point, const Vector3* normal, const Color* col)
{
    // Checked before Ready, so a bad hit neither makes a copy nor moves one.
    if (!Usable(point) || (normal && !Usable(*normal))) {
        Log::WarningOnce(this, "EffectsManager on '%s': impact at a point or normal that is not a number",
                         Owner().Name().c_str());
        return;
    }
    ParticleSystem* system = Ready(effect);
    if (!system)
        return;
    if (col)
        ParticleSystem::SetStartColorInChildren(system->Owner(), *col);
    // A squared length of 1e-10 is a length of 0.00001. A normal no longer than that gives no
    // usable direction, so the effect keeps its last rotation.
    if (normal && normal->SqrMagnitude() > 1e-10f)
        system->Owner().SetRotation(Quaternion::LookRotation(*normal));
    system->Owner().SetPosition(point);
    if (system->IsPlaying())
        system->Stop();
    system->Play();
}

void EffectsManager::PlayEffectNormalParticle(Handle<ParticleSystem>& effect, Vector3 point, Vector3 normal, Color col)
{
    Play(effect, point, &normal, &col);
}

void EffectsManager::PlayEffectNormalParticle(Handle<ParticleSystem>& effect, Vector3 point, Vector3 normal)
{
    Play(effect, point, &normal, nullptr);
}

void EffectsManager::PlayEffectNormal(Handle<ParticleSystem>& effect, Vector3 point, Vector3 normal)
{
    Play(effect, point, &normal, nullptr);
}

void EffectsManager::PlayEffect(Handle<ParticleSystem>& effect, Vector3 point)
{
    Play(effect, point, nullptr, nullptr);
}

void EffectsManager::StopEffect(Handle<ParticleSystem>& effect)
{
    if (ParticleSystem* system = effect.Get(); system && system->IsPlaying())
        system->Stop();
}
