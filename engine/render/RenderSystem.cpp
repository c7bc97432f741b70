/*
 * Draws each world through one shared device and resets the lighting when a non-persistent scene
 * unloads.
 */
#include "engine/render/RenderSystem.h"

#include "engine/render/Light.h"

namespace
{
RenderDevice* device = nullptr;
}  // namespace

void RenderSystem::SetDevice(RenderDevice* d)
{
    device = d;
}
RenderDevice* RenderSystem::Device()
{
    return device;
}

Light* RenderSystem::Sun() const
{
    Light* best = nullptr;
    // The comparison is strict, so of equally bright lights the first in the list wins.
    for (Light* l : lights)
        if (l->type == LightType::Directional && (!best || l->intensity > best->intensity))
            best = l;
    return best;
}

void RenderSystem::LateFrame(float)
{
    if (device) {
        // Cleared first, so no figure carries over from the previous frame.
        stats = {};
        device->Render(*this, stats);
    }
}

void RenderSystem::SceneUnloading(Scene& scene)
{
    if (!scene.IsPersistent())
        settings = RenderSettings{};
}
