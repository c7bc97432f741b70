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
    TypeKey argType = nullptr;  // nullptr: no parameter; std::string for a text parameter
    bool takesText = false;     // a std::string_view parameter: any text argument will do
    std::function<void(Component&, const MessageArg&)> invoke;
    // For calls bound in scene data: parse a constant argument of the parameter's type.
    std::function<bool(const Json& value, LoadContext& ctx, std::any& out)> parseConstant;
    std::function<MessageArg(const std::any& constant)> constantArg;

    // Whether `arg` can be handed to the parameter (always, when there is none).
    bool Accepts(const MessageArg& arg) const { return !argType || arg.type == argType || (takesText && arg.IsText()); }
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
    // Live state that is no field (a renderer's own material, an animator's states), added
    // to the component's entry in the dump; derived types get their bases' too.
    std::function<void(const Component& self, Json& out)> dumpState;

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
}  // namespace TypeRegistry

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

// The class and parameter of what Receiver and Method bind: a method, const or not,
// or a lambda whose first parameter is the component.
template <class L>
struct LambdaTraits;
template <class R, class L, class S>
struct LambdaTraits<R (L::*)(S&) const>
{
    using Self = S;
    using Arg = void;
};
template <class R, class L, class S, class A>
struct LambdaTraits<R (L::*)(S&, A) const>
{
    using Self = S;
    using Arg = A;
};

template <class F>
struct CallTraits : LambdaTraits<decltype(&F::operator())>
{};
template <class R, class C>
struct CallTraits<R (C::*)()>
{
    using Self = C;
    using Arg = void;
};
template <class R, class C>
struct CallTraits<R (C::*)() const>
{
    using Self = const C;
    using Arg = void;
};
template <class R, class C, class A>
struct CallTraits<R (C::*)(A)>
{
    using Self = C;
    using Arg = A;
};
template <class R, class C, class A>
struct CallTraits<R (C::*)(A) const>
{
    using Self = const C;
    using Arg = A;
};

// How an argument reaches a parameter of type P, and what a constant from data is kept as.
template <class P>
struct ArgTraits
{
    using Stored = P;
    static constexpr bool TEXT = false;
    template <class Call>
    static bool Pass(const MessageArg& arg, Call&& call)
    {
        const P* value = arg.As<P>();
        if (!value)
            return false;
        call(*value);
        return true;
    }
};
// A text parameter takes any text argument; its constant is kept as a string, since
// a view would outlive the data it was parsed from.
template <>
struct ArgTraits<std::string_view>
{
    using Stored = std::string;
    static constexpr bool TEXT = true;
    template <class Call>
    static bool Pass(const MessageArg& arg, Call&& call)
    {
        std::string_view text;
        if (!arg.Text(text))
            return false;
        call(text);
        return true;
    }
};

std::string DemangledName(const char* mangled);

// A raw pointer to an Object-derived type, alone or in a list or array.
template <class F>
struct IsRawSceneReference : std::false_type
{};
template <class U>
struct IsRawSceneReference<U*> : std::is_base_of<Object, std::remove_cv_t<U>>
{};
template <class U, class A>
struct IsRawSceneReference<std::vector<U, A>> : IsRawSceneReference<U>
{};
template <class U, size_t N>
struct IsRawSceneReference<std::array<U, N>> : IsRawSceneReference<U>
{};
template <class U, size_t N>
struct IsRawSceneReference<U[N]> : IsRawSceneReference<U>
{};
}  // namespace detail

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

    // A message receiver, registered under the id its senders use: the name is spelt
    // only where the id is defined. `fn` is a method (const or not) with at most one
    // parameter, or a lambda taking the component and at most one argument.
    template <class F>
    TypeBuilder& Receiver(const MessageId& message, F fn)
    {
        return Add(Bind(message.name, message.hash, fn));
    }
    // Picks one of several overloads by its parameter: Receiver<std::string_view>(MSG_X, &C::Fn).
    template <class A, class C, class R>
    TypeBuilder& Receiver(const MessageId& message, R (C::*fn)(A))
    {
        return Add(Bind(message.name, message.hash, fn));
    }
    template <class A, class C, class R>
    TypeBuilder& Receiver(const MessageId& message, R (C::*fn)(A) const)
    {
        return Add(Bind(message.name, message.hash, fn));
    }

    // An operation that only scene data calls by name (event lists, animation events),
    // with the same kinds of `fn` as Receiver.
    template <class F>
    TypeBuilder& Method(const char* name, F fn)
    {
        return Add(Bind(name, HashName(name), fn));
    }
    template <class A, class C, class R>
    TypeBuilder& Method(const char* name, R (C::*fn)(A))
    {
        return Add(Bind(name, HashName(name), fn));
    }
    template <class A, class C, class R>
    TypeBuilder& Method(const char* name, R (C::*fn)(A) const)
    {
        return Add(Bind(name, HashName(name), fn));
    }

    // What the dump adds to the component's fields: `fn(const T&, Json& entry)`.
    template <class F>
    TypeBuilder& DumpState(F fn)
    {
        info.dumpState = [fn](const Component& self, Json& out) { fn(static_cast<const T&>(self), out); };
        return *this;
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
    template <class F>
    MethodInfo Bind(const char* name, uint64_t hash, F fn)
    {
        using Traits = detail::CallTraits<F>;
        static_assert(std::is_base_of_v<std::remove_const_t<typename Traits::Self>, T>, "operation of another class");
        MethodInfo m;
        m.name = name;
        m.hash = hash;
        if constexpr (std::is_void_v<typename Traits::Arg>) {
            m.invoke = [fn](Component& self, const MessageArg&) { std::invoke(fn, static_cast<T&>(self)); };
        } else {
            using P = detail::Param<typename Traits::Arg>;
            using Arg = detail::ArgTraits<P>;
            using Stored = typename Arg::Stored;
            m.argType = TypeKeyOf<Stored>();
            m.takesText = Arg::TEXT;
            m.invoke = [fn, name](Component& self, const MessageArg& arg) {
                const bool passed =
                    Arg::Pass(arg, [&](const P& value) { std::invoke(fn, static_cast<T&>(self), value); });
                if (!passed)
                    ReportArgumentMismatch(self, name);
            };
            // Parsed in place: reference fix-ups keep a pointer into `out`, which must not move.
            m.parseConstant = [](const Json& value, LoadContext& ctx, std::any& out) {
                out = Stored{};
                return FieldTraits<Stored>::Read(value, *std::any_cast<Stored>(&out), ctx);
            };
            m.constantArg = [](const std::any& constant) {
                const Stored* p = std::any_cast<Stored>(&constant);
                return p ? MessageArg::Of(*p) : MessageArg{};
            };
        }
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
