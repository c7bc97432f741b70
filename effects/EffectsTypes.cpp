#include "effects/EffectsTypes.h"

#include "effects/EffectsManager.h"
#include "effects/GlobalPhysicsMaterials.h"
#include "effects/Shaker.h"
#include "engine/core/Serialization.h"
#include "engine/physics/PhysicsMaterial.h"
#include "engine/render/ParticleSystem.h"

void RegisterEffectsTypes()
{
    RegisterRecord<GlobalPhysicsMaterials>("GlobalPhysicsMaterials")
        .Field("phMatreials", &GlobalPhysicsMaterials::phMatreials);
    RegisterComponent<EffectsManager>("EffectsManager")
        .Field("materials", &EffectsManager::materials)
        .Field("bulletImpactEffects", &EffectsManager::bulletImpactEffects);
    RegisterComponent<Shaker>("Shaker")
        .Field("camTransform", &Shaker::camTransform)
        .Field("shakeDuration", &Shaker::shakeDuration)
        .Field("shakeSpeed", &Shaker::shakeSpeed)
        .Field("shakeAmount", &Shaker::shakeAmount)
        .Field("time", &Shaker::time)
        .Field("startShake", &Shaker::startShake)
        .Field("targetShakeAmount", &Shaker::targetShakeAmount)
        .Field("shakeVelocity", &Shaker::shakeVelocity)
        .Field("basePosition", &Shaker::basePosition)
        .Method("StartShake", [](Shaker& s) { s.StartShake(); });
}
