/*
 * Builds the table that ties the render components to the names used for them in scene data, state
 * dumps and calls by name. Each chain names a type, then its fields, and may add live state and
 * methods. The strings are the keys and stand apart from the C++ names: a member can be renamed in
 * code without touching saved scenes, whereas changing a string cuts off the data that uses it.
 * Base types are registered ahead of the types that build on them.
 */
#include "engine/render/RenderTypes.h"

#include "engine/core/Serialization.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/HumanoidFigure.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/TrailRenderer.h"

void RegisterRenderTypes()
{
    // Derived types find their base's fields ("material") through Base<>().
    RegisterComponent<Renderer>("Renderer")
        .Field("material", &Renderer::material)
        .DumpState([](const Renderer& r, Json& out) {
            // OwnMaterial only looks, while GetMaterial would make a private copy on the spot, and
            // a dump must not alter what it reports. Null means the renderer still draws with the
            // shared material or the default.
            const Material* own = r.OwnMaterial();
            out["materialInstance"] = own ? own->ToJson() : Json(nullptr);
        });
    // The mesh field holds just a name; MeshData turns it into a mesh on first use.
    RegisterComponent<MeshRenderer>("MeshRenderer")
        .Base<Renderer>()
        .Field("mesh", &MeshRenderer::mesh)
        .Field("meshOffset", &MeshRenderer::meshOffset)
        .Field("meshScale", &MeshRenderer::meshScale);
    // Adds no fields of its own: it takes the mesh fields from MeshRenderer and, through that, the
    // material from Renderer.
    RegisterComponent<SkinnedMeshRenderer>("SkinnedMeshRenderer").Base<MeshRenderer>();
    RegisterComponent<TrailRenderer>("TrailRenderer")
        .Base<Renderer>()
        .Field("time", &TrailRenderer::time)
        .Field("startWidth", &TrailRenderer::startWidth)
        .Field("endWidth", &TrailRenderer::endWidth)
        .Field("startColor", &TrailRenderer::startColor)
        .Field("endColor", &TrailRenderer::endColor)
        .Field("minVertexDistance", &TrailRenderer::minVertexDistance)
        .Field("emitting", &TrailRenderer::emitting)
        .Field("maxPoints", &TrailRenderer::maxPoints)
        .Method("Clear", &TrailRenderer::Clear);
    RegisterComponent<Camera>("Camera")
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("depth", &Camera::depth);
    // SetIntensity writes the same member as the intensity field, with no clamping on either path.
    RegisterComponent<Light>("Light")
        .Field("lightType", &Light::type)  // "type" names the component in scene data
        .Field("color", &Light::color)
        .Field("intensity", &Light::intensity)
        .Field("range", &Light::range)
        .Method("SetIntensity", [](Light& l, float value) { l.intensity = value; });
    // Loading fills the component's own copies, not the world's settings. Apply carries them over,
    // so a field changed while the component is already enabled takes effect only after another
    // Apply.
    RegisterComponent<RenderEnvironment>("RenderEnvironment")
        .Field("fog", &RenderEnvironment::fog)
        .Field("fogColor", &RenderEnvironment::fogColor)
        .Field("fogDensity", &RenderEnvironment::fogDensity)
        .Field("ambientLight", &RenderEnvironment::ambientLight)
        .Field("skybox", &RenderEnvironment::skybox)
        .Field("shadows", &RenderEnvironment::shadows)
        .Field("shadowDistance", &RenderEnvironment::shadowDistance)
        .Method("Apply", &RenderEnvironment::Apply);
    // The captured colour has no entry because it is derived: RenderProbe works it out from the
    // sky, the ambient light and the intensity.
    RegisterComponent<ReflectionProbe>("ReflectionProbe")
        .Field("intensity", &ReflectionProbe::intensity)
        .Field("renderCount", &ReflectionProbe::renderCount)
        .Method("RenderProbe", &ReflectionProbe::RenderProbe);
    // This chain names no base, so material has to be listed here, unlike for the mesh and trail
    // renderers.
    RegisterComponent<ParticleSystem>("ParticleSystem")
        .Field("startColor", &ParticleSystem::startColor)
        .Field("startLifetime", &ParticleSystem::startLifetime)
        .Field("startSpeed", &ParticleSystem::startSpeed)
        .Field("startSize", &ParticleSystem::startSize)
        .Field("endSizeScale", &ParticleSystem::endSizeScale)
        .Field("emissionRate", &ParticleSystem::emissionRate)
        .Field("burst", &ParticleSystem::burst)
        .Field("duration", &ParticleSystem::duration)
        .Field("looping", &ParticleSystem::looping)
        .Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Field("coneAngle", &ParticleSystem::coneAngle)
        .Field("shapeRadius", &ParticleSystem::shapeRadius)
        .Field("gravityModifier", &ParticleSystem::gravityModifier)
        .Field("fadeOut", &ParticleSystem::fadeOut)
        .Field("maxParticles", &ParticleSystem::maxParticles)
        .Field("material", &ParticleSystem::material)
        .DumpState([](const ParticleSystem& p, Json& out) {
            // These two are run-time results, so they are written to the dump and are not fields
            // for scene data to set.
            out["playing"] = p.IsPlaying();
            out["particleCount"] = p.ParticleCount();
        })
        .Method("Play", [](ParticleSystem& p) { p.Play(); })
        .Method("Stop", [](ParticleSystem& p) { p.Stop(); })
        .Method("Clear", [](ParticleSystem& p) { p.Clear(); });
    RegisterComponent<HumanoidFigure>("HumanoidFigure")
        .Field("skinColor", &HumanoidFigure::skinColor)
        .Field("shirtColor", &HumanoidFigure::shirtColor)
        .Field("pantsColor", &HumanoidFigure::pantsColor)
        .Field("height", &HumanoidFigure::height);
    RegisterComponent<CircleWalker>("CircleWalker")
        .Field("center", &CircleWalker::center)
        .Field("radius", &CircleWalker::radius)
        .Field("speed", &CircleWalker::speed)
        .Field("angle", &CircleWalker::angle);
}
