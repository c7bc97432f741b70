#pragma once
// The OpenGL 3.3 core backend: draws a world's cameras, lights, renderers, particles
// and trails with the context current, then the overlay layers. Same-mesh renderers
// are drawn instanced, whatever their material colours; only the mesh and texture split
// batches. Made by the window once its context exists.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/Geometry.h"
#include "engine/render/RenderSystem.h"

class Mesh;
class Texture;
class Camera;

class GlDevice : public RenderDevice
{
public:
    GlDevice();
    ~GlDevice() override;
    GlDevice(const GlDevice&) = delete;
    GlDevice& operator=(const GlDevice&) = delete;

    // Compiles the shaders; false with the reason when the driver refuses them.
    bool Init(std::string& error);
    void Render(RenderSystem& scene, RenderStats& stats) override;

private:
    struct MeshBuffers
    {
        uint32_t vao = 0;
        uint32_t vbo = 0;
        int vertexCount = 0;
    };
    struct DrawItem
    {
        uint64_t key;
        const class MeshRenderer* renderer;
    };
    // Uniform locations, looked up by name once the programs link; -1 where a shader lacks one.
    struct LitUniforms
    {
        int viewProj = -1;
        int camPos = -1;
        int sunDir = -1;
        int sunColor = -1;
        int moonDir = -1;
        int moonColor = -1;
        int ambient = -1;
        int fogColor = -1;
        int fogDensity = -1;
        int env = -1;
        int tex = -1;
        int unlit = -1;
        int pointPos = -1;
        int pointColor = -1;
        int pointCount = -1;
        int shadowMatrix = -1;
        int shadowMap = -1;
        int shadowOn = -1;
    };
    struct SkyUniforms
    {
        int invViewProj = -1;
        int camPos = -1;
        int top = -1;
        int horizon = -1;
        int ground = -1;
        int exposure = -1;
        int sunDir = -1;
        int fog = -1;
    };
    struct ParticleUniforms
    {
        int viewProj = -1;
        int tex = -1;
        int fogColor = -1;
        int fogDensity = -1;
        int camPos = -1;
    };

    const MeshBuffers& Buffers(const Mesh& mesh);
    uint32_t TextureId(Texture* texture);
    void SetupLit(RenderSystem& scene, const Camera& cam, const Matrix4& viewProj);
    void DrawSky(RenderSystem& scene, const Camera& cam, const Matrix4& viewProj, RenderStats& stats);
    bool PrepareShadow(RenderSystem& scene, const Camera& cam);
    bool CastsIntoShadowMap(const Bounds& world) const;
    bool CollectMeshes(RenderSystem& scene, const Camera& cam, bool shadowed, RenderStats& stats);
    void BindInstances(size_t start, uint32_t vao);
    void DrawShadowMap(RenderStats& stats);
    void DrawMeshes(RenderStats& stats);
    void DrawBillboards(RenderSystem& scene, const Camera& cam, const Matrix4& viewProj, RenderStats& stats);
    void FlushBillboards(uint32_t texture, RenderStats& stats);

    uint32_t litProgram = 0, skyProgram = 0, particleProgram = 0, depthProgram = 0;
    int depthViewProj = -1;
    uint32_t shadowFbo = 0, shadowTexture = 0;
    Matrix4 lightView, lightViewProj, shadowMatrix;  // of the frame being drawn
    float shadowRadius = 0.0f, shadowDepth = 0.0f;
    LitUniforms lit;
    SkyUniforms skyUniforms;
    ParticleUniforms particleUniforms;
    uint32_t instanceVbo = 0;
    uint32_t emptyVao = 0;
    uint32_t dynamicVao = 0, dynamicVbo = 0;
    std::vector<MeshBuffers> meshBuffers;  // by mesh id
    std::vector<DrawItem> items;
    std::vector<float> instanceData;
    std::vector<float> billboardData;
    size_t instanceCapacity = 0;
    size_t billboardCapacity = 0;
};
