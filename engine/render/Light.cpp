/*
 * Keeps a light joined to the render membership while it is enabled, and reads and writes the
 * light type as a scene string.
 */
#include "engine/render/Light.h"

#include "engine/core/GameObject.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Serialization.h"
#include "engine/render/RenderSystem.h"

Vector3 Light::Direction() const
{
    return Owner().Forward();
}

void Light::OnEnabled()
{
    membership.Join(this);
}
void Light::OnDisabled()
{
    membership.Leave(this);
}

// The match is exact, so "point" is refused; on a refusal `out` keeps the value the caller had.
bool FieldTraits<LightType>::Read(const Json& v, LightType& out, LoadContext& ctx)
{
    if (v.is_string() && v.get<std::string>() == "Directional") {
        out = LightType::Directional;
        return true;
    }
    if (v.is_string() && v.get<std::string>() == "Point") {
        out = LightType::Point;
        return true;
    }
    ctx.Problem(LogLevel::Warning, "expected \"Directional\" or \"Point\", got %s", JsonFile::Preview(v).c_str());
    return false;
}

Json FieldTraits<LightType>::Write(const LightType& value, SaveContext&)
{
    return value == LightType::Point ? "Point" : "Directional";
}
