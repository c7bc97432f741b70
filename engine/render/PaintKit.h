#pragma once
// The paint-decal kit: decals projected from a spot (position and rotation, looking along
// its forward) onto the sides of an object's mesh facing the spot, into that renderer's
// paint layer (PaintSurface), and erased again by Restore. Colour, angle and the material
// property the layer is bound under are class-wide, as the kit's callers set them before
// a paint. Layers are made on an object's first paint, up to `maxObjects`; past that the
// layer painted longest ago is taken over. Headless runs keep the layers in memory, so
// their texels can be read back; a window's backend uploads only the changed rectangle.
//
// Tuning comes from assets/paint.json; the stored settings "paint.textureSize",
// "paint.maxObjects" and "paint.splats" (0 or 1) override it on this device.

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/Math.h"

class GameObject;
class MeshRenderer;
class PaintSurface;
class Texture;

struct PaintSettings
{
    int textureSize = 512;                        // texels along each side of one layer
    int maxObjects = 32;                          // renderers painted at once
    std::string textureProperty = "_SliceGuide";  // where a layer is bound on its renderer's material
    float metresPerSize = 0.25f;                  // footprint side in metres per unit of decal size
    bool splats = true;                           // bullet impacts leave a splat
    float splatSize = 1.2f;                       // in decal size units
    std::string splatTexture = "decal_splat";     // picture under assets/textures/
};

// A decal's options; the kit's callers pass one (the size).
struct PaintOptions
{
    float size = 1.0f;  // the footprint is size x metresPerSize metres across
};

namespace PaintKit
{
// Colour of the next decals (its alpha scales the decal's own).
void SetDecalColor(Color c);
Color DecalColor();
// Rotation of the next decals about the spot's forward, in degrees.
void SetDecalAngle(float degrees);
float DecalAngle();
// Which texture property of the target's material receives the paint layer.
void SetShaderPropertyName(std::string_view name);
const std::string& ShaderPropertyName();

// Projects `decal` from the spot onto every mesh renderer of `target` (its own, else those
// below it). False when nothing was painted (no renderer, no decal, bad numbers, or the
// footprint misses every side facing the spot).
bool Paint(GameObject& target, Vector3 spotPosition, Quaternion spotRotation, const Texture* decal,
           const PaintOptions& options);
// Erases paint within the same footprint, by the decal's coverage times the colour's alpha.
bool Restore(GameObject& target, Vector3 spotPosition, Quaternion spotRotation, const Texture* decal,
             const PaintOptions& options);
// A bullet's mark: the splat picture in `color`, a random turn, straight into the surface.
// Nothing when splats are off.
bool Splat(GameObject& target, Vector3 point, Vector3 normal, Color color);

// The renderer's layer, or nullptr while it has none.
PaintSurface* SurfaceOf(const MeshRenderer& renderer);
// Colour of the layer at a world point on the renderer's mesh box (clear when unpainted).
Color PaintAt(const MeshRenderer& renderer, Vector3 worldPoint, Vector3 worldNormal);
// Called by a renderer as it goes: its layer is free for another.
void Release(MeshRenderer& renderer);

int PaintedCount();
// Layers made so far (they are kept for reuse) and the bytes of picture they hold.
int LayerCount();
size_t MemoryBytes();

const PaintSettings& Settings();
// Reads the settings again and clears every layer (tests, and a changed device setting).
void ReloadSettings();
// For tests: settings given in code, every layer cleared.
void Configure(const PaintSettings& settings);
}  // namespace PaintKit
