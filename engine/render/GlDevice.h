#pragma once
// The OpenGL 3.3 core backend: draws a world's cameras, lights, renderers, particles
// and trails with the context current, then the overlay layers. Same-mesh renderers
// are drawn instanced, whatever their material colours; only the mesh and texture split
// batches. Made by the window once its context exists.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/Geometry.h"
#include "engine/render/RenderScale.h"
#include "engine/render/RenderSystem.h"

class Mesh;
class MeshRenderer;
class PaintSurface;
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
    void SetPassTiming(bool on) override { passTiming = on; }
    void SetRenderScale(const RenderScaleSetting& setting) { scaleController.Set(setting); }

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
        Matrix4 model;
        float order = 0.0f;  // within a batch: near first when opaque, far first when transparent
    };
    // A depth texture the sun's view is drawn into.
    struct ShadowTarget
    {
        uint32_t fbo = 0;
        uint32_t texture = 0;
    };
    // An offscreen colour texture and depth target for the scene below full size.
    struct SceneTarget
    {
        uint32_t fbo = 0, color = 0, depth = 0;  // colour: a texture; depth: a renderbuffer
        int width = 0, height = 0;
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
        int fogExponent = -1;
        int env = -1;
        int tex = -1;
        int pointPos = -1;
        int pointColor = -1;
        int pointCount = -1;
        int shadowMatrix = -1;
        int shadowMap = -1;
        int paintMin = -1;
        int paintInvSize = -1;
        int paintCells = -1;
        int paintHalfTexel = -1;
        int paint = -1;
    };
    // The lit programs' values for the frame being drawn.
    struct LitFrame
    {
        Matrix4 viewProj, shadowMatrix;
        Vector3 camPos, sunDir, moonDir;
        Color sunColor, moonColor, ambient, fogColor, env;
        float fogDensity = 0.0f;
        float pointPos[16] = {};
        float pointColor[12] = {};
        int points = 0;
        bool shadows = false;
    };
    enum LitVariant
    {
        LIT_SHADOWS = 1,
        LIT_POINTS = 2,
        LIT_TEXTURED = 4,
        LIT_UNLIT = 8,
        LIT_PAINTED = 16,  // blends the renderer's paint layer over its colour
        LIT_VARIANTS = 32
    };
    static constexpr int PAINTED_KEY_BIT = 61;
    struct SkyUniforms
    {
        int viewProj = -1;
        int camPos = -1;
        int top = -1;
        int horizon = -1;
        int ground = -1;
        int exposure = -1;
        int sunDir = -1;
        int fog = -1;
        int halfWidth = -1;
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
    bool BuildLit(int variant, std::string& error);
    bool FinishInit(std::string& error);  // the sky, particle, depth and upscale programs and buffers
    // False when the painted program cannot be had (the batch then draws unpainted).
    bool UseLit(bool textured, bool unlit, bool painted = false);
    const PaintSurface* DrawnPaint(const MeshRenderer& r);
    uint32_t PaintTextureId(PaintSurface& s);
    void DrawPainted(size_t index, const MeshBuffers& b);
    void DrawSky(RenderSystem& scene, const Camera& cam, const Matrix4& viewProj, RenderStats& stats);
    bool PrepareShadow(RenderSystem& scene, const Camera& cam, float renderScale);
    bool MakeShadowTargets(int size);
    bool CastsIntoShadowMap(const Bounds& world) const;
    void CollectMeshes(RenderSystem& scene, const Camera& cam, bool shadowed, RenderStats& stats);
    void UploadInstances();
    void BindInstances(size_t start, uint32_t vao);
    void DrawCasters(size_t from, size_t to, RenderStats& stats);
    uint32_t DrawShadowMap(RenderStats& stats);
    void DrawMeshes(bool transparent, RenderStats& stats);
    bool BindSceneTarget(int width, int height);
    void EndPass(RenderPass pass, RenderStats& stats);
    void DrawBillboards(RenderSystem& scene, const Camera& cam, const Matrix4& viewProj, RenderStats& stats);
    void FlushBillboards(uint32_t texture, RenderStats& stats);

    uint32_t litPrograms[LIT_VARIANTS] = {};
    LitUniforms litUniforms[LIT_VARIANTS];
    LitFrame litFrame;
    uint32_t litReady = 0;   // variants given this frame's values
    int litVariant = 0;      // the program in use
    bool paintWorks = true;  // false once the driver refused the painted program
    uint32_t skyProgram = 0, sunProgram = 0, particleProgram = 0, depthProgram = 0, upscaleProgram = 0;
    int depthViewProj = -1;
    // Still casters go into the cached map, drawn again only when they change; moving
    // ones are drawn each frame over a copy of it.
    ShadowTarget stillShadow, liveShadow;
    int shadowSize = 0;       // texels along each side of both maps
    bool shadowsWork = true;  // false once the driver refused a depth target
    bool stillShadowValid = false;
    uint64_t stillSignature = 0;  // which still casters the cached map holds
    Matrix4 stillLightViewProj;
    Matrix4 lightView, lightViewProj, shadowMatrix;  // of the frame being drawn
    float shadowRadius = 0.0f, shadowDepth = 0.0f;
    SceneTarget sceneTarget;
    RenderScaleController scaleController;
    std::chrono::steady_clock::time_point lastFrameStart;
    bool passTiming = false;
    std::chrono::steady_clock::time_point passStart;
    SkyUniforms skyUniforms, sunUniforms;
    uint32_t domeVao = 0, domeVbo = 0, domeIbo = 0;
    int domeIndexCount = 0;
    ParticleUniforms particleUniforms;
    uint32_t instanceVbo = 0;
    uint32_t emptyVao = 0;
    uint32_t dynamicVao = 0, dynamicVbo = 0;
    std::vector<MeshBuffers> meshBuffers;  // by mesh id
    // Textures given a GL name by this device: the names die with its context, so the
    // device frees them and clears the textures' marks before it goes.
    std::vector<Texture*> uploadedTextures;
    std::vector<DrawItem> items;    // seen by the camera; transparent ones last
    std::vector<DrawItem> casters;  // opaque lit renderers in the sun's view; moving ones last
    size_t firstMovingCaster = 0;
    std::vector<float> instanceData;
    std::vector<float> billboardData;
    size_t instanceCapacity = 0;
    size_t billboardCapacity = 0;
};
