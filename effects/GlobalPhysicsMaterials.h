#pragma once
// The surface list: element i of `phMatreials` names surface type i, index-aligned with
// the effects manager's impact effects. A data record (resources), not a scene object.

#include <string>
#include <vector>

#include "engine/core/TypeRegistry.h"

struct PhysicsMaterial;

struct GlobalPhysicsMaterials
{
    std::vector<PhysicsMaterial*> phMatreials;
    std::string resourceName;  // the resource it was loaded from, so fields can write it back

    // Position of `material` in the list, or -1 when it is not listed (or is null).
    int IndexOf(const PhysicsMaterial* material) const;
};

// In data the list is named by its resource: "materials": "GlobalPhysicsMaterials"; it is
// written as {"resource": name, "phMatreials": [...]}, which reads back the same.
template <>
struct FieldTraits<GlobalPhysicsMaterials*>
{
    static bool Read(const Json& v, GlobalPhysicsMaterials*& out, LoadContext& ctx);
    static Json Write(GlobalPhysicsMaterials* const& value, SaveContext& ctx);
};
