#pragma once
// Surface properties of colliders. Materials are shared by name: every collider that
// names "Concrete" holds the same object, so code can tell surfaces apart by identity.

#include <string>
#include <string_view>

#include "engine/core/TypeRegistry.h"

struct PhysicsMaterial
{
    std::string name;
    float dynamicFriction = 0.6f;
    float staticFriction = 0.6f;
    float bounciness = 0.0f;  // 0 no bounce .. 1 keeps all speed

    // The one material of that name: listed under "materials" in physics.json, else the
    // resource record of that name; created with default values (and a warning) otherwise.
    // Empty names yield nullptr (the default surface).
    static PhysicsMaterial* Find(std::string_view name);
    // A material made in code under a name not used yet (tests, generated levels).
    static PhysicsMaterial* Create(std::string_view name, float friction, float bounciness);
};

// In data a material is its name: "material": "Concrete".
template <>
struct FieldTraits<PhysicsMaterial*>
{
    static bool Read(const Json& v, PhysicsMaterial*& out, LoadContext& ctx);
    static Json Write(PhysicsMaterial* const& value, SaveContext& ctx);
};
