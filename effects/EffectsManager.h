#pragma once
// Plays the impact effect of the surface a bullet hit. Each element of
// `bulletImpactEffects` starts as a template in the scene and is replaced by one scene
// copy on its first use; later impacts move and restart that copy.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

class ParticleSystem;
struct GlobalPhysicsMaterials;
struct PhysicsMaterial;

class EffectsManager : public Component
{
public:
    GlobalPhysicsMaterials* materials = nullptr;  // resource record, shared
    std::vector<Handle<ParticleSystem>> bulletImpactEffects;

    // The scene's manager, set on its first frame; nullptr when the scene has none.
    static EffectsManager* Instance();

    // Element of bulletImpactEffects for a surface: its place in `materials`, else 0, the
    // default effect (also for a hit without a material).
    int EffectIndexFor(const PhysicsMaterial* surface) const;
    // A bullet's impact: the colour form on the surface's effect (the default one for an
    // unlisted surface); nothing, logged once, when the manager has no effects.
    void PlayImpact(const PhysicsMaterial* surface, Vector3 point, Vector3 normal, Color col);

    // `effect` is an element of bulletImpactEffects, replaced in place by its scene copy.
    void PlayEffectNormalParticle(Handle<ParticleSystem>& effect, Vector3 point, Vector3 normal, Color col);
    void PlayEffectNormalParticle(Handle<ParticleSystem>& effect, Vector3 point, Vector3 normal);
    void PlayEffectNormal(Handle<ParticleSystem>& effect, Vector3 point, Vector3 normal);
    void PlayEffect(Handle<ParticleSystem>& effect, Vector3 point);
    void StopEffect(Handle<ParticleSystem>& effect);

protected:
    void OnFirstFrame() override;
    void OnDestroyed() override;

private:
    // The live scene copy behind `effect`, made on its first use; nullptr when unusable.
    ParticleSystem* Ready(Handle<ParticleSystem>& effect);
    void Play(Handle<ParticleSystem>& effect, Vector3 point, const Vector3* normal, const Color* col);
};
