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
    struct LitUniforms
    {
        int viewProj, camPos, sunDir, sunColor, moonDir, moonColor, ambient, fogColor, fogDensity, env, tex,
            unlit, pointPos, pointColor, pointRange, pointCount, shadowMatrix, shadowMap, shadowOn;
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
    LitUniforms lit{};
    int skyInvViewProj = -1, skyCamPos = -1, skyTop = -1, skyHorizon = -1, skyGround = -1, skyExposure = -1,
        skySunDir = -1, skyFog = -1;
    int particleViewProj = -1, particleTex = -1, particleFogColor = -1, particleFogDensity = -1, particleCamPos = -1;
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
