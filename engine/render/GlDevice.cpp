/*
 * Draws a frame with OpenGL: the sun's shadow map, opaque meshes in instanced batches, the sky,
 * transparent meshes, particles and trails, a copy up when the scene was drawn smaller, then the
 * overlay. Init has to succeed before Render. In a frame PrepareShadow sets the light's matrices,
 * CollectMeshes uses them to choose casters and uploads sorted instances, and DrawShadowMap and
 * DrawMeshes draw runs of these. SetupLit gathers the light values that UseLit hands to each
 * shader variant. Mesh buffers, textures and the shadow map of resting casters are kept between
 * frames.
 */
#include "engine/render/GlDevice.h"

// Has to stand before the GL headers: glext.h declares its functions only when this is set.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/GlProgram.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/Overlay.h"
#include "engine/render/PaintSurface.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture.h"
#include "engine/render/TrailRenderer.h"

namespace
{
// 16 + 4 + 4 + 4. UploadInstances writes this layout and BindInstances reads it as seven vec4
// attributes, so the three change together.
constexpr int INSTANCE_FLOATS = 28;  // model matrix, colour, rim colour, extras
// 3 + 2 + 4, as written by PutVertex and described to GL in FinishInit.
constexpr int BILLBOARD_FLOATS = 9;  // position, uv, colour
// The size of uPointPos and uPointColor in LIT_FS is written there as 4 and must match.
constexpr int MAX_POINT_LIGHTS = 4;
constexpr float EXTRUSION_METRES = 0.01f;      // "_ExtrusionAmount" counts centimetres
constexpr int SHADOW_SIZE = 1024;              // texels along each side of the shadow map at full scale
constexpr float SHADOW_STEPS = 16.0f;          // the map moves with the camera in 1/16ths of its width
constexpr float SUN_QUAD_HALF_WIDTH = 0.125f;  // tan(7.1°): past it the disc is under 1/600
// Each ring gets one vertex more than this, because the first is repeated to close the circle.
constexpr int DOME_SEGMENTS = 48;              // around the horizon
// Ring elevations of the sky dome in degrees: dense at the horizon, where the colour bends.
constexpr float DOME_RINGS[] = {-90, -60, -40, -25, -15, -9, -5, -3, -1.5f, -0.5f, 0,  0.5f, 1.5f,
                                3,   5,   8,   12,  17,  23, 30, 38, 47,    57,    68, 79,   90};

// Normals are per face and the sun, moon and ambient light depend on nothing else, so
// they are lit once per vertex; so are the view's rim (fresnel) and fog, which change
// slowly across a face. What changes sharply (shadow, point lights) is lit per pixel.
// The cofactor matrix keeps normals true under non-uniform scale.
const char* LIT_VS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iRim;
layout(location = 9) in vec4 iExtra;
uniform mat4 uViewProj;
uniform mat4 uShadowMatrix;
uniform vec3 uCamPos;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uMoonDir;
uniform vec3 uMoonColor;
uniform vec3 uAmbient;
uniform vec3 uEnv;
uniform vec3 uFogColor;
out vec3 vWorld;
out vec2 vUv;
flat out vec4 vColor;  // per instance: flat costs no interpolation
out vec3 vShadow;
flat out vec3 vNormal;
flat out vec3 vFaceLight;
flat out vec3 vSunLight;
out float vFog;
out vec3 vAdded;  // rim, reflection and fog: the pixel's colour is lit base x vFog + vAdded
uniform float uFogExponent;
#ifdef PAINTED
// The paint layer's cells, one per side of the mesh's local box (+X -X +Y -Y +Z -Z), as
// (x, y, width, height) of the layer; a vertex takes the side its normal leans to most.
uniform vec3 uPaintMin;
uniform vec3 uPaintInvSize;
uniform vec4 uPaintCells[6];
flat out vec4 vPaintCell;
out vec2 vPaintLocal;
#endif
void main()
{
    mat4 m = mat4(iM0, iM1, iM2, iM3);
    vec3 c0 = iM0.xyz, c1 = iM1.xyz, c2 = iM2.xyz;
    vec3 n = normalize(mat3(cross(c1, c2), cross(c2, c0), cross(c0, c1)) * aNormal);
    vec4 w = m * vec4(aPos, 1.0);
    w.xyz += normalize(mat3(m) * aNormal) * iExtra.x;
    if (dot(n, uCamPos - w.xyz) < 0.0)
        n = -n;
#ifdef POINTS
    vWorld = w.xyz;
#endif
#ifdef TEXTURED
    vUv = aUv;
#endif
#ifdef PAINTED
    vec3 t = (aPos - uPaintMin) * uPaintInvSize;
    vec3 an = abs(aNormal);
    if (an.x >= an.y && an.x >= an.z) {
        vPaintCell = uPaintCells[aNormal.x >= 0.0 ? 0 : 1];
        vPaintLocal = t.zy;
    } else if (an.y >= an.z) {
        vPaintCell = uPaintCells[aNormal.y >= 0.0 ? 2 : 3];
        vPaintLocal = t.xz;
    } else {
        vPaintCell = uPaintCells[aNormal.z >= 0.0 ? 4 : 5];
        vPaintLocal = t.xy;
    }
#endif
    vColor = iColor;
#ifdef SHADOWS
    vShadow = (uShadowMatrix * w).xyz;  // orthographic: w stays 1
#endif
    vNormal = n;
    vFaceLight = uAmbient * (0.85 + 0.15 * n.y) + uMoonColor * max(dot(n, -uMoonDir), 0.0);
    vSunLight = uSunColor * max(dot(n, -uSunDir), 0.0);
    vec3 toCam = uCamPos - w.xyz;
    float dist2 = dot(toCam, toCam);
    float fog = exp2(uFogExponent * dist2);
    vFog = fog;
#ifdef UNLIT
    vAdded = uFogColor * (1.0 - fog);
#else
    float x = 1.0 - max(dot(n, toCam) * inversesqrt(max(dist2, 1e-8)), 0.0);
    float fresnel = x * x * x;
    vAdded = (uEnv * fresnel * 0.25 + iRim.rgb * (0.35 + 0.65 * fresnel)) * fog + uFogColor * (1.0 - fog);
#endif
    gl_Position = uViewProj * w;
}
)";

// Depth only, from the sun, for the shadow map.
const char* DEPTH_VS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 9) in vec4 iExtra;
uniform mat4 uViewProj;
void main()
{
    mat4 m = mat4(iM0, iM1, iM2, iM3);
    vec4 w = m * vec4(aPos, 1.0);
    w.xyz += normalize(mat3(m) * aNormal) * iExtra.x;
    gl_Position = uViewProj * w;
}
)";

// Empty on purpose: the depth is written without a colour output.
const char* DEPTH_FS = R"(#version 330 core
void main() {}
)";

// Built in variants (SHADOWS, POINTS, TEXTURED, UNLIT): the software rasteriser runs
// both sides of a branch, so work a batch does not need is left out of its program.
const char* LIT_FS = R"(
in vec3 vWorld;
in vec2 vUv;
flat in vec4 vColor;
in vec3 vShadow;
flat in vec3 vNormal;
flat in vec3 vFaceLight;
flat in vec3 vSunLight;
in float vFog;
in vec3 vAdded;
uniform sampler2DShadow uShadowMap;
uniform sampler2D uTex;
uniform vec4 uPointPos[4];
uniform vec3 uPointColor[4];
uniform int uPointCount;
#ifdef PAINTED
uniform sampler2D uPaint;
uniform vec2 uPaintHalfTexel;
flat in vec4 vPaintCell;
in vec2 vPaintLocal;
#endif
out vec4 fragColor;
// One lookup: with linear filtering the compare is made at the four nearest texels and
// blended, which softens the edge. Outside the map the border reads as lit; past its far
// end nothing is known, so that counts as lit too.
float SunVisible()
{
    return max(texture(uShadowMap, vShadow), float(vShadow.z >= 1.0));
}
void main()
{
    vec4 base = vColor;
#ifdef TEXTURED
    base *= texture(uTex, vUv);
#endif
#ifdef PAINTED
    // Kept half a texel inside the cell, so filtering never reads the next one.
    vec2 lo = vPaintCell.xy + uPaintHalfTexel;
    vec2 hi = vPaintCell.xy + vPaintCell.zw - uPaintHalfTexel;
    vec4 paint = texture(uPaint, clamp(vPaintCell.xy + vPaintLocal * vPaintCell.zw, lo, hi));
    base.rgb = mix(base.rgb, paint.rgb, paint.a);
#endif
    vec3 col = base.rgb;
#ifndef UNLIT
    vec3 n = vNormal;
    vec3 light = vFaceLight;
#ifdef SHADOWS
    light += vSunLight * SunVisible();
#else
    light += vSunLight;
#endif
#ifdef POINTS
    for (int i = 0; i < uPointCount; ++i) {
        vec3 d = uPointPos[i].xyz - vWorld;
        float att = clamp(1.0 - length(d) / uPointPos[i].w, 0.0, 1.0);
        light += uPointColor[i] * att * att * max(dot(n, normalize(d)), 0.0);
    }
#endif
    col = base.rgb * light;
#endif
    fragColor = vec4(col * vFog + vAdded, base.a);
}
)";

// The sky's colour changes slowly with direction except at the sun's disc, so it is
// worked out at the vertices of a dome around the camera (rings packed near the horizon,
// where it changes fastest) and each pixel only takes the blend; the disc is a small
// quad of its own, added on top. Both sit at the far plane (z = w).
const char* SKY_VS = R"(#version 330 core
layout(location = 0) in vec3 aDir;
uniform mat4 uViewProj;
uniform vec3 uCamPos;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform vec4 uFog;
uniform float uExposure;
out vec3 vColor;
void main()
{
    float t = aDir.y;
    // pow(|t|, 0.6) towards the top, pow(|t|, 0.4) towards the ground.
    bool up = t >= 0.0;
    float e = pow(max(abs(t), 1e-6), up ? 0.6 : 0.4);
    vec3 col = mix(uHorizon, up ? uTop : uGround, e);
    float c = max(-dot(aDir, uSunDir), 0.0);
    col += vec3(1.0, 0.95, 0.8) * pow(c, 14.0) * 0.12;
    col *= uExposure;
    // The band at the horizon melts into the fog, so distant ground meets the sky.
    vColor = mix(col, uFog.rgb, uFog.a * exp(-9.0 * abs(t)));
    gl_Position = (uViewProj * vec4(uCamPos + aDir, 1.0)).xyww;
}
)";

// The colour was finished at the dome's vertices; a pixel just takes the blend.
const char* SKY_FS = R"(#version 330 core
in vec3 vColor;
out vec4 fragColor;
void main()
{
    fragColor = vec4(vColor, 1.0);
}
)";

// The disc (c^900, c the cosine to the sun) on a quad facing the camera around the sun's
// direction, wide enough that the disc has faded out at its edges. Added to the dome,
// under the same horizon fog.
const char* SUN_VS = R"(#version 330 core
uniform mat4 uViewProj;
uniform vec3 uCamPos;
uniform vec3 uSunDir;
uniform float uHalfWidth;  // tangent of the quad's half angle
out vec3 vRay;
void main()
{
    vec3 toSun = -uSunDir;
    vec3 side = normalize(cross(abs(toSun.y) < 0.99 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0), toSun));
    vec3 up = cross(toSun, side);
    vec2 corner = vec2(gl_VertexID == 1 || gl_VertexID == 2 ? 1.0 : -1.0, gl_VertexID >= 2 ? 1.0 : -1.0);
    vRay = toSun + (side * corner.x + up * corner.y) * uHalfWidth;
    gl_Position = (uViewProj * vec4(uCamPos + vRay, 1.0)).xyww;
}
)";

// Raises the cosine to the 900th power by squaring: 512 + 256 + 128 + 4 = 900. The dome has
// already put the fog's colour there, so the disc is only dimmed by keep and adds no fog of its
// own.
const char* SUN_FS = R"(#version 330 core
in vec3 vRay;
uniform vec3 uSunDir;
uniform vec4 uFog;
uniform float uExposure;
out vec4 fragColor;
void main()
{
    vec3 dir = normalize(vRay);
    float c = max(-dot(dir, uSunDir), 0.0);
    float c2 = c * c, c4 = c2 * c2, c8 = c4 * c4, c16 = c8 * c8, c32 = c16 * c16, c64 = c32 * c32;
    float c128 = c64 * c64, c256 = c128 * c128, c512 = c256 * c256;
    float disc = c512 * c256 * c128 * c4 * 1.5 * uExposure;
    float keep = 1.0 - uFog.a * exp2(abs(dir.y) * -12.984255);  // e^(-9|t|)
    fragColor = vec4(vec3(1.0, 0.95, 0.8) * disc * keep, 1.0);
}
)";

// Scales the smaller scene up to the window: a bare bilinear copy, which the software
// rasteriser runs on its fast path (any arithmetic on the lookup would leave it).
const char* UPSCALE_VS = R"(#version 330 core
out vec2 vUv;
void main()
{
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vUv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// uScene is pointed at texture unit 0 once, in FinishInit.
const char* UPSCALE_FS = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uScene;
out vec4 fragColor;
void main()
{
    fragColor = texture(uScene, vUv);
}
)";

// Positions arrive in world space, since DrawBillboards has already turned the quads to the
// camera. The distance goes on to the pixel shader for the fog.
const char* PARTICLE_VS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uCamPos;
out vec2 vUv;
out vec4 vColor;
out float vDist;
void main()
{
    vUv = aUv;
    vColor = aColor;
    vDist = length(aPos - uCamPos);
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Fog follows e^-(density × distance)², the same curve as on meshes: density 0.01 at 100 metres
// leaves 37% of the particle's own colour. Alpha is not fogged, so the blend keeps its shape.
const char* PARTICLE_FS = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in float vDist;
uniform sampler2D uTex;
uniform vec3 uFogColor;
uniform float uFogDensity;
out vec4 fragColor;
void main()
{
    vec4 c = vColor * texture(uTex, vUv);
    float f = exp(-(uFogDensity * vDist) * (uFogDensity * vDist));
    fragColor = vec4(mix(uFogColor, c.rgb, f), c.a);
}
)";

// GL ignores a write to location -1, which is what a uniform missing from a program gets, so
// callers need not test for it.
void Uniform3(GLint loc, Vector3 v)
{
    glUniform3f(loc, v.x, v.y, v.z);
}
void Uniform3(GLint loc, Color c)
{
    glUniform3f(loc, c.r, c.g, c.b);
}

// Picks the camera with the highest depth. On a tie the one listed first stays, because only a
// greater depth replaces it. Null when there is no camera.
const Camera* PickCamera(const RenderSystem& scene)
{
    const Camera* best = nullptr;
    for (const Camera* c : scene.Cameras())
        if (!best || c->depth > best->depth)
            best = c;
    return best;
}

// Writes one vertex and moves the caller's pointer past it. The order has to match the attribute
// offsets 0, 3 and 5 set in FinishInit.
void PutVertex(float*& out, Vector3 p, float u, float v, const Color& c)
{
    *out++ = p.x;
    *out++ = p.y;
    *out++ = p.z;
    *out++ = u;
    *out++ = v;
    *out++ = c.r;
    *out++ = c.g;
    *out++ = c.b;
    *out++ = c.a;
}

// Two triangles a-b-c, a-c-d.
void PutQuad(float*& out, Vector3 a, Vector3 b, Vector3 c, Vector3 d, const Color& ca, const Color& cb, const Color& cc,
             const Color& cd, float u0, float u1)
{
    // Writes six vertices, 54 floats, so the caller must have made that much room. u goes from u0
    // at a and b to u1 at c and d; v goes from 0 at a and d to 1 at b and c.
    PutVertex(out, a, u0, 0, ca);
    PutVertex(out, b, u0, 1, cb);
    PutVertex(out, c, u1, 1, cc);
    PutVertex(out, a, u0, 0, ca);
    PutVertex(out, c, u1, 1, cc);
    PutVertex(out, d, u1, 0, cd);
}
}  // namespace

GlDevice::GlDevice() = default;

namespace
{
// Unit directions of the dome's vertices, ring by ring, and its triangles.
void BuildDome(std::vector<float>& dirs, std::vector<uint16_t>& indices)
{
    constexpr int rings = static_cast<int>(std::size(DOME_RINGS));
    for (int r = 0; r < rings; ++r) {
        const float elevation = DOME_RINGS[r] * Mathf::DEG2RAD;
        // Runs to DOME_SEGMENTS inclusive: the last vertex repeats the first, so triangles at the
        // seam need no wrap-around. 26 rings of 49 make 1274 vertices, well within 16-bit indices.
        for (int s = 0; s <= DOME_SEGMENTS; ++s) {
            const float azimuth = 2.0f * Mathf::PI * static_cast<float>(s) / DOME_SEGMENTS;
            dirs.push_back(std::cos(elevation) * std::cos(azimuth));
            dirs.push_back(std::sin(elevation));
            dirs.push_back(std::cos(elevation) * std::sin(azimuth));
        }
    }
    for (int r = 0; r + 1 < rings; ++r)
        for (int s = 0; s < DOME_SEGMENTS; ++s) {
            // Vertices lie ring after ring, 49 to a ring, so segment 3 of ring 2 is number 101.
            // Each cell between two rings gives two triangles, 25 × 48 × 6 = 7200 indices in all.
            const auto at = [](int ring, int seg) { return static_cast<uint16_t>(ring * (DOME_SEGMENTS + 1) + seg); };
            indices.insert(indices.end(),
                           {at(r, s), at(r + 1, s), at(r, s + 1), at(r, s + 1), at(r + 1, s), at(r + 1, s + 1)});
        }
}
}  // namespace

// Frees the GL objects made here, so the context they belong to must still be current.
GlDevice::~GlDevice()
{
    // The textures themselves live on. Clearing id and version makes the next device create and
    // upload them again instead of using a dead id. The list holds plain pointers, so a listed
    // texture must still exist here.
    for (Texture* t : uploadedTextures) {
        const GLuint id = t->backendId;
        glDeleteTextures(1, &id);
        t->backendId = 0;
        t->backendVersion = 0;
    }
    // The vector is indexed by mesh id, so ids that were never drawn leave entries of zeros.
    for (const MeshBuffers& b : meshBuffers) {
        if (b.vbo)
            glDeleteBuffers(1, &b.vbo);
        if (b.vao)
            glDeleteVertexArrays(1, &b.vao);
    }
    // Variants that were not built hold 0.
    for (GLuint p : litPrograms)
        if (p)
            glDeleteProgram(p);
    for (GLuint p : {skyProgram, sunProgram, particleProgram, depthProgram, upscaleProgram})
        if (p)
            glDeleteProgram(p);
    // Both stay empty until a frame first needs a shadow map.
    for (const ShadowTarget* t : {&stillShadow, &liveShadow}) {
        if (t->fbo)
            glDeleteFramebuffers(1, &t->fbo);
        if (t->texture)
            glDeleteTextures(1, &t->texture);
    }
    // The three objects are made together and dropped together in BindSceneTarget, so the
    // framebuffer speaks for the other two.
    if (sceneTarget.fbo) {
        glDeleteFramebuffers(1, &sceneTarget.fbo);
        glDeleteTextures(1, &sceneTarget.color);
        glDeleteRenderbuffers(1, &sceneTarget.depth);
    }
    if (instanceVbo)
        glDeleteBuffers(1, &instanceVbo);
    if (dynamicVbo)
        glDeleteBuffers(1, &dynamicVbo);
    if (dynamicVao)
        glDeleteVertexArrays(1, &dynamicVao);
    if (emptyVao)
        glDeleteVertexArrays(1, &emptyVao);
    if (domeVao) {
        glDeleteVertexArrays(1, &domeVao);
        glDeleteBuffers(1, &domeVbo);
        glDeleteBuffers(1, &domeIbo);
    }
}

// Builds the shader variants and then the rest. It needs a current context, and on false the
// device must not be used to draw.
bool GlDevice::Init(std::string& error)
{
    // A variant number is a set of LIT_ bits, and it is also the index into litPrograms and
    // litUniforms.
    for (int variant = 0; variant < LIT_VARIANTS; ++variant) {
        // Unlit batches take no light, so only their texture makes a variant. Painted ones
        // are built when something is first painted.
        if (((variant & LIT_UNLIT) && (variant & (LIT_SHADOWS | LIT_POINTS))) || (variant & LIT_PAINTED))
            continue;
        if (!BuildLit(variant, error))
            return false;
    }
    return FinishInit(error);
}

// Compiles one combination of features and looks up its uniforms. Init calls it for the usual
// variants, UseLit for painted ones when they are first needed.
bool GlDevice::BuildLit(int variant, std::string& error)
{
    auto at = [](GLuint p, const char* name) { return glGetUniformLocation(p, name); };
    {
        // GLSL wants #version ahead of everything else, so LIT_VS and LIT_FS carry none. It is put
        // in front here, followed by one #define for each feature bit. Both stages get the same
        // text, so their inputs and outputs match.
        std::string defines = "#version 330 core\n";
        for (const auto& [bit, name] :
             {std::pair{LIT_SHADOWS, "SHADOWS"}, std::pair{LIT_POINTS, "POINTS"}, std::pair{LIT_TEXTURED, "TEXTURED"},
              std::pair{LIT_UNLIT, "UNLIT"}, std::pair{LIT_PAINTED, "PAINTED"}})
            if (variant & bit)
                defines += std::string("#define ") + name + "\n";
        const GLuint p = BuildGlProgram((defines + LIT_VS).c_str(), (defines + LIT_FS).c_str(), "lit", error);
        if (!p)
            return false;
        // Stored only after a successful build: a refused variant stays 0, which UseLit tests for
        // painted ones.
        litPrograms[variant] = p;
        LitUniforms& lit = litUniforms[variant];
        // A uniform this variant does not use comes back as -1, and later writes to it do nothing,
        // so one list serves every variant.
        lit.viewProj = at(p, "uViewProj");
        lit.camPos = at(p, "uCamPos");
        lit.sunDir = at(p, "uSunDir");
        lit.sunColor = at(p, "uSunColor");
        lit.moonDir = at(p, "uMoonDir");
        lit.moonColor = at(p, "uMoonColor");
        lit.ambient = at(p, "uAmbient");
        lit.fogColor = at(p, "uFogColor");
        lit.fogExponent = at(p, "uFogExponent");
        lit.env = at(p, "uEnv");
        lit.tex = at(p, "uTex");
        lit.pointPos = at(p, "uPointPos");
        lit.pointColor = at(p, "uPointColor");
        lit.pointCount = at(p, "uPointCount");
        lit.shadowMatrix = at(p, "uShadowMatrix");
        lit.shadowMap = at(p, "uShadowMap");
        lit.paintMin = at(p, "uPaintMin");
        lit.paintInvSize = at(p, "uPaintInvSize");
        lit.paintCells = at(p, "uPaintCells");
        lit.paintHalfTexel = at(p, "uPaintHalfTexel");
        lit.paint = at(p, "uPaint");
    }
    return true;
}

// Second half of start-up: the programs beside the lit ones, then the vertex arrays and buffers
// shared by all frames.
bool GlDevice::FinishInit(std::string& error)
{
    auto at = [](GLuint p, const char* name) { return glGetUniformLocation(p, name); };
    skyProgram = BuildGlProgram(SKY_VS, SKY_FS, "sky", error);
    // Each program is built only if the one before it succeeded. The last one being non-zero
    // therefore proves the whole chain, and error is not touched again after a failure.
    sunProgram = skyProgram ? BuildGlProgram(SUN_VS, SUN_FS, "sun", error) : 0;
    particleProgram = sunProgram ? BuildGlProgram(PARTICLE_VS, PARTICLE_FS, "particle", error) : 0;
    depthProgram = particleProgram ? BuildGlProgram(DEPTH_VS, DEPTH_FS, "depth", error) : 0;
    upscaleProgram = depthProgram ? BuildGlProgram(UPSCALE_VS, UPSCALE_FS, "upscale", error) : 0;
    if (!upscaleProgram)
        return false;
    glUseProgram(upscaleProgram);
    // A sampler's unit is stored in the program, so setting it once is enough and Render leaves it
    // alone.
    glUniform1i(at(upscaleProgram, "uScene"), 0);
    glUseProgram(0);

    depthViewProj = at(depthProgram, "uViewProj");

    // Sky and sun share one uniform layout. Names that only one of them has, such as uTop or
    // uHalfWidth, are -1 in the other.
    for (auto [program, u] : {std::pair{skyProgram, &skyUniforms}, std::pair{sunProgram, &sunUniforms}}) {
        u->viewProj = at(program, "uViewProj");
        u->camPos = at(program, "uCamPos");
        u->top = at(program, "uTop");
        u->horizon = at(program, "uHorizon");
        u->ground = at(program, "uGround");
        u->exposure = at(program, "uExposure");
        u->sunDir = at(program, "uSunDir");
        u->fog = at(program, "uFog");
        u->halfWidth = at(program, "uHalfWidth");
    }
    particleUniforms.viewProj = at(particleProgram, "uViewProj");
    particleUniforms.tex = at(particleProgram, "uTex");
    particleUniforms.fogColor = at(particleProgram, "uFogColor");
    particleUniforms.fogDensity = at(particleProgram, "uFogDensity");
    particleUniforms.camPos = at(particleProgram, "uCamPos");

    glGenBuffers(1, &instanceVbo);
    // The core profile draws nothing without a vertex array bound, even where the shader makes its
    // corners from gl_VertexID alone, as the sun and the upscale do.
    glGenVertexArrays(1, &emptyVao);
    std::vector<float> domeDirs;
    std::vector<uint16_t> domeIndices;
    BuildDome(domeDirs, domeIndices);
    domeIndexCount = static_cast<int>(domeIndices.size());
    glGenVertexArrays(1, &domeVao);
    glGenBuffers(1, &domeVbo);
    glGenBuffers(1, &domeIbo);
    glBindVertexArray(domeVao);
    glBindBuffer(GL_ARRAY_BUFFER, domeVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(domeDirs.size() * sizeof(float)), domeDirs.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
    // The element buffer binding is recorded in the vertex array, so this must happen while
    // domeVao is bound; DrawSky then binds domeVao alone.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, domeIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(domeIndices.size() * sizeof(uint16_t)),
                 domeIndices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    glGenVertexArrays(1, &dynamicVao);
    glGenBuffers(1, &dynamicVbo);
    glBindVertexArray(dynamicVao);
    glBindBuffer(GL_ARRAY_BUFFER, dynamicVbo);
    // Offsets in floats: position at 0, uv at 3, colour at 5. The vertex array remembers
    // dynamicVbo, whose storage FlushBillboards makes on first use.
    const GLsizei stride = BILLBOARD_FLOATS * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(5 * sizeof(float)));
    glBindVertexArray(0);

    items.reserve(1024);
    casters.reserve(1024);
    instanceData.reserve(1024 * INSTANCE_FLOATS);
    // Room for 4096 quads of six vertices, the largest particle batch DrawBillboards asks for at
    // once. The capacity is also its signal to flush.
    billboardData.reserve(4096 * 6 * BILLBOARD_FLOATS);
    return true;
}

// Uploads a mesh the first time it is drawn and returns the kept buffers afterwards. Later changes
// to the vertices are not picked up here. The reference points into a vector that may grow, so use
// it before asking for another mesh.
const GlDevice::MeshBuffers& GlDevice::Buffers(const Mesh& mesh)
{
    if (mesh.id >= meshBuffers.size())
        meshBuffers.resize(mesh.id + 1);
    MeshBuffers& b = meshBuffers[mesh.id];
    if (b.vao)
        return b;
    glGenVertexArrays(1, &b.vao);
    glGenBuffers(1, &b.vbo);
    glBindVertexArray(b.vao);
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
                 mesh.vertices.data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(MeshVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    // The seven per-instance attributes step once per instance, not per vertex. Their pointers are
    // left unset here, because BindInstances sets them for each batch.
    for (GLuint a = 3; a <= 9; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    b.vertexCount = static_cast<int>(mesh.vertices.size());
    return b;
}

// Returns the GL texture for an engine texture, creating or uploading it when needed; null stands
// for the white one. An upload leaves the texture bound on the active unit.
uint32_t GlDevice::TextureId(Texture* texture)
{
    if (!texture)
        texture = Textures::White();
    if (!texture->backendId) {
        GLuint id = 0;
        glGenTextures(1, &id);
        texture->backendId = id;
        // Version 0 marks a texture that has been given an id but no pixels yet.
        texture->backendVersion = 0;
        uploadedTextures.push_back(texture);
    }
    // Uploads again only when the version has moved on since the last upload, so asking every
    // frame is cheap.
    if (texture->backendVersion != texture->Version()) {
        glBindTexture(GL_TEXTURE_2D, texture->backendId);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->Width(), texture->Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     texture->Pixels().data());
        // The smaller levels are made from the new pixels on each upload, since the linear filter
        // below reads them; without that, distant surfaces would show old content.
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        texture->pointFilter ? GL_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, texture->pointFilter ? GL_NEAREST : GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        texture->backendVersion = texture->Version();
    }
    return texture->backendId;
}

void GlDevice::Render(RenderSystem& scene, RenderStats& stats)
{
    const auto frameStart = std::chrono::steady_clock::now();
    // The first frame has no earlier start to measure from. After that the controller gets the
    // time from start to start, which includes whatever ran between two frames.
    if (lastFrameStart.time_since_epoch().count() != 0)
        scaleController.AddFrame(std::chrono::duration<float>(frameStart - lastFrameStart).count());
    lastFrameStart = frameStart;
    if (passTiming) {
        // Waits for work already queued, so it is not charged to the first pass. The wait costs
        // time itself, so it is made only while timing.
        glFinish();
        passStart = std::chrono::steady_clock::now();
    }

    const int w = Screen::Width(), h = Screen::Height();
    const float scale = scaleController.Scale();
    // A window of 1280 × 720 at scale 0.75 gives 960 × 540. The floor of 1 keeps a tiny window
    // from asking for an empty target.
    const int sceneW = std::max(1, static_cast<int>(std::lround(static_cast<float>(w) * scale)));
    const int sceneH = std::max(1, static_cast<int>(std::lround(static_cast<float>(h) * scale)));
    // False when the rounded size equals the window's or the driver refuses the target; the scene
    // is then drawn straight into the window.
    const bool scaled = (sceneW != w || sceneH != h) && BindSceneTarget(sceneW, sceneH);
    stats.renderScale = scaled ? scale : 1.0f;
    const RenderSettings& settings = scene.settings;
    // glClear obeys the scissor box and the depth mask, so both are reset before anything is
    // cleared.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);

    const Camera* cam = PickCamera(scene);
    bool shadowed = false;
    uint32_t shadowMap = 0;
    if (cam) {
        // The order matters: PrepareShadow sets the light's view that CollectMeshes tests casters
        // against, and CollectMeshes fills the caster list and instance buffer that DrawShadowMap
        // reads.
        shadowed = PrepareShadow(scene, *cam, stats.renderScale);
        CollectMeshes(scene, *cam, shadowed, stats);
        if (shadowed)
            shadowMap = DrawShadowMap(stats);
    }
    EndPass(RenderPass::ShadowMap, stats);

    // The shadow steps bind framebuffers and a viewport of their own, so both are set again here.
    glBindFramebuffer(GL_FRAMEBUFFER, scaled ? sceneTarget.fbo : 0);
    glViewport(0, 0, scaled ? sceneW : w, scaled ? sceneH : h);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Without a camera this colour is what fills the window behind the overlay.
    const Color clear = settings.fogColor;
    glClearColor(clear.r, clear.g, clear.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (cam) {
        const Matrix4 viewProj = cam->ProjectionMatrix() * cam->ViewMatrix();
        SetupLit(scene, *cam, viewProj);
        // Set after SetupLit, which resets it to false. UseLit chooses the shadowed variants by
        // it.
        litFrame.shadows = shadowMap != 0;
        glActiveTexture(GL_TEXTURE1);
        // Unit 1 is where UseLit points uShadowMap. Unit 0 is made active again for the mesh
        // textures.
        glBindTexture(GL_TEXTURE_2D, shadowMap);
        glActiveTexture(GL_TEXTURE0);
        DrawMeshes(false, stats);
        EndPass(RenderPass::Opaque, stats);
        // Last of the opaque things, where nothing stands in front: each sky pixel is shaded once.
        DrawSky(scene, *cam, viewProj, stats);
        EndPass(RenderPass::Sky, stats);
        // After the sky, because transparent meshes write no depth: a sky drawn later would pass
        // the depth test there and cover them.
        DrawMeshes(true, stats);
        DrawBillboards(scene, *cam, viewProj, stats);
        EndPass(RenderPass::Billboards, stats);
    } else {
        // The passes are ended even with nothing drawn, so their times are still written for this
        // frame.
        EndPass(RenderPass::Opaque, stats);
        EndPass(RenderPass::Sky, stats);
        EndPass(RenderPass::Billboards, stats);
    }

    if (scaled) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, w, h);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glUseProgram(upscaleProgram);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, sceneTarget.color);
        glBindVertexArray(emptyVao);
        // One triangle with corners at (-1, -1), (3, -1) and (-1, 3) covers the window with no
        // seam across the middle. UPSCALE_VS makes the corners, so the empty vertex array is
        // enough.
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.drawCalls;
    }
    // The overlay gets a plain 2D state, at the window's full size.
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, w, h);
    Overlay::DrawAll(w, h);
    EndPass(RenderPass::Ui, stats);
}

// Records the time since the last pass ended and starts the next. Passes must therefore end in
// drawing order. glFinish makes the figure include the work GL had only queued; with timing off
// the method does nothing.
void GlDevice::EndPass(RenderPass pass, RenderStats& stats)
{
    if (!passTiming)
        return;
    glFinish();
    const auto now = std::chrono::steady_clock::now();
    stats.passMs[static_cast<int>(pass)] = std::chrono::duration<float, std::milli>(now - passStart).count();
    passStart = now;
}

// Binds an offscreen target of exactly this size, reusing the present one if it fits. On false
// nothing offscreen is left and framebuffer 0 is bound.
bool GlDevice::BindSceneTarget(int width, int height)
{
    // Sized exactly, so the copy up needs no arithmetic on its lookup; the automatic
    // scale changes seldom, so reallocation is rare.
    if (sceneTarget.fbo && sceneTarget.width == width && sceneTarget.height == height) {
        glBindFramebuffer(GL_FRAMEBUFFER, sceneTarget.fbo);
        return true;
    }
    if (!sceneTarget.fbo) {
        glGenFramebuffers(1, &sceneTarget.fbo);
        glGenTextures(1, &sceneTarget.color);
        glGenRenderbuffers(1, &sceneTarget.depth);
    }
    // The objects are kept when the size changes; only their storage is made anew.
    glBindTexture(GL_TEXTURE_2D, sceneTarget.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // There is just one level, so the filter must not be a mipmap one, or the texture would count
    // as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamped, so filtering at an edge does not blend in the opposite side of the picture.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneTarget.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneTarget.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneTarget.color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneTarget.depth);
    sceneTarget.width = width;
    sceneTarget.height = height;
    // On refusal the objects are freed and the record emptied, so the next scaled frame starts
    // from nothing and tries again. The warning is given once, not per frame.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::WarningOnce("renderer: no offscreen target of %dx%d on this driver; drawing at full size", width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &sceneTarget.fbo);
        glDeleteTextures(1, &sceneTarget.color);
        glDeleteRenderbuffers(1, &sceneTarget.depth);
        sceneTarget = {};
        return false;
    }
    return true;
}

void GlDevice::DrawSky(RenderSystem& scene, const Camera& cam, const Matrix4& viewProj, RenderStats& stats)
{
    const RenderSettings& settings = scene.settings;
    const Material& sky = settings.Sky();
    const Light* sun = scene.Sun();
    // With no sun in the scene a fixed direction is used, so the glow and the disc still have a
    // place in the sky.
    const Vector3 sunDir = sun ? sun->Direction() : Vector3{0.3f, -0.8f, 0.5f}.Normalized();
    const Vector3 eye = cam.Owner().Position();
    const float fogOn = settings.fog ? 1.0f : 0.0f;
    const float exposure = sky.GetFloat(PROP_EXPOSURE);
    // At the far plane: it shows only where the depth buffer still holds the clear value.
    glEnable(GL_DEPTH_TEST);
    // The shaders put z = w, which is depth 1.0, the same as the cleared buffer. A strict
    // less-than would reject the whole sky.
    glDepthFunc(GL_LEQUAL);
    // The sky leaves the depth buffer as it is, so the sun's quad and later passes test against
    // the meshes alone.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);

    glUseProgram(skyProgram);
    glUniformMatrix4fv(skyUniforms.viewProj, 1, GL_FALSE, viewProj.m);
    Uniform3(skyUniforms.camPos, eye);
    Uniform3(skyUniforms.top, sky.GetColor(PROP_TOP_COLOR));
    Uniform3(skyUniforms.horizon, sky.GetColor(PROP_HORIZON_COLOR));
    Uniform3(skyUniforms.ground, sky.GetColor(PROP_GROUND_COLOR));
    Uniform3(skyUniforms.sunDir, sunDir);
    // The fourth value switches the fade into fog at the horizon: 1 with fog, 0 without.
    glUniform4f(skyUniforms.fog, settings.fogColor.r, settings.fogColor.g, settings.fogColor.b, fogOn);
    glUniform1f(skyUniforms.exposure, exposure);
    glBindVertexArray(domeVao);
    glDrawElements(GL_TRIANGLES, domeIndexCount, GL_UNSIGNED_SHORT, nullptr);
    ++stats.drawCalls;

    glUseProgram(sunProgram);
    glUniformMatrix4fv(sunUniforms.viewProj, 1, GL_FALSE, viewProj.m);
    Uniform3(sunUniforms.camPos, eye);
    Uniform3(sunUniforms.sunDir, sunDir);
    glUniform4f(sunUniforms.fog, settings.fogColor.r, settings.fogColor.g, settings.fogColor.b, fogOn);
    glUniform1f(sunUniforms.exposure, exposure);
    glUniform1f(sunUniforms.halfWidth, SUN_QUAD_HALF_WIDTH);
    glEnable(GL_BLEND);
    // Plain addition: where the disc has faded to black the quad adds nothing, so its outline does
    // not show.
    glBlendFunc(GL_ONE, GL_ONE);
    glBindVertexArray(emptyVao);
    // Four corners from gl_VertexID, drawn as a fan with no vertex buffer.
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    ++stats.drawCalls;
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

// Collects the frame's light, fog and camera values into litFrame. No GL call is made here; UseLit
// sends them to a variant when it is first used.
void GlDevice::SetupLit(RenderSystem& scene, const Camera& cam, const Matrix4& viewProj)
{
    const RenderSettings& settings = scene.settings;
    const Light* sun = nullptr;
    const Light* moon = nullptr;
    float pointPos[MAX_POINT_LIGHTS * 4] = {};
    float pointColor[MAX_POINT_LIGHTS * 3] = {};
    int points = 0;
    for (const Light* l : scene.Lights()) {
        if (l->type == LightType::Directional) {
            // Keeps the two strongest directional lights. A stronger one pushes the old sun down
            // to moon: intensities 0.3, 1.0, 0.5 in that order end with 1.0 as sun and 0.5 as
            // moon. On a tie the earlier light stays.
            if (!sun || l->intensity > sun->intensity) {
                moon = sun;
                sun = l;
            } else if (!moon || l->intensity > moon->intensity) {
                moon = l;
            }
        } else if (points < MAX_POINT_LIGHTS) {
            // The first four point lights in the scene's order are used and later ones are
            // ignored, whatever their distance.
            const Vector3 p = l->Owner().Position();
            pointPos[points * 4 + 0] = p.x;
            pointPos[points * 4 + 1] = p.y;
            pointPos[points * 4 + 2] = p.z;
            // The shader divides by the range, so it is kept above zero.
            pointPos[points * 4 + 3] = l->range > 0.01f ? l->range : 0.01f;
            pointColor[points * 3 + 0] = l->color.r * l->intensity;
            pointColor[points * 3 + 1] = l->color.g * l->intensity;
            pointColor[points * 3 + 2] = l->color.b * l->intensity;
            ++points;
        }
    }
    LitFrame& f = litFrame;
    f.viewProj = viewProj;
    f.shadowMatrix = shadowMatrix;
    f.camPos = cam.Owner().Position();
    // A missing light is black, so it adds nothing; the direction just has to be a valid one.
    f.sunDir = sun ? sun->Direction() : Vector3::Down();
    f.sunColor = sun ? sun->color * sun->intensity : Color::Black;
    f.moonDir = moon ? moon->Direction() : Vector3::Down();
    f.moonColor = moon ? moon->color * moon->intensity : Color::Black;
    f.ambient = settings.ambientLight;
    f.fogColor = settings.fogColor;
    f.fogDensity = settings.fog ? settings.fogDensity : 0.0f;
    // The reflected colour is that of the first probe, for the whole scene.
    f.env = scene.Probes().empty() ? Color::Black : scene.Probes().front()->capturedColor;
    std::copy(pointPos, pointPos + MAX_POINT_LIGHTS * 4, f.pointPos);
    std::copy(pointColor, pointColor + MAX_POINT_LIGHTS * 3, f.pointColor);
    f.points = points;
    f.shadows = false;
    // Forgets which variants have this frame's values, so each takes the new ones at its next use.
    litReady = 0;
}

// Makes the right shader variant current. It can return false only for painted, when that shader
// cannot be built; the caller then draws without paint.
bool GlDevice::UseLit(bool textured, bool unlit, bool painted)
{
    int variant = (textured ? LIT_TEXTURED : 0) | (unlit ? LIT_UNLIT : 0) | (painted ? LIT_PAINTED : 0);
    // Shadows and point lights hold for the whole frame. Unlit batches must not get these bits,
    // because Init builds no such variants.
    if (!unlit)
        variant |= (litFrame.shadows ? LIT_SHADOWS : 0) | (litFrame.points > 0 ? LIT_POINTS : 0);
    // Painted variants are compiled here on first use. One refusal clears paintWorks, so no other
    // is tried and the warning is not repeated.
    if (painted && !litPrograms[variant]) {
        std::string error;
        if (!paintWorks || !BuildLit(variant, error)) {
            if (paintWorks)
                Log::Warning("renderer: the painted shader was refused (%s); paint is not drawn", error.c_str());
            paintWorks = false;
            return false;
        }
    }
    glUseProgram(litPrograms[variant]);
    litVariant = variant;
    // Uniforms stay with their program when another is made current, so one transfer per variant
    // and frame is enough.
    if (litReady & (1u << variant))
        return true;
    // Each variant takes the frame's values the first time it draws in it.
    litReady |= 1u << variant;
    const LitFrame& f = litFrame;
    const LitUniforms& lit = litUniforms[variant];
    glUniformMatrix4fv(lit.viewProj, 1, GL_FALSE, f.viewProj.m);
    glUniformMatrix4fv(lit.shadowMatrix, 1, GL_FALSE, f.shadowMatrix.m);
    Uniform3(lit.camPos, f.camPos);
    Uniform3(lit.sunDir, f.sunDir);
    Uniform3(lit.sunColor, f.sunColor);
    Uniform3(lit.moonDir, f.moonDir);
    Uniform3(lit.moonColor, f.moonColor);
    Uniform3(lit.ambient, f.ambient);
    Uniform3(lit.fogColor, f.fogColor);
    // The shader uses exp2, and 1.4427 is 1/ln 2, so the result equals e^-(density × distance)².
    // For density 0.01 at 100 metres: 2^-1.4427 = 0.37.
    glUniform1f(lit.fogExponent, -f.fogDensity * f.fogDensity * 1.44269504f);
    Uniform3(lit.env, f.env);
    // Texture units for the lit shaders: 0 the material's texture, 1 the shadow map, 2 the paint
    // layer. Render, DrawMeshes and DrawPainted bind to the same numbers.
    glUniform1i(lit.tex, 0);
    glUniform1i(lit.shadowMap, 1);
    // The whole arrays are sent even with fewer lights; the shader's loop stops at uPointCount.
    glUniform4fv(lit.pointPos, MAX_POINT_LIGHTS, f.pointPos);
    glUniform3fv(lit.pointColor, MAX_POINT_LIGHTS, f.pointColor);
    glUniform1i(lit.pointCount, f.points);
    glUniform1i(lit.paint, 2);
    return true;
}

// Returns the renderer's paint if it should show, otherwise null. CollectMeshes uses the answer
// for the painted bit of the draw key.
const PaintSurface* GlDevice::DrawnPaint(const MeshRenderer& r)
{
    const PaintSurface* s = r.paint;
    if (!s || !paintWorks)
        return nullptr;
    // Drawn only while the material still holds the layer under its property (a new
    // shared material drops it).
    ShaderProperty prop("");
    // The surface remembers its property by hash, so the key for the lookup is given that hash
    // directly.
    prop.hash = s->propertyHash;
    return r.DrawMaterial().GetTexture(prop) == &s->layer ? s : nullptr;
}

// Brings the layer's GL texture up to date, uploading as little as possible. Call it before
// drawing starts: DrawPainted binds backendId as it stands and uploads nothing.
uint32_t GlDevice::PaintTextureId(PaintSurface& s)
{
    Texture& t = s.layer;
    if (!t.backendId) {
        GLuint id = 0;
        glGenTextures(1, &id);
        t.backendId = id;
        t.backendVersion = 0;
        uploadedTextures.push_back(&t);
        glBindTexture(GL_TEXTURE_2D, id);
        // Filtered without smaller levels, so a change to part of the layer needs no mipmaps
        // rebuilt. Set once, since these settings stay with the texture.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        glBindTexture(GL_TEXTURE_2D, t.backendId);
    }
    if (t.backendVersion == 0) {
        // New to this context (or resized): the whole layer once.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.Width(), t.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     t.Pixels().data());
        s.ClearDirty();
    } else if (s.Dirty()) {
        // Only the rectangle painted since the last upload.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, t.Width());
        // Address of the rectangle's first pixel, four bytes each: in a layer 256 wide, a start at
        // x 10, y 2 is (2 × 256 + 10) × 4 = 2088 bytes in. The row length set above makes GL step
        // by full layer rows from there.
        const uint8_t* first = t.Pixels().data() + (static_cast<size_t>(s.dirtyY0) * t.Width() + s.dirtyX0) * 4;
        glTexSubImage2D(GL_TEXTURE_2D, 0, s.dirtyX0, s.dirtyY0, s.dirtyX1 - s.dirtyX0, s.dirtyY1 - s.dirtyY0, GL_RGBA,
                        GL_UNSIGNED_BYTE, first);
        // This setting is global to the context; left in place it would skew the next upload of a
        // texture with another width.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        s.ClearDirty();
    }
    // Non-zero from here on, so the next change takes the path that sends the painted rectangle
    // alone.
    t.backendVersion = t.Version();
    return t.backendId;
}

// Draws one painted renderer. UseLit must have chosen a painted variant just before, because the
// uniforms below go to the program it made current.
void GlDevice::DrawPainted(size_t index, const MeshBuffers& b)
{
    const DrawItem& item = items[index];
    PaintSurface* s = item.renderer->paint;
    const LitUniforms& lit = litUniforms[litVariant];
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, s->layer.backendId);
    glActiveTexture(GL_TEXTURE0);
    // Cells are kept in texels and the shader wants 0..1: x = 64 in a layer of 256 becomes 0.25.
    // The width serves both axes, so the layer has to be square.
    const float size = static_cast<float>(s->layer.Width());
    float cells[PaintSurface::SIDES * 4];
    for (int k = 0; k < PaintSurface::SIDES; ++k) {
        cells[k * 4 + 0] = static_cast<float>(s->cells[k].x) / size;
        cells[k * 4 + 1] = static_cast<float>(s->cells[k].y) / size;
        cells[k * 4 + 2] = static_cast<float>(s->cells[k].w) / size;
        cells[k * 4 + 3] = static_cast<float>(s->cells[k].h) / size;
    }
    glUniform3f(lit.paintMin, s->boundsMin.x, s->boundsMin.y, s->boundsMin.z);
    // Divided here once, so the shader only multiplies for each vertex.
    glUniform3f(lit.paintInvSize, 1.0f / s->boundsSize.x, 1.0f / s->boundsSize.y, 1.0f / s->boundsSize.z);
    glUniform4fv(lit.paintCells, PaintSurface::SIDES, cells);
    // Half a texel in the layer's 0..1 range, the margin that keeps filtering inside a cell.
    glUniform2f(lit.paintHalfTexel, 0.5f / size, 0.5f / size);
    // An item's place in the sorted list is also its place in the instance buffer, so this draws a
    // single instance starting there.
    BindInstances(index, b.vao);
    glDrawArraysInstanced(GL_TRIANGLES, 0, b.vertexCount, 1);
}

// Draw keys, sorted: transparent (bit 63), unlit (62), painted (61), mesh (32..60), texture (0..31).
// Equal keys draw as one instanced batch. Caster keys: moving (bit 32), mesh (0..31).
void GlDevice::CollectMeshes(RenderSystem& scene, const Camera& cam, bool shadowed, RenderStats& stats)
{
    // One walk over the renderers fills two lists: items, what the camera sees, and casters, what
    // may throw a shadow into the map. A renderer can be in both, in one or in neither.
    items.clear();
    casters.clear();
    uint64_t signature = 0;
    const Vector3 eye = cam.Owner().Position();
    for (const MeshRenderer* r : scene.MeshRenderers()) {
        const Matrix4 model = r->ModelMatrix();
        const Mesh& mesh = r->MeshData();
        const Bounds bounds = mesh.bounds.Transformed(model);
        const Material& m = r->DrawMaterial();
        // Anything less than 0.999 opaque is blended; the small margin lets rounding in a colour
        // pass as opaque.
        const bool transparent = m.GetColor(PROP_COLOR).a < 0.999f;
        const bool unlit = m.Shader() != ShaderKind::Lit;
        if (cam.Sees(bounds)) {
            // May upload the texture, which therefore happens before any drawing. The id also
            // forms the low half of the draw key.
            const uint64_t texture = TextureId(m.MainTexture());
            // The squared distance sorts the same as the distance and saves a root.
            const float distance = (bounds.center - eye).SqrMagnitude();
            const PaintSurface* paint = r->paint ? DrawnPaint(*r) : nullptr;
            const bool painted = paint != nullptr;
            // Uploaded before any drawing, as the other textures are: an upload between draws waits for them.
            if (painted)
                PaintTextureId(*r->paint);
            // Negating the distance makes transparent things sort far to near, as blending wants.
            // The key is compared first, so this order holds within a batch and not between
            // batches.
            items.push_back({static_cast<uint64_t>(transparent) << 63 | static_cast<uint64_t>(unlit) << 62 |
                                 static_cast<uint64_t>(painted) << PAINTED_KEY_BIT |
                                 static_cast<uint64_t>(mesh.id) << 32 | texture,
                             r, model, transparent ? -distance : distance});
            stats.triangles += mesh.TriangleCount();
        } else {
            ++stats.culled;
        }
        // Casters are found whether seen or not: a shadow may fall into view from outside it.
        if (!shadowed || transparent || unlit || !CastsIntoShadowMap(bounds))
            continue;
        // Compares the matrix bit by bit with the one stored at the last check, so the slightest
        // movement counts.
        const bool still = std::memcmp(model.m, r->castModel.m, sizeof(model.m)) == 0;
        r->castStillFrames = still ? r->castStillFrames + 1 : 0;
        r->castModel = model;
        // One still frame is not yet a rest: a steadily moving caster must not flip between the lists.
        const bool moving = r->castStillFrames < 2;
        // The moving bit lies above the mesh id, so resting casters come first and each group is
        // still sorted by mesh.
        casters.push_back({static_cast<uint64_t>(moving) << 32 | mesh.id, r, model});
        if (!moving) {
            float extrusion = m.GetFloat(PROP_EXTRUSION);
            uint32_t extrusionBits = 0;
            // Copies the float's bits, so that it can be mixed into an integer hash.
            std::memcpy(&extrusionBits, &extrusion, sizeof(extrusionBits));
            // Order-free, so a change in the renderers' order alone keeps the cached map.
            uint64_t h = reinterpret_cast<uintptr_t>(r) ^ (static_cast<uint64_t>(mesh.id) << 40) ^ extrusionBits;
            // Scrambles each caster's value before it is added up, so that different sets of
            // casters are unlikely to reach the same sum.
            h *= 0x9E3779B97F4A7C15ull;
            // The matrix need not be in the sum: a caster that moves drops out of the resting
            // group, which changes the signature by itself.
            signature += h ^ (h >> 29);
        }
    }
    // Near to far inside an opaque batch lets the depth test skip hidden pixels before shading.
    std::sort(items.begin(), items.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.key != b.key ? a.key < b.key : a.order < b.order; });
    // Casters have no distance order; those with equal keys are drawn together in one call.
    std::sort(casters.begin(), casters.end(), [](const DrawItem& a, const DrawItem& b) { return a.key < b.key; });
    // Stays at the list's size when nothing moves. DrawShadowMap splits the list here: resting
    // casters before it, moving ones from it on.
    firstMovingCaster = casters.size();
    for (size_t i = 0; i < casters.size(); ++i)
        if ((casters[i].key >> 32) & 1) {
            firstMovingCaster = i;
            break;
        }
    if (!shadowed) {
        // The casters are empty here, but the seen renderers still need their instances uploaded.
        UploadInstances();
        return;
    }
    signature += firstMovingCaster;
    // The cached map is good while the same casters rest and the light's matrix is unchanged to
    // the bit. PrepareShadow moves that matrix in steps, so small camera movements pass.
    stats.shadowMapReused = stillShadowValid && signature == stillSignature &&
                            std::memcmp(lightViewProj.m, stillLightViewProj.m, sizeof(lightViewProj.m)) == 0;
    if (!stats.shadowMapReused) {
        // Only marks the map as out of date; DrawShadowMap redraws it and sets the flag again.
        stillShadowValid = false;
        stillSignature = signature;
        stillLightViewProj = lightViewProj;
    }
    UploadInstances();
}

// Writes the instances of both lists into one buffer, seen renderers first, then casters. It has
// to run after the sorting, because draws find an instance by its place in the list.
void GlDevice::UploadInstances()
{
    const size_t count = items.size() + casters.size();
    if (count == 0)
        return;
    instanceData.resize(count * INSTANCE_FLOATS);
    float* out = instanceData.data();
    auto put = [&](const DrawItem& item) {
        const Material& m = item.renderer->DrawMaterial();
        const Color c = m.GetColor(PROP_COLOR);
        const Color rim = m.GetColor(PROP_FRESNEL_COLOR);
        // The matrix is stored column by column, as the four vec4 attributes iM0 to iM3 expect it.
        std::copy(item.model.m, item.model.m + 16, out);
        out += 16;
        *out++ = c.r;
        *out++ = c.g;
        *out++ = c.b;
        *out++ = c.a;
        *out++ = rim.r;
        *out++ = rim.g;
        *out++ = rim.b;
        *out++ = rim.a;
        *out++ = m.GetFloat(PROP_EXTRUSION) * EXTRUSION_METRES;
        *out++ = 0.0f;
        *out++ = 0.0f;
        *out++ = 0.0f;
    };
    for (const DrawItem& item : items)
        put(item);
    for (const DrawItem& item : casters)
        put(item);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    const size_t bytes = instanceData.size() * sizeof(float);
    // Grows to twice the need, so a scene that gains objects slowly does not reallocate each
    // frame. The capacity is in bytes.
    if (bytes > instanceCapacity) {
        instanceCapacity = bytes * 2;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
    }
    // One upload per frame serves the shadow map and both mesh passes.
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instanceData.data());
}

// Points the per-instance attributes of a mesh's vertex array at the batch that begins with
// instance start.
void GlDevice::BindInstances(size_t start, uint32_t vao)
{
    glBindVertexArray(vao);
    // glVertexAttribPointer records the buffer bound at the time of the call, so this bind must
    // come first.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    const GLsizei stride = INSTANCE_FLOATS * sizeof(float);
    // OpenGL 3.3 has no draw call with a first instance, so the start goes into the attribute
    // offsets: instance 10 begins at 10 × 28 × 4 = 1120 bytes.
    const size_t base = start * INSTANCE_FLOATS * sizeof(float);
    // Seven vec4 at locations 3 to 9, 16 bytes apart: the colour, location 7, lies 64 bytes into
    // the instance.
    for (GLuint a = 0; a < 7; ++a)
        glVertexAttribPointer(3 + a, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + a * 4 * sizeof(float)));
}

// Makes both shadow maps at this size. stillShadow holds the resting casters and is kept between
// frames; liveShadow is a copy with the moving ones added.
bool GlDevice::MakeShadowTargets(int size)
{
    if (size == shadowSize)
        return true;
    shadowSize = size;
    // New storage has no usable content, so the cached map must be drawn again.
    stillShadowValid = false;
    for (ShadowTarget* t : {&stillShadow, &liveShadow}) {
        // Texture and framebuffer are created once; a change of size only gives the texture new
        // storage.
        if (!t->texture) {
            glGenTextures(1, &t->texture);
            glGenFramebuffers(1, &t->fbo);
        }
        glBindTexture(GL_TEXTURE_2D, t->texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Beyond its edges the map reads as farthest depth: lit, with no test in the shader.
        const float farthest[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, farthest);
        // Makes a lookup return the result of a depth comparison, which sampler2DShadow in LIT_FS
        // needs. With LEQUAL a surface is lit when it is no farther from the sun than the stored
        // depth.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t->texture, 0);
        // There is no colour image, and GL 3.3 calls the framebuffer incomplete unless drawing and
        // reading colour are switched off.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::Warning("renderer: no shadow map on this driver; drawing without shadows");
            // PrepareShadow checks this first, so a driver that refuses the map is not asked again
            // each frame.
            shadowsWork = false;
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return false;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

// Decides whether the frame has sun shadows and, if so, sets the light's view, projection and the
// matrix that leads to shadow map coordinates. CollectMeshes and DrawShadowMap rely on these.
bool GlDevice::PrepareShadow(RenderSystem& scene, const Camera& cam, float renderScale)
{
    const RenderSettings& settings = scene.settings;
    const Light* sun = scene.Sun();
    if (!settings.shadows || !shadowsWork || !sun || sun->intensity <= 0.0f)
        return false;
    const Vector3 dir = sun->Direction().Normalized();
    if (dir.y > -0.05f)
        return false;  // the sun at or below the horizon casts no useful shadow
    // A smaller picture gets a coarser map over a shorter reach: about the same texels per pixel.
    const int size =
        std::clamp(static_cast<int>(std::lround(SHADOW_SIZE * renderScale / 64.0f)) * 64, SHADOW_SIZE / 2, SHADOW_SIZE);
    // At scale 0.7 the size above comes to 11 × 64 = 704 texels. Rounding to 64 lets small scale
    // changes keep the same maps.
    if (!MakeShadowTargets(size))
        return false;
    // Half the map's width in metres: a shadowDistance of 50 gives 30 at full scale and 22.5 at
    // half scale.
    shadowRadius = settings.shadowDistance * 0.6f * (0.5f + 0.5f * renderScale);
    shadowDepth = 200.0f;
    // Under a nearly vertical sun the world's up runs along the view direction and gives no
    // sideways axis, so forward takes its place.
    const Quaternion q = Quaternion::LookRotation(dir, std::fabs(dir.y) > 0.99f ? Vector3::Forward() : Vector3::Up());
    // Centred ahead of the camera, snapped to steps of whole texels: shadows do not crawl as it
    // moves, and the cached map stays good until the camera has gone a step.
    Vector3 centre = cam.Owner().Position() + cam.Owner().Forward() * (settings.shadowDistance * 0.45f);
    // One sixteenth of the map's width, 3.75 metres at radius 30. Sizes are multiples of 64, so a
    // step is a whole number of texels, 64 of them at 1024.
    const float step = 2.0f * shadowRadius / SHADOW_STEPS;
    // Rounded in the light's own frame, so the map moves along its own rows and columns. Between
    // steps the centre stays put, and so does the matrix that CollectMeshes compares.
    Vector3 local = q.Inverse() * centre;
    local.x = std::round(local.x / step) * step;
    local.y = std::round(local.y / step) * step;
    local.z = std::round(local.z / step) * step;
    centre = q * local;
    // The light stands half the depth range before the centre, so the map covers 100 metres on
    // either side of it.
    lightView = Matrix4::TRS(centre - dir * (shadowDepth * 0.5f), q, Vector3::One()).Inverse();
    const Matrix4 proj =
        Matrix4::Orthographic(-shadowRadius, shadowRadius, -shadowRadius, shadowRadius, 0.0f, shadowDepth);
    lightViewProj = proj * lightView;
    Matrix4 bias;
    // Takes clip coordinates from -1..1 to the 0..1 of a texture and its depth: x becomes 0.5x +
    // 0.5. The rest relies on a new Matrix4 being the identity.
    bias.m[0] = bias.m[5] = bias.m[10] = 0.5f;
    bias.m[12] = bias.m[13] = bias.m[14] = 0.5f;
    shadowMatrix = bias * lightViewProj;
    return true;
}

// Whether the box reaches into the light's volume. The box around the turned box is larger than
// the object, so this may let in a caster too many. PrepareShadow must have set lightView for the
// frame.
bool GlDevice::CastsIntoShadowMap(const Bounds& world) const
{
    const Bounds b = world.Transformed(lightView);
    const Vector3 lo = b.Min(), hi = b.Max();
    return hi.x >= -shadowRadius && lo.x <= shadowRadius && hi.y >= -shadowRadius && lo.y <= shadowRadius &&
           hi.z >= 0.0f && lo.z <= shadowDepth;
}

// Draws casters from up to but not including to, one instanced call for each run of equal keys.
// The program and the target must be bound already.
void GlDevice::DrawCasters(size_t from, size_t to, RenderStats& stats)
{
    const size_t base = items.size();  // casters' instances follow the seen renderers'
    size_t start = from;
    while (start < to) {
        size_t end = start + 1;
        // Sorting has put equal keys side by side, so a run ends at the first different one.
        while (end < to && casters[end].key == casters[start].key)
            ++end;
        const MeshBuffers& b = Buffers(casters[start].renderer->MeshData());
        BindInstances(base + start, b.vao);
        glDrawArraysInstanced(GL_TRIANGLES, 0, b.vertexCount, static_cast<GLsizei>(end - start));
        ++stats.drawCalls;
        stats.shadowCasters += static_cast<int>(end - start);
        start = end;
    }
}

// Returns the map to sample: the cached one alone while nothing that casts is moving.
uint32_t GlDevice::DrawShadowMap(RenderStats& stats)
{
    // Moving casters start at firstMovingCaster; if that is the end of the list there are none.
    const bool moving = firstMovingCaster < casters.size();
    if (stillShadowValid && !moving)
        return stillShadow.texture;
    glViewport(0, 0, shadowSize, shadowSize);
    glUseProgram(depthProgram);
    glUniformMatrix4fv(depthViewProj, 1, GL_FALSE, lightViewProj.m);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    // Back faces only, pushed a little further: no self-shadowing speckle on lit faces.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_FRONT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    // The resting casters are drawn only when CollectMeshes or a change of size has marked the
    // cached map as out of date.
    if (!stillShadowValid) {
        glBindFramebuffer(GL_FRAMEBUFFER, stillShadow.fbo);
        // Clearing depth works only with depth writes on, which were enabled above.
        glClear(GL_DEPTH_BUFFER_BIT);
        DrawCasters(0, firstMovingCaster, stats);
        stillShadowValid = true;
    }
    if (moving) {
        // Starts from a copy of the cached map and adds the moving casters. The depth test keeps
        // whichever is nearer the sun, and the cached map itself stays untouched for the next
        // frame.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, stillShadow.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, liveShadow.fbo);
        glBlitFramebuffer(0, 0, shadowSize, shadowSize, 0, 0, shadowSize, shadowSize, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, liveShadow.fbo);
        DrawCasters(firstMovingCaster, casters.size(), stats);
    }
    // Offset and culling are switched off again, or they would also apply to the sky and the sun's
    // quad later on.
    glDisable(GL_POLYGON_OFFSET_FILL);
    glCullFace(GL_BACK);
    glDisable(GL_CULL_FACE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return moving ? liveShadow.texture : stillShadow.texture;
}

// Called twice over the same sorted list: for opaque batches before the sky, for transparent ones
// after it. Each run of equal keys becomes one instanced draw, except for painted batches.
void GlDevice::DrawMeshes(bool transparent, RenderStats& stats)
{
    const uint32_t whiteTexture = TextureId(Textures::White());
    // Meshes are closed and wound clockwise seen from outside (left-handed space).
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glActiveTexture(GL_TEXTURE0);
    if (transparent) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Still tested against depth but not written, so one transparent surface does not cut out
        // another drawn later behind it.
        glDepthMask(GL_FALSE);
    }
    size_t start = 0;
    while (start < items.size()) {
        size_t end = start + 1;
        // The transparent, unlit, painted, mesh and texture parts must all agree for renderers to
        // share a draw.
        while (end < items.size() && items[end].key == items[start].key)
            ++end;
        const uint64_t key = items[start].key;
        if (((key >> 63) != 0) != transparent) {
            start = end;
            continue;
        }
        const MeshBuffers& b = Buffers(items[start].renderer->MeshData());
        // The texture id is read back from the low 32 bits of the key.
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(key & 0xffffffffu));
        // The white texture changes nothing: its lookup is left out.
        const bool textured = (key & 0xffffffffu) != whiteTexture;
        const bool unlit = ((key >> 62) & 1) != 0;
        // If the painted shader is refused, the condition fails and the batch is drawn below as an
        // ordinary one, without its paint.
        if (((key >> PAINTED_KEY_BIT) & 1) != 0 && UseLit(textured, unlit, true)) {
            // Each painted renderer has its own layer and cells: one draw each.
            for (size_t i = start; i < end; ++i) {
                DrawPainted(i, b);
                ++stats.drawCalls;
            }
            stats.instances += static_cast<int>(end - start);
            start = end;
            continue;
        }
        // The start is an index into items, which lie at the front of the instance buffer, so it
        // needs no offset as casters do.
        BindInstances(start, b.vao);
        UseLit(textured, unlit);
        glDrawArraysInstanced(GL_TRIANGLES, 0, b.vertexCount, static_cast<GLsizei>(end - start));
        ++stats.drawCalls;
        stats.instances += static_cast<int>(end - start);
        start = end;
    }
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    // Writing depth is on again for whatever follows; for opaque batches it never was off.
    glDepthMask(GL_TRUE);
}

// Draws the quads gathered so far with one texture and empties the list. The billboard program
// must be current, as DrawBillboards arranges.
void GlDevice::FlushBillboards(uint32_t texture, RenderStats& stats)
{
    // Nothing gathered means no draw, so the first change of texture, away from 0, does no harm.
    if (billboardData.empty())
        return;
    glBindVertexArray(dynamicVao);
    glBindBuffer(GL_ARRAY_BUFFER, dynamicVbo);
    const size_t bytes = billboardData.size() * sizeof(float);
    // Grows to twice the need, as the instance buffer does.
    if (bytes > billboardCapacity) {
        billboardCapacity = bytes * 2;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(billboardCapacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), billboardData.data());
    glBindTexture(GL_TEXTURE_2D, texture);
    // Nine floats make a vertex, so the float count divided by nine is what GL draws.
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(billboardData.size() / BILLBOARD_FLOATS));
    ++stats.drawCalls;
    // Clearing keeps the vector's capacity, which the reserve step in DrawBillboards measures
    // against.
    billboardData.clear();
}

// Builds quads for particles and trails on the processor, all in world space, and gathers
// neighbours with the same texture into one draw.
void GlDevice::DrawBillboards(RenderSystem& scene, const Camera& cam, const Matrix4& viewProj, RenderStats& stats)
{
    if (scene.ParticleSystems().empty() && scene.Trails().empty())
        return;
    const RenderSettings& settings = scene.settings;
    glUseProgram(particleProgram);
    glUniformMatrix4fv(particleUniforms.viewProj, 1, GL_FALSE, viewProj.m);
    Uniform3(particleUniforms.camPos, cam.Owner().Position());
    Uniform3(particleUniforms.fogColor, settings.fogColor);
    glUniform1f(particleUniforms.fogDensity, settings.fog ? settings.fogDensity : 0.0f);
    glUniform1i(particleUniforms.tex, 0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Meshes in front still hide the quads, but quads do not hide each other.
    glDepthMask(GL_FALSE);

    // Particles are spread along the camera's own right and up, so they always face the picture.
    const Vector3 right = cam.Owner().Right();
    const Vector3 up = cam.Owner().Up();
    const Vector3 eye = cam.Owner().Position();
    uint32_t texture = 0;
    // Makes room for a number of quads and returns where to write them. A change of texture, or
    // too little room, first draws what is waiting. The pointer is good only until the next call,
    // which may empty or move the data.
    auto reserve = [&](size_t quads, uint32_t tex) {
        if (tex != texture) {
            FlushBillboards(texture, stats);
            texture = tex;
        }
        const size_t need = billboardData.size() + quads * 6 * BILLBOARD_FLOATS;
        if (need > billboardData.capacity()) {
            FlushBillboards(texture, stats);  // keep within the buffer made at start-up
        }
        const size_t at = billboardData.size();
        billboardData.resize(at + quads * 6 * BILLBOARD_FLOATS);
        return billboardData.data() + at;
    };

    for (const ParticleSystem* ps : scene.ParticleSystems()) {
        const int n = ps->ParticleCount();
        if (n == 0)
            continue;
        const uint32_t tex = TextureId(ps->DrawMaterial().MainTexture());
        const ParticleSystem::Particle* particles = ps->Particles();
        const Color tint = ps->DrawMaterial().GetColor(PROP_COLOR);
        for (int i = 0; i < n;) {
            // 4096 quads fill the buffer made in FinishInit exactly, so a larger system is split
            // into several batches.
            const int batch = std::min(n - i, 4096);
            float* out = reserve(static_cast<size_t>(batch), tex);
            for (int k = 0; k < batch; ++k, ++i) {
                const ParticleSystem::Particle& p = particles[i];
                const Color c = ps->DrawColor(p) * tint;
                // Half the size to each side of the centre.
                const Vector3 rx = right * (p.size * 0.5f), uy = up * (p.size * 0.5f);
                PutQuad(out, p.position - rx - uy, p.position - rx + uy, p.position + rx + uy, p.position + rx - uy, c,
                        c, c, c, 0.0f, 1.0f);
            }
            stats.particles += batch;
        }
    }

    for (const TrailRenderer* t : scene.Trails()) {
        const int n = t->PointCount();
        if (n < 1)
            continue;
        const uint32_t tex = TextureId(t->DrawMaterial().MainTexture());
        const Vector3 head = t->Owner().Position();
        // n stored points and the object's present place make n segments, so at most n quads.
        float* out = reserve(static_cast<size_t>(n), tex);
        const float now = t->Now();
        // A trail time of zero would divide by zero in the ages.
        const float life = t->time > 1e-4f ? t->time : 1e-4f;
        // Index n is the object itself with age 0, which ties the ribbon to where the object is
        // now and not to its last stored point.
        auto pointAt = [&](int i) { return i < n ? t->PointAt(i).position : head; };
        auto ageAt = [&](int i) { return i < n ? Mathf::Clamp01((now - t->PointAt(i).birth) / life) : 0.0f; };
        int quads = 0;
        for (int i = 0; i < n; ++i) {
            const Vector3 a = pointAt(i), b = pointAt(i + 1);
            const Vector3 seg = b - a;
            // Two points in the same place give no direction for the ribbon's side, so the segment
            // is left out.
            if (seg.SqrMagnitude() < 1e-10f)
                continue;
            // At right angles to the segment and to the line from the eye, so the ribbon turns its
            // flat side to the camera.
            const Vector3 side = Vector3::Cross(seg, eye - a).Normalized();
            // age 0 is the newest end: start colour and width there.
            const float ta = ageAt(i), tb = ageAt(i + 1);
            const Color ca = Color::Lerp(t->startColor, t->endColor, ta);
            const Color cb = Color::Lerp(t->startColor, t->endColor, tb);
            // Halved, because the ribbon reaches this far to each side of its middle line.
            const float wa = Mathf::Lerp(t->startWidth, t->endWidth, ta) * 0.5f;
            const float wb = Mathf::Lerp(t->startWidth, t->endWidth, tb) * 0.5f;
            // u stays at 0.5, the middle of the texture, and v runs across the width, so the
            // texture shapes the ribbon's cross-section and not its length.
            PutQuad(out, a - side * wa, a + side * wa, b + side * wb, b - side * wb, ca, ca, cb, cb, 0.5f, 0.5f);
            ++quads;
        }
        // Gives back the room of skipped segments, or old floats would be drawn as quads. With 5
        // segments and 2 skipped, 2 × 54 = 108 floats go. Written quads have no gaps between them,
        // so the spare room is at the end.
        billboardData.resize(billboardData.size() - static_cast<size_t>(n - quads) * 6 * BILLBOARD_FLOATS);
    }
    // Draws what the last texture left waiting.
    FlushBillboards(texture, stats);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}
