#pragma once
// Registered component and record types: their names (as scene data spells them),
// fields (set from data, read by the dump and by tests) and operations (message
// receivers, delayed calls and scene-bound event calls), registered once per type.

#include <any>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/GameObject.h"

using Json = nlohmann::json;
class LoadContext;
class SaveContext;

struct FieldInfo
{
    std::string name;
    // Reads `value` into the field of `self`; reports problems through the context.
    std::function<bool(void* self, const Json& value, LoadContext& ctx)> read;
    std::function<Json(const void* self, SaveContext& ctx)> write;
};

struct MethodInfo
{
    std::string name;
    uint64_t hash = 0;
    TypeKey argType = nullptr;  // nullptr: no parameter
    std::function<void(Component&, const MessageArg&)> invoke;
    // For calls bound in scene data: parse a constant argument of the parameter's type.
    std::function<bool(const Json& value, LoadContext& ctx, std::any& out)> parseConstant;
    std::function<MessageArg(const std::any& constant)> constantArg;
};

enum HookBits : uint8_t
{
    HOOK_UPDATE = 1,
    HOOK_FIXED_UPDATE = 2,
    HOOK_AFTER_UPDATE = 4,
};

struct TypeInfo
{
    std::string name;
    TypeKey key = nullptr;
    const TypeInfo* base = nullptr;
    bool isComponent = false;
    uint8_t hooks = 0;
    int order = 0;  // per-frame hooks run by ascending order, then creation
    std::function<std::unique_ptr<Component>()> createComponent;
    std::function<std::shared_ptr<void>()> createRecord;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;

    // Both search the base types too.
    const FieldInfo* FindField(std::string_view fieldName) const;
    const MethodInfo* FindMethod(uint64_t hash) const;
    bool IsA(const TypeInfo& other) const;
};

namespace TypeRegistry
{
TypeInfo* Find(std::string_view name);
TypeInfo* FindByKey(TypeKey key);
// Creates the entry, or returns the existing one of that name.
TypeInfo& Add(std::string_view name, TypeKey key);
const std::vector<TypeInfo*>& All();
} // namespace TypeRegistry

template <class T>
struct FieldTraits;

namespace detail
{
// Tells which per-frame hooks a component type overrides, so the world only
// iterates components that have work to do.
template <class T>
struct HookProbe : T
{
    static constexpr uint8_t Bits()
    {
        uint8_t bits = 0;
        if (!std::is_same_v<decltype(&HookProbe::Update), void (Component::*)(float)>)
            bits |= HOOK_UPDATE;
        if (!std::is_same_v<decltype(&HookProbe::FixedUpdate), void (Component::*)(float)>)
            bits |= HOOK_FIXED_UPDATE;
        if (!std::is_same_v<decltype(&HookProbe::AfterUpdate), void (Component::*)(float)>)
            bits |= HOOK_AFTER_UPDATE;
        return bits;
    }
};

template <class A>
using Param = std::remove_cvref_t<A>;

std::string DemangledName(const char* mangled);

// A raw pointer to an Object-derived type, alone or in a list or array.
template <class F>
struct IsRawSceneReference : std::false_type
{
};
template <class U>
struct IsRawSceneReference<U*> : std::is_base_of<Object, std::remove_cv_t<U>>
{
};
template <class U, class A>
struct IsRawSceneReference<std::vector<U, A>> : IsRawSceneReference<U>
{
};
template <class U, size_t N>
struct IsRawSceneReference<std::array<U, N>> : IsRawSceneReference<U>
{
};
template <class U, size_t N>
struct IsRawSceneReference<U[N]> : IsRawSceneReference<U>
{
};
} // namespace detail

template <class T>
class TypeBuilder
{
public:
    explicit TypeBuilder(TypeInfo& info) : info(info) {}

    template <class F, class C>
    TypeBuilder& Field(const char* name, F C::*member)
    {
        static_assert(std::is_base_of_v<C, T>, "field of another class");
        static_assert(!detail::IsRawSceneReference<F>::value,
                      "a field that refers to a scene object or component must be a Handle<T> (or a "
                      "std::vector<Handle<T>>): a raw pointer dangles once its target is destroyed");
        FieldInfo f;
        f.name = name;
        f.read = [member](void* self, const Json& value, LoadContext& ctx) {
            return FieldTraits<F>::Read(value, static_cast<T*>(self)->*member, ctx);
        };
        f.write = [member](const void* self, SaveContext& ctx) {
            return FieldTraits<F>::Write(static_cast<const T*>(self)->*member, ctx);
        };
        for (FieldInfo& existing : info.fields)
            if (existing.name == name) {
                existing = std::move(f);
                return *this;
            }
        info.fields.push_back(std::move(f));
        return *this;
    }

    template <class C, class R>
    TypeBuilder& Method(const char* name, R (C::*fn)())
    {
        static_assert(std::is_base_of_v<C, T>, "operation of another class");
        MethodInfo m = Named(name);
        m.invoke = [fn](Component& self, const MessageArg&) { (static_cast<T&>(self).*fn)(); };
        return Add(std::move(m));
    }

    template <class C, class R, class A>
    TypeBuilder& Method(const char* name, R (C::*fn)(A))
    {
        static_assert(std::is_base_of_v<C, T>, "operation of another class");
        using P = detail::Param<A>;
        MethodInfo m = Named(name);
        m.argType = TypeKeyOf<P>();
        const std::string typeName = info.name;
        m.invoke = [fn, name](Component& self, const MessageArg& arg) {
            const P* value = arg.As<P>();
            if (!value) {
                ReportArgumentMismatch(self, name);
                return;
            }
            (static_cast<T&>(self).*fn)(*value);
        };
        // Parsed in place: reference fix-ups keep a pointer into `out`, which must not move.
        m.parseConstant = [](const Json& value, LoadContext& ctx, std::any& out) {
            out = P{};
            return FieldTraits<P>::Read(value, *std::any_cast<P>(&out), ctx);
        };
        m.constantArg = [](const std::any& constant) {
            const P* p = std::any_cast<P>(&constant);
            return p ? MessageArg::Of(*p) : MessageArg{};
        };
        return Add(std::move(m));
    }

    // Runs before (negative) or after (positive) components of order 0 in each frame phase.
    TypeBuilder& Order(int order)
    {
        info.order = order;
        return *this;
    }

    template <class B>
    TypeBuilder& Base();

private:
    MethodInfo Named(const char* name)
    {
        MethodInfo m;
        m.name = name;
        m.hash = HashName(name);
        return m;
    }
    TypeBuilder& Add(MethodInfo m)
    {
        for (MethodInfo& existing : info.methods)
            if (existing.hash == m.hash) {
                existing = std::move(m);
                return *this;
            }
        info.methods.push_back(std::move(m));
        return *this;
    }
    static void ReportArgumentMismatch(Component& self, const char* operation);

    TypeInfo& info;
};

void ReportArgumentMismatchImpl(Component& self, const char* operation);
template <class T>
void TypeBuilder<T>::ReportArgumentMismatch(Component& self, const char* operation)
{
    ReportArgumentMismatchImpl(self, operation);
}

template <class T>
struct TypeSlot
{
    static inline TypeInfo* info = nullptr;
};

// Registers a component type under the name scene data uses for it.
template <class T>
TypeBuilder<T> RegisterComponent(const char* name)
{
    static_assert(std::is_base_of_v<Component, T>);
    TypeInfo& info = TypeRegistry::Add(name, TypeKeyOf<T>());
    info.isComponent = true;
    info.hooks = detail::HookProbe<T>::Bits();
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        info.createComponent = [] { return std::unique_ptr<Component>(new T()); };
    TypeSlot<T>::info = &info;
    return TypeBuilder<T>(info);
}

// Registers a plain record type (rows of tables, palettes) that fields and resources hold.
template <class T>
TypeBuilder<T> RegisterRecord(const char* name)
{
    TypeInfo& info = TypeRegistry::Add(name, TypeKeyOf<T>());
    info.isComponent = false;
    if constexpr (std::is_default_constructible_v<T>)
        info.createRecord = [] { return std::shared_ptr<void>(std::make_shared<T>()); };
    TypeSlot<T>::info = &info;
    return TypeBuilder<T>(info);
}

// The type's entry; a component type that was never registered gets one named after the class.
template <class T>
const TypeInfo& TypeOf()
{
    if (!TypeSlot<T>::info) {
        if constexpr (std::is_base_of_v<Component, T>)
            RegisterComponent<T>(detail::DemangledName(typeid(T).name()).c_str());
        else
            RegisterRecord<T>(detail::DemangledName(typeid(T).name()).c_str());
    }
    return *TypeSlot<T>::info;
}

template <class T>
template <class B>
TypeBuilder<T>& TypeBuilder<T>::Base()
{
    static_assert(std::is_base_of_v<B, T>);
    info.base = &TypeOf<B>();
    return *this;
}

template <class T>
T& GameObject::AddComponent()
{
    return *static_cast<T*>(Attach(std::unique_ptr<Component>(new T()), TypeOf<T>()));
}
