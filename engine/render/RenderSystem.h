#pragma once
// The world's rendering service: knows every enabled camera, light, renderer, particle
// system and probe, holds the render settings, and in LateFrame hands the frame to the
// backend when one is attached (a window); headless, nothing is drawn and the same
// state stays readable.

#include <vector>

#include "engine/core/World.h"
#include "engine/render/RenderMembership.h"
#include "engine/render/RenderSettings.h"

class Camera;
class Light;
class MeshRenderer;
class ParticleSystem;
class ReflectionProbe;
class TrailRenderer;
class RenderSystem;

// The stages of a drawn frame, in the order they run.
enum class RenderPass
{
    ShadowMap,
    Opaque,
    Sky,
    Billboards,  // transparent meshes, particles and trails
    Ui,
    Count
};

// Figures of the last drawn frame.
struct RenderStats
{
    int drawCalls = 0;
    int instances = 0;  // renderers drawn
    int culled = 0;     // renderers outside the view
    int particles = 0;
    int triangles = 0;
    int shadowCasters = 0;         // drawn into the shadow map this frame
    bool shadowMapReused = false;  // the still casters came from the cached map
    float renderScale = 1.0f;      // of the 3D scene, against the window
    // Milliseconds per pass, waiting for the GPU after each; only while pass timing is on.
    float passMs[static_cast<int>(RenderPass::Count)] = {};
};

// A drawing backend (the OpenGL one lives with the window).
class RenderDevice
{
public:
    virtual ~RenderDevice() = default;
    virtual void Render(RenderSystem& scene, RenderStats& stats) = 0;
    // Pass timing waits for the GPU between passes, so it is for measuring only.
    virtual void SetPassTiming(bool on) { (void)on; }
};

class RenderSystem : public WorldSystem
{
public:
    static RenderSystem& Of(World& world) { return world.System<RenderSystem>(); }
    static RenderSystem& Current() { return Of(World::Current()); }
    // The backend every world draws through; nullptr: headless.
    static void SetDevice(RenderDevice* device);
    static RenderDevice* Device();

    RenderSettings settings;
    const RenderStats& Stats() const { return stats; }

    const std::vector<Camera*>& Cameras() const { return cameras; }
    const std::vector<Light*>& Lights() const { return lights; }
    const std::vector<MeshRenderer*>& MeshRenderers() const { return meshRenderers; }
    const std::vector<TrailRenderer*>& Trails() const { return trails; }
    const std::vector<ParticleSystem*>& ParticleSystems() const { return particleSystems; }
    const std::vector<ReflectionProbe*>& Probes() const { return probes; }
    // The brightest enabled directional light, or nullptr.
    Light* Sun() const;

    void Add(Camera* c) { AddTo(cameras, c); }
    void Remove(Camera* c) { RemoveFrom(cameras, c); }
    void Add(Light* l) { AddTo(lights, l); }
    void Remove(Light* l) { RemoveFrom(lights, l); }
    void Add(MeshRenderer* r) { AddTo(meshRenderers, r); }
    void Remove(MeshRenderer* r) { RemoveFrom(meshRenderers, r); }
    void Add(TrailRenderer* t) { AddTo(trails, t); }
    void Remove(TrailRenderer* t) { RemoveFrom(trails, t); }
    void Add(ParticleSystem* p) { AddTo(particleSystems, p); }
    void Remove(ParticleSystem* p) { RemoveFrom(particleSystems, p); }
    void Add(ReflectionProbe* p) { AddTo(probes, p); }
    void Remove(ReflectionProbe* p) { RemoveFrom(probes, p); }

    void LateFrame(float dt) override;
    // Lighting belongs to its scene: the next one starts from the defaults (and its own
    // RenderEnvironment).
    void SceneUnloading(Scene& scene) override;

private:
    template <class T>
    static void AddTo(std::vector<T*>& list, T* item)
    {
        for (T* existing : list)
            if (existing == item)
                return;
        list.push_back(item);
    }
    template <class T>
    static void RemoveFrom(std::vector<T*>& list, T* item)
    {
        // Keeps the order: draws and lookups stay in the order things came alive.
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == item) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
    }

    std::vector<Camera*> cameras;
    std::vector<Light*> lights;
    std::vector<MeshRenderer*> meshRenderers;
    std::vector<TrailRenderer*> trails;
    std::vector<ParticleSystem*> particleSystems;
    std::vector<ReflectionProbe*> probes;
    RenderStats stats;
};

template <class T>
void RenderMembership::Join(T* self)
{
    system = &RenderSystem::Of(self->GetWorld());
    system->Add(self);
}

template <class T>
void RenderMembership::Leave(T* self)
{
    if (system)
        system->Remove(self);
    system = nullptr;
}
