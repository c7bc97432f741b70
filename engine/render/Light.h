#pragma once
// Lights: the directional sun (and moon) shine along their object's forward; point
// lights fall off to nothing at their range.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/RenderMembership.h"

enum class LightType
{
    Directional,
    Point,
};

class Light : public Component
{
public:
    LightType type = LightType::Directional;
    Color color = Color::White;
    float intensity = 1.0f;
    float range = 10.0f;  // metres, point lights

    Vector3 Direction() const;  // where a directional light shines

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    RenderMembership membership;
};

// Scene data: "lightType": "Directional" or "Point".
template <>
struct FieldTraits<LightType>
{
    static bool Read(const Json& v, LightType& out, LoadContext& ctx);
    static Json Write(const LightType& value, SaveContext& ctx);
};
