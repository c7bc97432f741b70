#include "engine/render/HumanoidFigure.h"

#include <cmath>
#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"

const std::array<const char*, HumanoidFigure::BONE_COUNT> HumanoidFigure::BONE_NAMES = {
    "Hips",          "Spine",        "Head",         "LeftUpperArm",  "LeftLowerArm", "RightUpperArm",
    "RightLowerArm", "LeftUpperLeg", "LeftLowerLeg", "RightUpperLeg", "RightLowerLeg"};

namespace
{
// One bone of the rest pose, for a figure 1.8 m tall. Positions are local to the
// parent bone; the part hangs from the joint (offset) with the given size.
struct BonePlacement
{
    int parent;  // index in BONE_NAMES, -1: the figure's object
    Vector3 joint;
    const char* mesh;
    Vector3 partOffset;
    Vector3 partSize;
    int material;  // 0 skin, 1 shirt, 2 pants
};

const BonePlacement REST_POSE[HumanoidFigure::BONE_COUNT] = {
    {-1, {0.0f, 0.92f, 0.0f}, "box", {0.0f, 0.02f, 0.0f}, {0.34f, 0.16f, 0.2f}, 2},     // Hips
    {0, {0.0f, 0.08f, 0.0f}, "box", {0.0f, 0.26f, 0.0f}, {0.4f, 0.52f, 0.22f}, 1},      // Spine
    {1, {0.0f, 0.56f, 0.0f}, "sphere", {0.0f, 0.12f, 0.0f}, {0.24f, 0.25f, 0.25f}, 0},  // Head
    {1, {-0.25f, 0.48f, 0.0f}, "box", {0.0f, -0.15f, 0.0f}, {0.11f, 0.32f, 0.12f}, 1},  // LeftUpperArm
    {3, {0.0f, -0.3f, 0.0f}, "box", {0.0f, -0.14f, 0.0f}, {0.09f, 0.3f, 0.1f}, 0},      // LeftLowerArm
    {1, {0.25f, 0.48f, 0.0f}, "box", {0.0f, -0.15f, 0.0f}, {0.11f, 0.32f, 0.12f}, 1},   // RightUpperArm
    {5, {0.0f, -0.3f, 0.0f}, "box", {0.0f, -0.14f, 0.0f}, {0.09f, 0.3f, 0.1f}, 0},      // RightLowerArm
    {0, {-0.1f, -0.04f, 0.0f}, "box", {0.0f, -0.22f, 0.0f}, {0.14f, 0.44f, 0.15f}, 2},  // LeftUpperLeg
    {7, {0.0f, -0.44f, 0.0f}, "box", {0.0f, -0.22f, 0.03f}, {0.12f, 0.44f, 0.18f}, 2},  // LeftLowerLeg
    {0, {0.1f, -0.04f, 0.0f}, "box", {0.0f, -0.22f, 0.0f}, {0.14f, 0.44f, 0.15f}, 2},   // RightUpperLeg
    {9, {0.0f, -0.44f, 0.0f}, "box", {0.0f, -0.22f, 0.03f}, {0.12f, 0.44f, 0.18f}, 2},  // RightLowerLeg
};
// Figures share one material per colour (named after it), so copies made from scene data
// find the same one and same-coloured parts batch together.
Material* FigureMaterial(Color c)
{
    auto byte = [](float v) { return static_cast<unsigned>(Mathf::Clamp01(v) * 255.0f + 0.5f); };
    char name[32];
    std::snprintf(name, sizeof name, "Figure %02x%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
    if (Material* m = Materials::FindDefined(name))
        return m;
    Material* m = Materials::Define(name, ShaderKind::Lit);
    m->SetColor(c);
    return m;
}
}  // namespace

GameObject* HumanoidFigure::Bone(std::string_view name) const
{
    for (int i = 0; i < BONE_COUNT; ++i)
        if (name == BONE_NAMES[static_cast<size_t>(i)])
            return bones[static_cast<size_t>(i)].Get();
    return nullptr;
}

void HumanoidFigure::OnAlive()
{
    Build();
}

void HumanoidFigure::Build()
{
    if (GameObject* hips = Owner().FindChild("Hips")) {
        // Made earlier (or by scene data): find the bones by name below the hips.
        bones[0] = hips;
        for (int i = 1; i < BONE_COUNT; ++i) {
            GameObject* parent = bones[static_cast<size_t>(REST_POSE[i].parent)].Get();
            bones[static_cast<size_t>(i)] = parent ? parent->FindChild(BONE_NAMES[static_cast<size_t>(i)]) : nullptr;
            if (!bones[static_cast<size_t>(i)])
                Log::Warning("HumanoidFigure on '%s': bone '%s' is missing", Owner().Name().c_str(),
                             BONE_NAMES[static_cast<size_t>(i)]);
        }
        return;
    }
    if (!(height > 0.1f) || !std::isfinite(height)) {
        Log::Warning("HumanoidFigure on '%s': height %g is not a size; using 1.8", Owner().Name().c_str(),
                     static_cast<double>(height));
        height = 1.8f;
    }
    const float s = height / 1.8f;
    Material* materials[3] = {FigureMaterial(skinColor), FigureMaterial(shirtColor), FigureMaterial(pantsColor)};

    World& world = Owner().GetWorld();
    for (int i = 0; i < BONE_COUNT; ++i) {
        const BonePlacement& place = REST_POSE[i];
        GameObject* parent = place.parent < 0 ? &Owner() : bones[static_cast<size_t>(place.parent)].Get();
        GameObject& bone = world.CreateObject(BONE_NAMES[static_cast<size_t>(i)], parent);
        bone.SetLayer(Owner().Layer());
        bone.SetLocalPosition(place.joint * s);
        MeshRenderer& part = bone.AddComponent<SkinnedMeshRenderer>();
        part.SetMesh(place.mesh);
        part.meshOffset = place.partOffset * s;
        part.meshScale = place.partSize * s;
        part.material = materials[place.material];
        bones[static_cast<size_t>(i)] = &bone;
    }
}

void CircleWalker::Update(float dt)
{
    if (radius <= 0.0f)
        return;
    // Degrees per second that give `speed` metres per second along the circle.
    angle = Mathf::Repeat(angle + speed / radius * Mathf::RAD2DEG * dt, 360.0f);
    const float a = angle * Mathf::DEG2RAD;
    const Vector3 p = center + Vector3{std::cos(a), 0.0f, std::sin(a)} * radius;
    const Vector3 heading{-std::sin(a), 0.0f, std::cos(a)};
    Owner().SetPosition({p.x, Owner().Position().y, p.z});
    Owner().SetRotation(Quaternion::LookRotation(heading));
}
