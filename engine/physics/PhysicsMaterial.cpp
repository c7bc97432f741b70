/*
 * Turns a material name into one shared PhysicsMaterial that lives in a process-wide table. Find
 * looks in the table first, then in the physics.json settings, then in the resources, and stores
 * whatever it ends up with, so later lookups of that name return the same pointer. Create puts a
 * material into the same table straight from code. The field traits load and save a material
 * pointer as its name and go through Find when reading.
 */
#include "engine/physics/PhysicsMaterial.h"

#include <fstream>
#include <memory>
#include <unordered_map>

#include "engine/core/Assets.h"
#include "engine/physics/PhysicsInternal.h"

namespace
{
// Lives for the whole run: colliders and effect lists keep raw pointers to them.
std::unordered_map<std::string, std::unique_ptr<PhysicsMaterial>>& Materials()
{
    // The map holds unique_ptrs, so a rehash moves only the owners and pointers handed out earlier
    // stay valid.
    static std::unordered_map<std::string, std::unique_ptr<PhysicsMaterial>> table;
    return table;
}

// Leaves `out` as it was when the key is absent (silently) or unusable (with a warning), so the
// struct's defaults act as fallback. The finite check also catches numbers too large for a float.
void ReadNumber(const Json& fields, const char* key, float& out, const std::string& where)
{
    const auto it = fields.find(key);
    if (it == fields.end())
        return;
    if (!it->is_number() || !std::isfinite(it->get<float>())) {
        Log::Warning("%s: \"%s\" must be a number; keeping %g", where.c_str(), key, out);
        return;
    }
    out = it->get<float>();
}
}  // namespace

PhysicsMaterial* PhysicsMaterial::Find(std::string_view name)
{
    if (name.empty())
        return nullptr;
    auto& table = Materials();
    const std::string key(name);
    if (auto it = table.find(key); it != table.end())
        return it->second.get();
    auto material = std::make_unique<PhysicsMaterial>();
    material->name = key;
    const Json& listed = PhysicsSettings::Get().materials;
    // An entry that is not an object counts as not listed and falls through to the resource
    // lookup.
    if (const auto it = listed.find(key); it != listed.end() && it->is_object()) {
        const std::string where = "physics.json: material '" + key + "'";
        ReadNumber(*it, "dynamicFriction", material->dynamicFriction, where);
        ReadNumber(*it, "staticFriction", material->staticFriction, where);
        ReadNumber(*it, "bounciness", material->bounciness, where);
    } else if (Assets::ValidName(key) && Assets::IsRegularFile(Assets::ResourcePath(key))) {
        if (const PhysicsMaterial* record = Resources::Load<PhysicsMaterial>(key)) {
            *material = *record;
            // The copy also overwrote the name; it must equal the table key again, because Write
            // saves it and Read looks it up.
            material->name = key;
        }
    } else {
        Log::Warning("physics material '%s' is neither in physics.json nor a resource; using default values",
                     key.c_str());
    }
    material->bounciness = Mathf::Clamp01(material->bounciness);
    PhysicsMaterial* result = material.get();
    // Names found nowhere are stored too, so their warning appears once and later lookups share
    // the default material.
    table.emplace(key, std::move(material));
    return result;
}

// A name created here before its first Find hides an entry of that name in physics.json, since
// Find checks the table first.
PhysicsMaterial* PhysicsMaterial::Create(std::string_view name, float friction, float bounciness)
{
    auto& table = Materials();
    const std::string key(name);
    if (table.contains(key)) {
        Log::Warning("physics material '%s' exists already; the existing one is kept", key.c_str());
        return table[key].get();
    }
    auto material = std::make_unique<PhysicsMaterial>();
    material->name = key;
    material->dynamicFriction = material->staticFriction = friction;
    material->bounciness = Mathf::Clamp01(bounciness);
    PhysicsMaterial* result = material.get();
    table.emplace(key, std::move(material));
    return result;
}

bool FieldTraits<PhysicsMaterial*>::Read(const Json& v, PhysicsMaterial*& out, LoadContext& ctx)
{
    if (v.is_null()) {
        out = nullptr;
        return true;
    }
    if (!v.is_string()) {
        ctx.Problem(LogLevel::Warning, "a physics material is given by its name, got %s", JsonKindName(v));
        return false;
    }
    out = PhysicsMaterial::Find(v.get<std::string>());
    return true;
}

Json FieldTraits<PhysicsMaterial*>::Write(PhysicsMaterial* const& value, SaveContext&)
{
    return value ? Json(value->name) : Json(nullptr);
}
