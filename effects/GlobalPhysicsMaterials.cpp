/*
 * Finds a surface's place in the list and converts a pointer to such a list to and from JSON by
 * way of its resource name.
 */
#include "effects/GlobalPhysicsMaterials.h"

#include "engine/core/Assets.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Serialization.h"
#include "engine/physics/PhysicsMaterial.h"

int GlobalPhysicsMaterials::IndexOf(const PhysicsMaterial* material) const
{
    if (!material)
        return -1;
    // Compares addresses, not contents: an equal but separate material is not found, and a
    // repeated one gives its lowest position.
    for (size_t i = 0; i < phMatreials.size(); ++i)
        if (phMatreials[i] == material)
            return static_cast<int>(i);
    return -1;
}

bool FieldTraits<GlobalPhysicsMaterials*>::Read(const Json& v, GlobalPhysicsMaterials*& out, LoadContext& ctx)
{
    if (v.is_null()) {
        out = nullptr;
        return true;
    }
    // Written back (the dump, copies) with its list beside the name; the name decides.
    const Json& named = v.is_object() && v.contains("resource") ? v["resource"] : v;
    // An object without "resource" arrives here as itself and is refused, since it is not a
    // string. The failing paths return before out is assigned, so the field keeps its earlier
    // value.
    if (!named.is_string() || !Assets::ValidName(named.get<std::string>())) {
        ctx.Problem(LogLevel::Warning, "expected the name of a surface material list, got %s",
                    JsonFile::Preview(v).c_str());
        return false;
    }
    const std::string name = named.get<std::string>();
    GlobalPhysicsMaterials* list = Resources::Load<GlobalPhysicsMaterials>(name);
    if (!list) {
        ctx.Problem(LogLevel::Warning, "surface material list '%s' could not be loaded", name.c_str());
        return false;
    }
    // Write puts this name out, so it has to be set on the list before the field is saved.
    list->resourceName = name;
    out = list;
    return true;
}

Json FieldTraits<GlobalPhysicsMaterials*>::Write(GlobalPhysicsMaterials* const& value, SaveContext& ctx)
{
    if (!value)
        return nullptr;
    return Json{{"resource", value->resourceName},
                {"phMatreials", FieldTraits<std::vector<PhysicsMaterial*>>::Write(value->phMatreials, ctx)}};
}
