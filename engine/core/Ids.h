#pragma once
// Names hashed once (messages, operations, animator parameters) and the type-erased
// argument that messages and delayed calls carry.

#include <cstdint>
#include <string_view>
#include <type_traits>

constexpr uint64_t HashName(std::string_view s)
{
    uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (char c : s) {
        h ^= static_cast<uint8_t>(c);
        h *= 1099511628211ull;
    }
    return h;
}

// A message or operation name with its hash computed once.
struct MessageId
{
    uint64_t hash = 0;
    const char* name = "";

    constexpr MessageId() = default;
    constexpr explicit MessageId(const char* n) : hash(HashName(n)), name(n) {}
    constexpr bool operator==(const MessageId& o) const { return hash == o.hash; }
};

// Identity of a C++ type without RTTI names: the address of a per-type tag.
using TypeKey = const void*;
template <class T>
TypeKey TypeKeyOf()
{
    static const char tag = 0;
    return &tag;
}

// Zero or one argument of a message, by reference; valid only during the call.
struct MessageArg
{
    const void* data = nullptr;
    TypeKey type = nullptr;

    template <class T>
    static MessageArg Of(const T& value)
    {
        return {&value, TypeKeyOf<std::decay_t<T>>()};
    }
    template <class T>
    const T* As() const
    {
        return type == TypeKeyOf<std::decay_t<T>>() ? static_cast<const T*>(data) : nullptr;
    }
    bool Empty() const { return type == nullptr; }
};
