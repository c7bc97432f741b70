#pragma once
// Things that draw in the 3D pass. A renderer holds a shared material; asking for
// its own material makes a private copy once, so changes to it touch no other renderer.
// Hiding a renderer is disabling the component.

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/render/Geometry.h"
#include "engine/render/Material.h"
#include "engine/render/RenderMembership.h"

class Mesh;
class PaintSurface;

class Renderer : public Component
{
public:
    ~Renderer() override;

    Material* material = nullptr;  // the shared material (scene data); nullptr draws "Default"

    Material* SharedMaterial() const { return material; }
    // Replaces the shared material and drops this renderer's own copy.
    void SetSharedMaterial(Material* m);
    // This renderer's own copy of its material, made on the first call; the shared
    // material stays as it is (flashes and tints go here).
    Material* GetMaterial();
    Material* MaterialInstance() { return GetMaterial(); }
    bool HasOwnMaterial() const { return ownMaterial != nullptr; }
    // The own copy if one was made, else nullptr; never makes one.
    const Material* OwnMaterial() const { return ownMaterial.get(); }
    // What the renderer draws with: its own copy, else the shared material, else "Default".
    Material& DrawMaterial() const;

    virtual Bounds WorldBounds() const = 0;
    // Whether any enabled camera sees the renderer's bounds now.
    bool IsVisible() const;

protected:
    RenderMembership membership;

private:
    std::unique_ptr<Material> ownMaterial;
};

// A mesh placed with its object: a built-in primitive by name, optionally moved and
// scaled inside the object (so bones of a figure keep unit scale).
class MeshRenderer : public Renderer
{
public:
    ~MeshRenderer() override;

    std::string mesh = "box";
    Vector3 meshOffset;  // metres, in the object's space
    Vector3 meshScale = Vector3::One();

    void SetMesh(std::string_view name);
    const Mesh& MeshData() const;
    Matrix4 ModelMatrix() const;
    Bounds WorldBounds() const override;

    // The backend's note for its cached shadow map: where the renderer last cast from,
    // and for how many frames in a row it has stayed there.
    mutable Matrix4 castModel;
    mutable int castStillFrames = 0;

    // The paint kit's layer of this renderer, or nullptr while it is unpainted.
    PaintSurface* paint = nullptr;

protected:
    void OnAlive() override;
    void OnEnabled() override;
    void OnDisabled() override;

private:
    mutable const Mesh* resolved = nullptr;
};

// A mesh renderer on a character's body: the parts of a humanoid figure. Drawn like any
// mesh renderer; code that looks for a character's body looks for this type.
class SkinnedMeshRenderer : public MeshRenderer
{};
