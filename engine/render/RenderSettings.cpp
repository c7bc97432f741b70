/*
 * Copies a scene's lighting values into the render settings and blends sky and ambient light into
 * one probe colour, working through the component's own world rather than the current one.
 */
#include "engine/render/RenderSettings.h"

#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"

Material& RenderSettings::Sky() const
{
    return skybox ? *skybox : *Materials::DefaultSky();
}

float RenderSettings::SkyExposure() const
{
    return Sky().GetFloat(PROP_EXPOSURE);
}

RenderSettings& RenderSettings::Current()
{
    return RenderSystem::Current().settings;
}

void RenderEnvironment::Apply()
{
    RenderSettings& s = RenderSystem::Of(GetWorld()).settings;
    s.fog = fog;
    s.fogColor = fogColor;
    s.fogDensity = fogDensity < 0.0f ? 0.0f : fogDensity;
    s.ambientLight = ambientLight;
    s.skybox = skybox;
    s.shadows = shadows;
    // A NaN fails the comparison and so also becomes 1 metre.
    s.shadowDistance = shadowDistance > 1.0f ? shadowDistance : 1.0f;
}

int ReflectionProbe::RenderProbe()
{
    // The snapshot stands for the surroundings: the sky's horizon and the ambient light.
    const RenderSettings& s = RenderSystem::Of(GetWorld()).settings;
    const Material& sky = s.Sky();
    const float exposure = sky.GetFloat(PROP_EXPOSURE);
    const Color horizon = sky.GetColor(PROP_HORIZON_COLOR) * exposure;
    capturedColor = Color::Lerp(horizon, s.ambientLight, 0.5f).WithAlpha(1.0f) * intensity;
    // The multiply by intensity comes after WithAlpha, so alpha is set again to end at 1 whatever
    // the intensity.
    capturedColor.a = 1.0f;
    return ++renderCount;
}

void ReflectionProbe::OnEnabled()
{
    membership.Join(this);
    // Skipped once the count is above zero, so re-enabling keeps the last captured colour.
    if (renderCount == 0)
        RenderProbe();
}

void ReflectionProbe::OnDisabled()
{
    membership.Leave(this);
}
