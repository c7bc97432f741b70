#pragma once
// How field values travel between scene data (JSON) and C++ fields: the load and
// save contexts (ids, references, problem reports) and FieldTraits for each field type.

#include <array>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

// State of one scene, template or record load: where we are (for messages), the
// ids seen so far, and reference fix-ups that run once every object exists.
class LoadContext
{
public:
    explicit LoadContext(std::string file) : file(std::move(file)) {}

    // Logs "<file>: object 'o', component 'C', field 'f': <text>" and counts it.
    void Problem(LogLevel level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    std::string Where() const;

    void Defer(std::function<void()> fixup) { fixups.push_back(std::move(fixup)); }
    void RunFixups();

    // Resolves a reference node: null, {"ref": id} or {"extern": n}. Returns false
    // (after reporting) when the node is malformed or points nowhere.
    bool ResolveObject(const Json& node, GameObject*& out);
    bool ResolveComponent(const Json& node, Object*& out);

    std::string file;
    std::string object;
    std::string component;
    std::string field;
    int problems = 0;
    std::unordered_map<std::string, GameObject*> objects;
    std::unordered_map<std::string, Component*> components;
    const std::vector<Object*>* externals = nullptr;  // targets outside a copied subtree

private:
    std::vector<std::function<void()>> fixups;
};

// Turns fields back into data: references by id inside the written set, by
// extern index (copies) or by a readable path (the dump).
class SaveContext
{
public:
    Json Reference(const Object* target);

    std::unordered_map<const Object*, std::string> ids;
    std::vector<Object*>* externals = nullptr;
};

// "[i]", the location part of a list entry.
std::string IndexLabel(size_t index);

// Scoped "field" part of the context's location.
struct FieldScope
{
    FieldScope(LoadContext& ctx, std::string name) : ctx(ctx), saved(ctx.field)
    {
        ctx.field = saved.empty() ? std::move(name) : saved + "." + name;
    }
    ~FieldScope() { ctx.field = saved; }
    LoadContext& ctx;
    std::string saved;
};

const char* JsonKindName(const Json& v);

// A registered field of a component as data (null when the type has no such field), and
// setting one from data as a scene would; for tests, tools and the dump.
Json FieldValue(const Component& component, std::string_view field);
bool SetFieldValue(Component& component, std::string_view field, const Json& value);
bool ReadRecordFields(const TypeInfo& type, void* self, const Json& value, LoadContext& ctx);
Json WriteRecordFields(const TypeInfo& type, const void* self, SaveContext& ctx);

// Plain records (registered with RegisterRecord) are read field by field.
template <class T>
struct FieldTraits
{
    static bool Read(const Json& v, T& out, LoadContext& ctx)
    {
        if constexpr (std::is_enum_v<T>) {
            if (!v.is_number_integer()) {
                ctx.Problem(LogLevel::Warning, "expected a whole number, got %s", JsonKindName(v));
                return false;
            }
            out = static_cast<T>(v.get<int>());
            return true;
        } else {
            return ReadRecordFields(TypeOf<T>(), &out, v, ctx);
        }
    }
    static Json Write(const T& value, SaveContext& ctx)
    {
        if constexpr (std::is_enum_v<T>)
            return static_cast<int>(value);
        else
            return WriteRecordFields(TypeOf<T>(), &value, ctx);
    }
};

#define STREETPAINT_FIELD_TRAITS(T)                                                                                    \
    template <>                                                                                                        \
    struct FieldTraits<T>                                                                                              \
    {                                                                                                                  \
        using Type = T;                                                                                                \
        static bool Read(const Json& v, Type& out, LoadContext& ctx);                                                  \
        static Json Write(const Type& value, SaveContext& ctx);                                                        \
    };

STREETPAINT_FIELD_TRAITS(bool)
STREETPAINT_FIELD_TRAITS(int)
STREETPAINT_FIELD_TRAITS(unsigned)
STREETPAINT_FIELD_TRAITS(float)
STREETPAINT_FIELD_TRAITS(double)
STREETPAINT_FIELD_TRAITS(std::string)
STREETPAINT_FIELD_TRAITS(Vector2)
STREETPAINT_FIELD_TRAITS(Vector3)
STREETPAINT_FIELD_TRAITS(Quaternion)
STREETPAINT_FIELD_TRAITS(Color)

template <class U>
struct FieldTraits<std::vector<U>>
{
    static bool Read(const Json& v, std::vector<U>& out, LoadContext& ctx)
    {
        if (!v.is_array()) {
            ctx.Problem(LogLevel::Warning, "expected a list, got %s", JsonKindName(v));
            return false;
        }
        // Sized first: deferred reference fix-ups keep pointers to the elements.
        out.clear();
        out.resize(v.size());
        bool ok = true;
        for (size_t i = 0; i < v.size(); ++i) {
            FieldScope scope(ctx, IndexLabel(i));
            ok = FieldTraits<U>::Read(v[i], out[i], ctx) && ok;
        }
        return ok;
    }
    static Json Write(const std::vector<U>& value, SaveContext& ctx)
    {
        Json a = Json::array();
        for (const U& u : value)
            a.push_back(FieldTraits<U>::Write(u, ctx));
        return a;
    }
};

// std::vector<bool> has no element references; read it through plain bools.
template <>
struct FieldTraits<std::vector<bool>>
{
    static bool Read(const Json& v, std::vector<bool>& out, LoadContext& ctx);
    static Json Write(const std::vector<bool>& value, SaveContext& ctx);
};

template <class U, size_t N>
struct FieldTraits<std::array<U, N>>
{
    static bool Read(const Json& v, std::array<U, N>& out, LoadContext& ctx)
    {
        if (!v.is_array() || v.size() != N) {
            ctx.Problem(LogLevel::Warning, "expected a list of %zu, got %s", N, JsonKindName(v));
            return false;
        }
        bool ok = true;
        for (size_t i = 0; i < N; ++i)
            ok = FieldTraits<U>::Read(v[i], out[i], ctx) && ok;
        return ok;
    }
    static Json Write(const std::array<U, N>& value, SaveContext& ctx)
    {
        Json a = Json::array();
        for (const U& u : value)
            a.push_back(FieldTraits<U>::Write(u, ctx));
        return a;
    }
};

// Scene references are held by Handle<T> (below): a raw pointer to an object or a
// component dangles once its target is destroyed. Assets that outlive the scene
// (clips, materials, textures, mixer groups) specialise FieldTraits<Asset*> themselves.
template <class T>
struct FieldTraits<T*>
{
    static_assert(!std::is_base_of_v<Object, T>,
                  "a field that refers to a scene object or component must be a Handle<T>, not a raw pointer");
    static_assert(std::is_base_of_v<Object, T>,
                  "no FieldTraits for this pointer type: hold a scene reference (also to an interface) as a "
                  "Handle<T>, or specialise FieldTraits for an asset type");
};

// References to objects, components, or interfaces that components implement.
template <class T>
struct FieldTraits<Handle<T>>
{
    static bool Read(const Json& v, Handle<T>& out, LoadContext& ctx)
    {
        out.Reset();
        if (v.is_null())
            return true;
        Handle<T>* slot = &out;
        LoadContext* context = &ctx;
        const Json node = v;
        const std::string where = ctx.Where();
        // Targets may appear later in the file: resolve once everything exists.
        ctx.Defer([slot, context, node, where] {
            if constexpr (std::is_same_v<T, GameObject>) {
                GameObject* object = nullptr;
                if (context->ResolveObject(node, object))
                    *slot = object;
            } else {
                Object* target = nullptr;
                if (!context->ResolveComponent(node, target))
                    return;
                T* typed = dynamic_cast<T*>(target);
                if (!typed)
                    if (auto* obj = dynamic_cast<GameObject*>(target))
                        typed = obj->GetComponent<T>();
                if (!typed) {
                    Log::Warning("%s: reference %s has no component of the field's type", where.c_str(),
                                 node.dump().c_str());
                    ++context->problems;
                }
                *slot = typed;
            }
        });
        return true;
    }
    static Json Write(const Handle<T>& value, SaveContext& ctx)
    {
        // Get() is null once the target died, so the writer never touches freed memory.
        const T* target = value.Get();
        if constexpr (std::is_base_of_v<Object, T>)
            return ctx.Reference(target);
        else
            return ctx.Reference(dynamic_cast<const Object*>(target));
    }
};
