#pragma once
// A low-poly person built of parts on named bone objects, for characters without a
// model of their own. Rest pose: upright, facing +z, feet at y = 0 of the figure's
// object. Bones: Hips -> Spine -> Head and both arms (upper -> lower); Hips -> both
// legs (upper -> lower). Each bone has a SkinnedMeshRenderer part; bones keep unit scale, so
// an animator may turn them freely. A figure whose object already has a "Hips" child
// keeps it and builds nothing.

#include <array>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class GameObject;
class Material;

class HumanoidFigure : public Component
{
public:
    static constexpr int BONE_COUNT = 11;
    static const std::array<const char*, BONE_COUNT> BONE_NAMES;

    Color skinColor = Color::FromBytes(232, 186, 150);
    Color shirtColor = Color::FromBytes(52, 118, 196);
    Color pantsColor = Color::FromBytes(58, 62, 78);
    float height = 1.8f;  // metres, top of the head in the rest pose

    // A bone by name ("Hips", "Head", ...), or nullptr.
    GameObject* Bone(std::string_view name) const;
    GameObject* Hips() const { return bones[0].Get(); }
    GameObject* Head() const { return bones[2].Get(); }
    void Build();

protected:
    void OnAlive() override;

private:
    std::array<Handle<GameObject>, BONE_COUNT> bones{};  // a bone may be destroyed on its own
};

// Walks its object round a circle, facing the way it goes (for the viewer scene).
class CircleWalker : public Component
{
public:
    Vector3 center;
    float radius = 3.0f;  // metres
    float speed = 1.4f;   // metres per second
    float angle = 0.0f;   // degrees round the circle

protected:
    void Update(float dt) override;
};
