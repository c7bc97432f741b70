/*
 * Describes the effect components and the surface list to the type registry, tying text names to
 * members and methods. Each type gets one chained registration, which adds its fields and then the
 * methods that can be called by name. The names repeat the members' own spelling, odd ones such as
 * phMatreials included. Data refers to members by these names, so changing a string here cuts
 * existing data off from its member.
 */
#include "effects/EffectsTypes.h"

#include "effects/DayNightCycle.h"
#include "effects/DecalProperties.h"
#include "effects/EffectsManager.h"
#include "effects/GlobalPhysicsMaterials.h"
#include "effects/PaintPick.h"
#include "effects/Painter.h"
#include "effects/Shaker.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Serialization.h"
#include "engine/physics/PhysicsMaterial.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Texture.h"
#include "engine/ui/Text.h"

void RegisterEffectsTypes()
{
    // resourceName is not a field here: the FieldTraits of the list pointer set it on reading and
    // write it out under "resource".
    RegisterRecord<GlobalPhysicsMaterials>("GlobalPhysicsMaterials")
        .Field("phMatreials", &GlobalPhysicsMaterials::phMatreials);
    RegisterComponent<EffectsManager>("EffectsManager")
        .Field("materials", &EffectsManager::materials)
        .Field("bulletImpactEffects", &EffectsManager::bulletImpactEffects);
    // StartShake has two overloads, so a bare member pointer would be ambiguous; the lambda picks
    // the one without arguments, which uses the stored shakeDuration and shakeAmount.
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
    // Loaded values of pars and mat do not last: the first frame looks pars up again and replaces
    // mat when it finds a mesh renderer.
    RegisterComponent<PaintPick>("PaintPick")
        .Base<ItemPickup>()
        .Field("clip", &PaintPick::clip)
        .Field("paintIndex", &PaintPick::paintIndex)
        .Field("pars", &PaintPick::pars)
        .Field("mat", &PaintPick::mat)
        .Field("pickable", &PaintPick::pickable)
        .Method("Enable", &PaintPick::Enable)
        .Method("Disable", &PaintPick::Disable);
    RegisterComponent<DecalProperties>("DecalProperties").Field("size", &DecalProperties::size);
    // Painter overwrites Decal, DecalSize and current in every Update, so of these fields only
    // Decal2 and colors keep what was loaded.
    RegisterComponent<Painter>("Painter")
        .Field("Decal", &Painter::Decal)
        .Field("Decal2", &Painter::Decal2)
        .Field("DecalSize", &Painter::DecalSize)
        .Field("colors", &Painter::colors)
        .Field("current", &Painter::current);
    // currTime is read as text such as "12:30:00" or as a number of seconds, while time is a plain
    // float.
    RegisterComponent<DayNightCycle>("DayNightCycle")
        .Field("time", &DayNightCycle::time)
        .Field("updateTimer", &DayNightCycle::updateTimer)
        .Field("currTime", &DayNightCycle::currTime)
        .Field("sunTransform", &DayNightCycle::sunTransform)
        .Field("sunLight", &DayNightCycle::sunLight)
        .Field("nightLight", &DayNightCycle::nightLight)
        .Field("extaNightLights", &DayNightCycle::extaNightLights)
        .Field("timeText", &DayNightCycle::timeText)
        .Field("days", &DayNightCycle::days)
        .Field("intensity", &DayNightCycle::intensity)
        .Field("fogDay", &DayNightCycle::fogDay)
        .Field("fogNight", &DayNightCycle::fogNight)
        .Field("sunColor", &DayNightCycle::sunColor)
        .Field("moonColor", &DayNightCycle::moonColor)
        .Field("aimbentColor", &DayNightCycle::aimbentColor)
        .Field("speed", &DayNightCycle::speed)
        .Field("skyMat", &DayNightCycle::skyMat)
        .Field("refProbe", &DayNightCycle::refProbe)
        .Field("day", &DayNightCycle::day)
        .Method("ChangeTime", &DayNightCycle::ChangeTime)
        .Method("ChangeToNight", &DayNightCycle::ChangeToNight)
        .Method("ChangeToDay", &DayNightCycle::ChangeToDay);
}
