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

class EffectsManager : public Component
{
public:
    GlobalPhysicsMaterials* materials = nullptr;  // resource record, shared
    std::vector<Handle<ParticleSystem>> bulletImpactEffects;

    // The scene's manager, set on its first frame; nullptr when the scene has none.
    static EffectsManager* Instance();

    // `effect` is an element of bulletImpactEffects, replaced in place by its scene copy.
    void PlayEffectNormalParticle(Handle<ParticleSystem>& effect, Vector3 point, Vector3 normal, Color col);
    void PlayEffectNormalParticle(Handle<ParticleSystem>& effect, Vector3 point, Vector3 normal);
    void PlayEffectNormal(Handle<ParticleSystem>& effect, Vector3 point, Vector3 normal);
    void PlayEffect(Handle<ParticleSystem>& effect, Vector3 point);
    void StopEffect(Handle<ParticleSystem>& effect);

protected:
    void OnFirstFrame() override;
    void OnDestroyed() override;
};
