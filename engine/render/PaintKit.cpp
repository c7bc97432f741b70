/*
 * Paints decals onto mesh renderers by giving each painted one a texture layer of its own. Paint,
 * Restore and Splat go through Project, which finds the renderers, takes a layer slot for each in
 * Acquire, ties it to the renderer's material in Bind and writes texels in Rasterise. A layer
 * holds six cells, one for each side of the mesh's local bounding box, and PaintAt reads them back
 * with the same mapping. Slots, settings and the current colour, angle and property name live in
 * one static KitState; settings are read on first need, and applying new ones clears all paint.
 */
#include "engine/render/PaintKit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/PaintSurface.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace
{
// Which local axis a side faces along, and which axes run along its cell.
struct Side
{
    int axis;
    float sign;
    int uAxis;
    int vAxis;
};
// The index is axis * 2, plus 1 for the negative side. PaintAt computes it that way, so this order
// cannot change alone: facing down along y is 1 * 2 + 1 = 3.
constexpr Side SIDES[PaintSurface::SIDES] = {{0, 1.0f, 2, 1},  {0, -1.0f, 2, 1}, {1, 1.0f, 0, 2},
                                             {1, -1.0f, 0, 2}, {2, 1.0f, 0, 1},  {2, -1.0f, 0, 1}};
constexpr int MIN_TEXTURE_SIZE = 32;
constexpr int MAX_TEXTURE_SIZE = 4096;
constexpr int MAX_OBJECTS = 1024;
constexpr float MIN_SLIVER = 0.01f;  // metres given to the flat axis of a flat mesh
constexpr float MAX_SIZE_METRES = 1e6f;
constexpr int GUTTER = 1;  // texels kept clear around each cell, so filtering never reads a neighbour

struct KitState
{
    PaintSettings settings;
    bool loaded = false;
    Color color = Color::White;
    float angle = 0.0f;
    std::string property = "_SliceGuide";
    // Must stay the hash of `property`; SetShaderPropertyName sets both.
    uint64_t propertyHash = HashName("_SliceGuide");
    std::vector<std::unique_ptr<PaintSurface>> surfaces;  // kept for reuse; never shrinks but on a reload
    std::vector<MeshRenderer*> targets;                   // scratch: the renderers of one paint
    uint64_t paints = 0;
    uint32_t splatState = 0x2545F491u;  // the splats' own turn generator: no draw from the game's
    const Texture* splat = nullptr;
    // Tells "not looked up yet" from "looked up and not there", as `splat` is null in both cases.
    bool splatLooked = false;
};

KitState& State()
{
    static KitState state;
    return state;
}

// Later sources win: the struct's defaults, then paint.json, then the three Settings keys. A
// missing file is no error; a bad one is logged, and the keys still apply.
PaintSettings ReadSettings()
{
    PaintSettings s;
    const std::string path = Assets::Root() + "/paint.json";
    Json doc;
    std::string error;
    if (Assets::IsRegularFile(path)) {
        if (!Assets::ReadJsonFile(path, doc, error) || !doc.is_object()) {
            Log::Error("paint settings not read (%s); using the defaults",
                       error.empty() ? "not an object" : error.c_str());
        } else {
            JsonFile::Get(doc, "textureSize", s.textureSize, "paint.json", "paint");
            JsonFile::Get(doc, "maxObjects", s.maxObjects, "paint.json", "paint");
            JsonFile::Get(doc, "textureProperty", s.textureProperty, "paint.json", "paint");
            JsonFile::Get(doc, "metresPerSize", s.metresPerSize, "paint.json", "paint");
            JsonFile::Get(doc, "splats", s.splats, "paint.json", "paint");
            JsonFile::Get(doc, "splatSize", s.splatSize, "paint.json", "paint");
            JsonFile::Get(doc, "splatTexture", s.splatTexture, "paint.json", "paint");
        }
    }
    if (Settings::HasKey("paint.textureSize"))
        s.textureSize = Settings::GetInt("paint.textureSize", s.textureSize);
    if (Settings::HasKey("paint.maxObjects"))
        s.maxObjects = Settings::GetInt("paint.maxObjects", s.maxObjects);
    if (Settings::HasKey("paint.splats"))
        s.splats = Settings::GetInt("paint.splats", s.splats ? 1 : 0) != 0;
    return s;
}

// Keeps what the kit works with inside sane bounds, saying what was changed.
PaintSettings Checked(PaintSettings s)
{
    if (s.textureSize < MIN_TEXTURE_SIZE || s.textureSize > MAX_TEXTURE_SIZE) {
        const int fixed = std::clamp(s.textureSize, MIN_TEXTURE_SIZE, MAX_TEXTURE_SIZE);
        Log::Warning("paint: textureSize %d is outside %d..%d; %d used", s.textureSize, MIN_TEXTURE_SIZE,
                     MAX_TEXTURE_SIZE, fixed);
        s.textureSize = fixed;
    }
    if (s.maxObjects < 1 || s.maxObjects > MAX_OBJECTS) {
        const int fixed = std::clamp(s.maxObjects, 1, MAX_OBJECTS);
        Log::Warning("paint: maxObjects %d is outside 1..%d; %d used", s.maxObjects, MAX_OBJECTS, fixed);
        s.maxObjects = fixed;
    }
    // Written as !(x > 0) so that NaN is caught too, since comparisons like this are false for
    // NaN. A bad size falls back to a fixed value, not to the nearest bound as the integers above
    // do.
    if (!(s.metresPerSize > 0.0f) || s.metresPerSize > MAX_SIZE_METRES) {
        Log::Warning("paint: metresPerSize %g is not a size; 0.25 used", static_cast<double>(s.metresPerSize));
        s.metresPerSize = 0.25f;
    }
    if (!(s.splatSize > 0.0f) || s.splatSize > MAX_SIZE_METRES) {
        Log::Warning("paint: splatSize %g is not a size; 1.2 used", static_cast<double>(s.splatSize));
        s.splatSize = 1.2f;
    }
    if (s.textureProperty.empty())
        s.textureProperty = "_SliceGuide";
    return s;
}

void Unbind(PaintSurface& s)
{
    if (MeshRenderer* r = s.renderer.Get()) {
        if (r->paint == &s)
            r->paint = nullptr;
        // GetMaterial makes a copy for a renderer that has none, which would be waste here, so
        // such renderers are passed by.
        if (r->HasOwnMaterial()) {
            ShaderProperty prop("");
            // The name the layer was bound under, which may no longer be the kit's current one;
            // the lookup compares the hash alone.
            prop.hash = s.propertyHash;
            Material* m = r->GetMaterial();
            // Cleared only while this layer is still there, so a texture set by other code since
            // then is kept.
            if (m->GetTexture(prop) == &s.layer)
                m->SetTexture(prop, nullptr);
        }
    }
    s.renderer.Reset();
    s.inUse = false;
}

// Puts checked settings in force and drops all paint, even when the values are the same as before.
void Apply(const PaintSettings& settings)
{
    KitState& k = State();
    // Slots are never freed: a window's backend may hold their pictures' GL names. Their
    // pixels go, and come back at the new size when next used.
    for (auto& s : k.surfaces) {
        Unbind(*s);
        const uint32_t id = s->layer.backendId;
        s->layer = Texture();
        s->layer.backendId = id;
        s->layer.backendVersion = 0;
        s->ClearDirty();
    }
    k.settings = Checked(settings);
    k.surfaces.reserve(static_cast<size_t>(k.settings.maxObjects));
    k.targets.reserve(16);
    k.loaded = true;
    k.splat = nullptr;
    k.splatLooked = false;
    PaintKit::SetShaderPropertyName(k.settings.textureProperty);
}

KitState& Kit()
{
    KitState& k = State();
    if (!k.loaded)
        Apply(ReadSettings());
    return k;
}

// Shelf packing of the six cells at `density` texels per metre; false when they do not fit.
bool PackAt(const float w[6], const float h[6], const int order[6], float density, int size, PaintCell out[6])
{
    int x = 0, y = 0, shelf = 0;
    for (int n = 0; n < PaintSurface::SIDES; ++n) {
        // n is the place in line and k the side, so `out` stays indexed by side. With the tallest
        // side first, the first cell on a shelf sets its height.
        const int k = order[n];
        const int cw = std::max(2, static_cast<int>(std::ceil(w[k] * density)));
        const int ch = std::max(2, static_cast<int>(std::ceil(h[k] * density)));
        // The shelf is full, so a new one starts above its tallest cell. With size 256 and cells
        // of 100 x 100, each takes 102: two fit, the third would end at 306 and goes to x = 0, y =
        // 102.
        if (x + cw + 2 * GUTTER > size) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        // Fails when a cell is wider than an empty shelf or would run past the last row. `out` is
        // then half filled, which is why Layout packs into a trial array.
        if (x + cw + 2 * GUTTER > size || y + ch + 2 * GUTTER > size)
            return false;
        out[k] = {x + GUTTER, y + GUTTER, cw, ch};
        x += cw + 2 * GUTTER;
        shelf = std::max(shelf, ch + 2 * GUTTER);
    }
    return true;
}

// Cells for sides of these lengths in metres, at the highest even texel density that fits.
void Layout(const float w[6], const float h[6], int size, PaintCell out[6])
{
    int order[6] = {0, 1, 2, 3, 4, 5};
    std::sort(order, order + 6, [&](int a, int b) { return h[a] > h[b]; });
    float longest = 1e-6f;
    for (int k = 0; k < 6; ++k)
        longest = std::max({longest, w[k], h[k]});
    float lo = 0.0f, hi = static_cast<float>(size) / longest;
    // Density 0 gives cells of 2 x 2, and six of them with gutters are 24 texels wide, which fits
    // the smallest picture of 32. So `out` is valid even if no trial succeeds.
    PackAt(w, h, order, lo, size, out);
    // Halving search: lo is the best density that fitted, hi the upper limit still open. A 1 m
    // cube on a 256 picture ends with cells of 83 x 83, three to a shelf, since 3 x (83 + 2) =
    // 255.
    for (int step = 0; step < 24; ++step) {
        const float mid = 0.5f * (lo + hi);
        PaintCell trial[6];
        if (PackAt(w, h, order, mid, size, trial)) {
            lo = mid;
            std::copy(trial, trial + 6, out);
        } else {
            hi = mid;
        }
    }
}

float AxisLength(const Matrix4& m, int axis)
{
    // The matrix is stored as columns of four floats, and the length of an axis column is the
    // scale along that axis.
    const float* c = m.m + axis * 4;
    return std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
}

// Blanks the slot and lays out its cells for this renderer. The scale is read from the model
// matrix now, so if the object is scaled later the cells keep their texel sizes until the slot is
// prepared again.
void Prepare(PaintSurface& s, MeshRenderer& r)
{
    KitState& k = State();
    const int size = k.settings.textureSize;
    if (s.layer.Width() != size || s.layer.Height() != size) {
        const uint32_t id = s.layer.backendId;
        s.layer = Texture("paint layer", size, size, Color::Clear);
        s.layer.backendId = id;
        s.layer.backendVersion = 0;
    } else {
        std::memset(s.layer.MutablePixels(), 0, s.layer.Pixels().size());
    }
    const Bounds b = r.MeshData().bounds;
    Vector3 lo = b.Min(), sz = b.Size();
    for (int a = 0; a < 3; ++a)
        if (sz[a] < MIN_SLIVER) {
            // Gives an axis with no extent a thin box centred on the mesh: a plane at y = 0 spans
            // -0.005 to 0.005. Without it PaintAt could divide by zero.
            lo[a] -= MIN_SLIVER * 0.5f;
            sz[a] = MIN_SLIVER;
        }
    s.boundsMin = lo;
    s.boundsSize = sz;
    const Matrix4 model = r.ModelMatrix();
    float len[3];
    for (int a = 0; a < 3; ++a)
        len[a] = std::max(AxisLength(model, a) * sz[a], 1e-4f);
    float w[6], h[6];
    for (int k2 = 0; k2 < PaintSurface::SIDES; ++k2) {
        w[k2] = len[SIDES[k2].uAxis];
        h[k2] = len[SIDES[k2].vAxis];
    }
    Layout(w, h, size, s.cells);
    s.MarkAllDirty();
    s.layer.Apply();
}

// Gives the renderer's present surface, else a free slot, else a new slot while under maxObjects,
// else the one painted longest ago. The result is not null, because Checked keeps maxObjects at 1
// or more.
PaintSurface* Acquire(MeshRenderer& r)
{
    KitState& k = State();
    if (r.paint)
        return r.paint;
    // Only the first maxObjects slots are used (a lowered cap leaves the rest empty).
    const size_t usable = std::min(k.surfaces.size(), static_cast<size_t>(k.settings.maxObjects));
    PaintSurface* slot = nullptr;
    for (size_t i = 0; i < usable && !slot; ++i)
        if (!k.surfaces[i]->inUse)
            slot = k.surfaces[i].get();
    if (!slot && usable < static_cast<size_t>(k.settings.maxObjects)) {
        k.surfaces.push_back(std::make_unique<PaintSurface>());
        slot = k.surfaces.back().get();
    }
    if (!slot) {
        // Every layer is taken: the one painted longest ago goes to the new object.
        for (size_t i = 0; i < usable; ++i)
            if (!slot || k.surfaces[i]->lastPainted < slot->lastPainted)
                slot = k.surfaces[i].get();
        Unbind(*slot);
    }
    Prepare(*slot, r);
    slot->inUse = true;
    slot->renderer = &r;
    r.paint = slot;
    return slot;
}

// Binds the layer under the current property name (again after a change of name or material).
void Bind(PaintSurface& s, MeshRenderer& r)
{
    KitState& k = State();
    // This is the renderer's own copy, so the layer does not show on other objects that share the
    // material.
    Material* m = r.GetMaterial();
    ShaderProperty prop("");
    prop.hash = k.propertyHash;
    if (s.propertyHash != k.propertyHash || m->GetTexture(prop) != &s.layer) {
        if (s.propertyHash != k.propertyHash) {
            ShaderProperty old("");
            old.hash = s.propertyHash;
            if (m->GetTexture(old) == &s.layer)
                m->SetTexture(old, nullptr);
        }
        // Set by name and not by hash, since Slot stores the name when it has to add the property.
        m->SetTexture(k.property, &s.layer);
        s.propertyHash = k.propertyHash;
    }
}

// The projector's frame in world space: the decal lies across right and up, and forward points at
// the surface. footprint is the decal's width, and cosA and sinA turn it about forward.
struct Spot
{
    Vector3 origin, right, up, forward;
    float footprint = 1.0f;  // metres
    float cosA = 1.0f, sinA = 0.0f;
};

uint8_t ToByte(float v)
{
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Projects the decal into every cell of a side facing the spot. True when a texel changed.
bool Rasterise(PaintSurface& s, const Matrix4& model, const Spot& spot, const Texture& decal, Color color, bool erase)
{
    const int dw = decal.Width(), dh = decal.Height();
    if (dw <= 0 || dh <= 0)
        return false;
    const uint8_t* src = decal.Pixels().data();
    uint8_t* dst = s.layer.MutablePixels();
    const int stride = s.layer.Width();
    bool changed = false;
    const float invF = 1.0f / spot.footprint;
    for (int k = 0; k < PaintSurface::SIDES; ++k) {
        const Side& side = SIDES[k];
        const PaintCell& c = s.cells[k];
        Vector3 o = s.boundsMin, u, v, out;
        if (side.sign > 0.0f)
            o[side.axis] += s.boundsSize[side.axis];
        u[side.uAxis] = s.boundsSize[side.uAxis];
        v[side.vAxis] = s.boundsSize[side.vAxis];
        out[side.axis] = side.sign;
        const Vector3 ow = model.MultiplyPoint(o);
        const Vector3 uw = model.MultiplyVector(u);
        const Vector3 vw = model.MultiplyVector(v);
        Vector3 n = Vector3::Cross(uw, vw);
        // The cross product may point inward, depending on the side and on a mirrored scale, so it
        // is turned to agree with the outward axis.
        if (Vector3::Dot(n, model.MultiplyVector(out)) < 0.0f)
            n = -n;
        if (!(Vector3::Dot(n, spot.forward) < 0.0f))
            continue;  // turned away from the spot, or edge on
        // World steps from one texel to the next along the cell's two axes; d0 is the centre of
        // texel (0, 0) as seen from the spot. With 83 texels on 1 m and a footprint of 0.3 m, the
        // decal covers about 25 texels.
        const Vector3 di = uw / static_cast<float>(c.w), dj = vw / static_cast<float>(c.h);
        const Vector3 d0 = ow + di * 0.5f + dj * 0.5f - spot.origin;
        // Spot-space coordinates are affine in the texel indices.
        const float a0 = Vector3::Dot(d0, spot.right) * invF, ai = Vector3::Dot(di, spot.right) * invF,
                    aj = Vector3::Dot(dj, spot.right) * invF;
        const float b0 = Vector3::Dot(d0, spot.up) * invF, bi = Vector3::Dot(di, spot.up) * invF,
                    bj = Vector3::Dot(dj, spot.up) * invF;
        const float z0 = Vector3::Dot(d0, spot.forward), zi = Vector3::Dot(di, spot.forward),
                    zj = Vector3::Dot(dj, spot.forward);
        // s and t are decal coordinates: turned by the angle, then shifted by 0.5 so that the
        // spot's axis meets the middle of the decal and 0 to 1 covers it.
        const float s0 = a0 * spot.cosA + b0 * spot.sinA + 0.5f, si = ai * spot.cosA + bi * spot.sinA,
                    sj = aj * spot.cosA + bj * spot.sinA;
        const float t0 = -a0 * spot.sinA + b0 * spot.cosA + 0.5f, ti = -ai * spot.sinA + bi * spot.cosA,
                    tj = -aj * spot.sinA + bj * spot.cosA;
        const float det = si * tj - sj * ti;
        if (!(std::fabs(det) > 1e-12f))
            continue;
        float iMin = 1e30f, iMax = -1e30f, jMin = 1e30f, jMax = -1e30f;
        // Takes the decal's four corners back to texel indices through the inverse of the 2 x 2
        // map; their box limits the loops below. Bit 0 of `corner` is s and bit 1 is t.
        for (int corner = 0; corner < 4; ++corner) {
            const float ds = static_cast<float>(corner & 1) - s0, dt = static_cast<float>(corner >> 1) - t0;
            const float i = (tj * ds - sj * dt) / det, j = (-ti * ds + si * dt) / det;
            iMin = std::min(iMin, i);
            iMax = std::max(iMax, i);
            jMin = std::min(jMin, j);
            jMax = std::max(jMax, j);
        }
        if (!std::isfinite(iMin) || !std::isfinite(iMax) || !std::isfinite(jMin) || !std::isfinite(jMax))
            continue;
        // A face seen almost edge on maps the footprint to huge texel ranges: clamp them to
        // the cell while still floats, since a float beyond the int range has no int value.
        const auto texel = [](float v, int size) {
            return static_cast<int>(std::clamp(v, -2.0f, static_cast<float>(size) + 2.0f));
        };
        // One spare texel each way allows for rounding; the exact test is made for each texel.
        const int i0 = std::max(0, texel(std::floor(iMin), c.w) - 1);
        const int i1 = std::min(c.w - 1, texel(std::ceil(iMax), c.w) + 1);
        const int j0 = std::max(0, texel(std::floor(jMin), c.h) - 1);
        const int j1 = std::min(c.h - 1, texel(std::ceil(jMax), c.h) + 1);
        if (i0 > i1 || j0 > j1)
            continue;
        int hitX0 = stride, hitY0 = stride, hitX1 = -1, hitY1 = -1;
        for (int j = j0; j <= j1; ++j) {
            const float fj = static_cast<float>(j);
            for (int i = i0; i <= i1; ++i) {
                const float fi = static_cast<float>(i);
                const float sv = s0 + fi * si + fj * sj;
                const float tv = t0 + fi * ti + fj * tj;
                if (sv < 0.0f || sv >= 1.0f || tv < 0.0f || tv >= 1.0f)
                    continue;
                if (z0 + fi * zi + fj * zj < 0.0f)
                    continue;  // behind the spot
                const int px = std::min(dw - 1, static_cast<int>(sv * static_cast<float>(dw)));
                const int py = std::min(dh - 1, static_cast<int>(tv * static_cast<float>(dh)));
                const uint8_t* d = src + (static_cast<size_t>(py) * dw + px) * 4;
                // Decal alpha times colour alpha is the strength, for erasing as well as for
                // painting.
                const float m = d[3] * (1.0f / 255.0f) * color.a;
                if (m <= 0.0f)
                    continue;
                uint8_t* p = dst + (static_cast<size_t>(c.y + j) * stride + c.x + i) * 4;
                const float oldA = p[3] * (1.0f / 255.0f);
                if (erase) {
                    // Erasing lowers the alpha and leaves the colour: full paint under strength
                    // 0.25 goes from 255 to 191.
                    p[3] = ToByte(oldA * (1.0f - m));
                } else {
                    // "Over" blending with straight alpha, so the colour sum is divided by the new
                    // alpha. Old alpha 0.5 under strength 0.5 gives keep 0.25 and outA 0.75: the
                    // new colour weighs two thirds and the old one third.
                    const float keep = oldA * (1.0f - m);
                    const float outA = m + keep;
                    const float inv = outA > 0.0f ? 1.0f / outA : 0.0f;
                    const float cr = d[0] * (1.0f / 255.0f) * color.r, cg = d[1] * (1.0f / 255.0f) * color.g,
                                cb = d[2] * (1.0f / 255.0f) * color.b;
                    p[0] = ToByte((cr * m + p[0] * (1.0f / 255.0f) * keep) * inv);
                    p[1] = ToByte((cg * m + p[1] * (1.0f / 255.0f) * keep) * inv);
                    p[2] = ToByte((cb * m + p[2] * (1.0f / 255.0f) * keep) * inv);
                    p[3] = ToByte(outA);
                }
                hitX0 = std::min(hitX0, c.x + i);
                hitX1 = std::max(hitX1, c.x + i);
                hitY0 = std::min(hitY0, c.y + j);
                hitY1 = std::max(hitY1, c.y + j);
            }
        }
        if (hitX1 >= 0) {
            // The hit bounds are inclusive while MarkDirty takes exclusive ends, hence the + 1.
            s.MarkDirty(hitX0, hitY0, hitX1 + 1, hitY1 + 1);
            changed = true;
        }
    }
    return changed;
}

bool ValidSpot(const char* what, const GameObject& target, Vector3 position, Quaternion rotation, const Texture* decal,
               float size)
{
    if (!decal) {
        Log::WarningOnce(&target, "paint kit: %s on '%s' without a decal texture; nothing is painted", what,
                         target.Name().c_str());
        return false;
    }
    const bool finite = position.IsFinite() && std::isfinite(rotation.x) && std::isfinite(rotation.y) &&
                        std::isfinite(rotation.z) && std::isfinite(rotation.w);
    const float q =
        rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z + rotation.w * rotation.w;
    if (!finite || !(q > 1e-12f)) {
        Log::WarningOnce(&target, "paint kit: %s on '%s' from a spot that is not a placement; nothing is painted", what,
                         target.Name().c_str());
        return false;
    }
    if (!(size > 0.0f) || size > MAX_SIZE_METRES) {
        Log::WarningOnce(&target, "paint kit: %s on '%s' with decal size %g; nothing is painted", what,
                         target.Name().c_str(), static_cast<double>(size));
        return false;
    }
    return true;
}

bool Project(const char* what, GameObject& target, Vector3 position, Quaternion rotation, const Texture* decal,
             float size, Color color, float angle, bool erase)
{
    KitState& k = Kit();
    if (!ValidSpot(what, target, position, rotation, decal, size))
        return false;
    k.targets.clear();
    target.GetComponents<MeshRenderer>(k.targets);
    // Children are painted only when the target has no renderer itself.
    if (k.targets.empty())
        target.FindAllInChildren<MeshRenderer>(k.targets);
    if (k.targets.empty())
        return false;
    const Quaternion q = rotation.Normalized();
    Spot spot;
    spot.origin = position;
    spot.right = q * Vector3::Right();
    spot.up = q * Vector3::Up();
    spot.forward = q * Vector3::Forward();
    spot.footprint = size * k.settings.metresPerSize;
    const float radians = std::isfinite(angle) ? angle * Mathf::DEG2RAD : 0.0f;
    spot.cosA = std::cos(radians);
    spot.sinA = std::sin(radians);
    bool any = false;
    // Raised before the loop, so layers painted in this call rank as newest when Acquire looks for
    // one to reuse.
    ++k.paints;
    for (MeshRenderer* r : k.targets) {
        if (erase && !r->paint)
            continue;  // nothing there to erase
        PaintSurface* s = Acquire(*r);
        Bind(*s, *r);
        s->lastPainted = k.paints;
        if (Rasterise(*s, r->ModelMatrix(), spot, *decal, color, erase)) {
            s->layer.Apply();
            any = true;
        }
    }
    return any;
}
}  // namespace

// Grows the dirty box to take in the new one; x1 and y1 are exclusive. On a clean surface the old
// numbers are stale, so they are replaced and not merged.
void PaintSurface::MarkDirty(int x0, int y0, int x1, int y1)
{
    if (!Dirty()) {
        dirtyX0 = x0;
        dirtyY0 = y0;
        dirtyX1 = x1;
        dirtyY1 = y1;
        return;
    }
    dirtyX0 = std::min(dirtyX0, x0);
    dirtyY0 = std::min(dirtyY0, y0);
    dirtyX1 = std::max(dirtyX1, x1);
    dirtyY1 = std::max(dirtyY1, y1);
}

namespace PaintKit
{
void SetDecalColor(Color c)
{
    State().color = c;
}
Color DecalColor()
{
    return State().color;
}
void SetDecalAngle(float degrees)
{
    State().angle = std::isfinite(degrees) ? degrees : 0.0f;
}
float DecalAngle()
{
    return State().angle;
}
// Layers already bound keep the old property until their renderer is next painted, when Bind moves
// them.
void SetShaderPropertyName(std::string_view name)
{
    KitState& k = State();
    if (name.empty()) {
        Log::WarningOnce("paint kit: an empty shader property name is refused; the last one stays");
        return;
    }
    if (k.property == name)
        return;
    k.property = std::string(name);
    k.propertyHash = HashName(name);
}
const std::string& ShaderPropertyName()
{
    return State().property;
}

bool Paint(GameObject& target, Vector3 spotPosition, Quaternion spotRotation, const Texture* decal,
           const PaintOptions& options)
{
    const KitState& k = State();
    return Project("a decal", target, spotPosition, spotRotation, decal, options.size, k.color, k.angle, false);
}

// The same path as Paint with erase set: the decal serves as a mask through its alpha, and its
// colours play no part.
bool Restore(GameObject& target, Vector3 spotPosition, Quaternion spotRotation, const Texture* decal,
             const PaintOptions& options)
{
    const KitState& k = State();
    return Project("a restore", target, spotPosition, spotRotation, decal, options.size, k.color, k.angle, true);
}

bool Splat(GameObject& target, Vector3 point, Vector3 normal, Color color)
{
    KitState& k = Kit();
    if (!k.settings.splats)
        return false;
    if (!k.splatLooked) {
        k.splatLooked = true;
        k.splat = Textures::Find(k.settings.splatTexture);
    }
    if (!k.splat)
        return false;  // Find has said why, once
    const float length = normal.Magnitude();
    if (!(length > 1e-6f) || !std::isfinite(length))
        return false;
    const Vector3 n = normal / length;
    // The spot looks against the normal, into the surface. On level ground the normal runs along
    // up, which would leave no sideways axis, so forward serves as the up hint there.
    const Quaternion rotation =
        Quaternion::LookRotation(-n, std::fabs(n.y) > 0.99f ? Vector3::Forward() : Vector3::Up());
    k.splatState = k.splatState * 1664525u + 1013904223u;
    // The top 24 bits scaled by 360 / 2^24 give an angle from 0 to just under 360, and 24 bits fit
    // a float exactly.
    const float angle = static_cast<float>(k.splatState >> 8) * (360.0f / 16777216.0f);
    // Half a footprint off the surface, 1.2 x 0.25 x 0.5 = 0.15 m at the fallback sizes. Rasterise
    // drops texels behind the spot, so this lets parts that rise a little above the point be
    // painted too.
    const float lift = k.settings.splatSize * k.settings.metresPerSize * 0.5f;
    return Project("a splat", target, point + n * lift, rotation, k.splat, k.settings.splatSize, color, angle, false);
}

PaintSurface* SurfaceOf(const MeshRenderer& renderer)
{
    return renderer.paint;
}

// Picks the side by the largest part of the local normal, with ties going to x, then y. A point
// outside the box reads the nearest edge texel, and an unpainted renderer gives Clear.
Color PaintAt(const MeshRenderer& renderer, Vector3 worldPoint, Vector3 worldNormal)
{
    const PaintSurface* s = renderer.paint;
    if (!s)
        return Color::Clear;
    const Matrix4 inverse = renderer.ModelMatrix().Inverse();
    const Vector3 p = inverse.MultiplyPoint(worldPoint);
    const Vector3 n = inverse.MultiplyVector(worldNormal);
    const Vector3 an{std::fabs(n.x), std::fabs(n.y), std::fabs(n.z)};
    const int axis = an.x >= an.y && an.x >= an.z ? 0 : (an.y >= an.z ? 1 : 2);
    const int k = axis * 2 + (n[axis] >= 0.0f ? 0 : 1);
    const Side& side = SIDES[k];
    const PaintCell& c = s->cells[k];
    const float u = (p[side.uAxis] - s->boundsMin[side.uAxis]) / s->boundsSize[side.uAxis];
    const float v = (p[side.vAxis] - s->boundsMin[side.vAxis]) / s->boundsSize[side.vAxis];
    const int x = c.x + std::clamp(static_cast<int>(u * static_cast<float>(c.w)), 0, c.w - 1);
    const int y = c.y + std::clamp(static_cast<int>(v * static_cast<float>(c.h)), 0, c.h - 1);
    return s->layer.GetPixel(x, y);
}

// Gives up the slot but keeps its pixels for reuse, so LayerCount and MemoryBytes still count it
// while PaintedCount does not.
void Release(MeshRenderer& renderer)
{
    if (PaintSurface* s = renderer.paint) {
        renderer.paint = nullptr;
        s->renderer.Reset();
        s->inUse = false;
    }
}

int PaintedCount()
{
    int n = 0;
    for (const auto& s : State().surfaces)
        n += s->inUse;
    return n;
}

int LayerCount()
{
    int n = 0;
    for (const auto& s : State().surfaces)
        n += s->Bytes() > 0;
    return n;
}

size_t MemoryBytes()
{
    size_t bytes = 0;
    for (const auto& s : State().surfaces)
        bytes += s->Bytes();
    return bytes;
}

const PaintSettings& Settings()
{
    return Kit().settings;
}

void ReloadSettings()
{
    Apply(ReadSettings());
}

// Counts as loading: after it, paint.json is not read until ReloadSettings is called.
void Configure(const PaintSettings& settings)
{
    Apply(settings);
}
}  // namespace PaintKit
