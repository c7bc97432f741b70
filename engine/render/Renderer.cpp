/*
 * Settles what a renderer draws with and where it stands. A private material copy wins over the
 * shared one, and a mesh name is looked up once and then cached. Mesh renderers list themselves
 * with their world's render system while enabled.
 */
#include "engine/render/Renderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/PaintKit.h"
#include "engine/render/RenderSystem.h"

Renderer::~Renderer() = default;

void Renderer::SetSharedMaterial(Material* m)
{
    material = m;
    // Destroys the private copy, so pointers from an earlier GetMaterial are no longer valid.
    ownMaterial.reset();
}

Material* Renderer::GetMaterial()
{
    if (!ownMaterial) {
        const Material& source = material ? *material : *Materials::Default();
        ownMaterial = source.Clone(source.Name() + " (Instance)");
        ownMaterial->instance = true;
    }
    return ownMaterial.get();
}

Material& Renderer::DrawMaterial() const
{
    if (ownMaterial)
        return *ownMaterial;
    return material ? *material : *Materials::Default();
}

bool Renderer::IsVisible() const
{
    return IsActiveAndEnabled() && Camera::AnyCameraSees(WorldBounds());
}

MeshRenderer::~MeshRenderer()
{
    if (paint)
        PaintKit::Release(*this);
}

void MeshRenderer::SetMesh(std::string_view name)
{
    mesh = std::string(name);
    // MeshData looks a name up only while this is null, so the old mesh would stay without the
    // reset.
    resolved = nullptr;
    MeshData();
}

const Mesh& MeshRenderer::MeshData() const
{
    if (!resolved) {
        resolved = Meshes::Find(mesh);
        if (!resolved) {
            Log::Warning("MeshRenderer on '%s': no mesh named '%s' (box, sphere, capsule, cylinder, plane); "
                         "drawing a box",
                         Owner().Name().c_str(), mesh.c_str());
            // The box is cached like a real match, so the warning is not repeated on later calls.
            resolved = Meshes::Find("box");
        }
    }
    return *resolved;
}

Matrix4 MeshRenderer::ModelMatrix() const
{
    const Matrix4 world = Owner().LocalToWorld();
    if (meshOffset == Vector3::Zero() && meshScale == Vector3::One())
        return world;
    // Offset and scale act first, in the object's space, and its world transform follows.
    return world * Matrix4::TRS(meshOffset, Quaternion::Identity(), meshScale);
}

Bounds MeshRenderer::WorldBounds() const
{
    return MeshData().bounds.Transformed(ModelMatrix());
}

void MeshRenderer::OnAlive()
{
    // Fills the cache early, so a wrong name is reported before anything draws.
    MeshData();
}

void MeshRenderer::OnEnabled()
{
    membership.Join(this);
}
void MeshRenderer::OnDisabled()
{
    membership.Leave(this);
}
