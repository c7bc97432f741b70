/*
 * Keeps one entry per registered C++ type in a process-wide table, reachable by type key or by
 * name. Add creates entries or returns the one already stored, and the lookups give null when
 * nothing matches. Searches on an entry start at the type itself and climb its base chain, so a
 * derived type's field or method hides one with the same name or hash further up.
 */
#include "engine/core/TypeRegistry.h"

#include <cxxabi.h>

#include <cstdlib>
#include <unordered_map>

#include "engine/core/Log.h"

namespace
{
// Entries are held through unique_ptr, so the raw pointers in the other containers stay valid
// while `owned` grows.
struct Registry
{
    std::vector<std::unique_ptr<TypeInfo>> owned;
    std::vector<TypeInfo*> all;
    std::unordered_map<std::string, TypeInfo*> byName;
    std::unordered_map<TypeKey, TypeInfo*> byKey;
};

Registry& Get()
{
    static Registry registry;
    return registry;
}
}  // namespace

const FieldInfo* TypeInfo::FindField(std::string_view fieldName) const
{
    for (const TypeInfo* t = this; t; t = t->base)
        for (const FieldInfo& f : t->fields)
            if (f.name == fieldName)
                return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(uint64_t hash) const
{
    for (const TypeInfo* t = this; t; t = t->base)
        for (const MethodInfo& m : t->methods)
            if (m.hash == hash)
                return &m;
    return nullptr;
}

bool TypeInfo::IsA(const TypeInfo& other) const
{
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == &other)
            return true;
    return false;
}

namespace TypeRegistry
{
TypeInfo* Find(std::string_view name)
{
    auto& r = Get();
    auto it = r.byName.find(std::string(name));
    return it == r.byName.end() ? nullptr : it->second;
}

TypeInfo* FindByKey(TypeKey key)
{
    auto& r = Get();
    auto it = r.byKey.find(key);
    return it == r.byKey.end() ? nullptr : it->second;
}

TypeInfo& Add(std::string_view name, TypeKey key)
{
    auto& r = Get();
    // The key decides identity: adding the same type again returns its first entry and ignores the
    // new name.
    if (TypeInfo* existing = FindByKey(key))
        return *existing;
    if (TypeInfo* clash = Find(name)) {
        Log::Warning("type name '%.*s' is registered twice; data will find the first", int(name.size()), name.data());
        (void)clash;
    }
    r.owned.push_back(std::make_unique<TypeInfo>());
    TypeInfo& info = *r.owned.back();
    info.name = std::string(name);
    info.key = key;
    r.all.push_back(&info);
    // emplace leaves a taken name alone, so after a clash the later type is found by key but not
    // by name.
    r.byName.emplace(info.name, &info);
    r.byKey.emplace(key, &info);
    return info;
}

const std::vector<TypeInfo*>& All()
{
    return Get().all;
}
}  // namespace TypeRegistry

namespace detail
{
std::string DemangledName(const char* mangled)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    // __cxa_demangle allocates with malloc, hence free; a null from a failed call is fine here.
    std::free(demangled);
    return name;
}
}  // namespace detail

void ReportArgumentMismatchImpl(Component& self, const char* operation)
{
    Log::WarningOnce(&self, "%s: operation '%s' was called without an argument of its parameter type", self.TypeName(),
                     operation);
}
