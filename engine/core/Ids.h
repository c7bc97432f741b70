#pragma once
// Names hashed once (messages, operations, animator parameters) and the type-erased
// argument that messages and delayed calls carry.

#include <cstdint>
#include <string>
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
        // A string literal is carried as its characters: the array itself has no
        // pointer object that the argument could refer to.
        if constexpr (std::is_array_v<T>) {
            static_assert(std::is_same_v<std::remove_cv_t<std::remove_extent_t<T>>, char>, "arrays of text only");
            return {value, TypeKeyOf<CText>()};
        } else {
            return {&value, TypeKeyOf<std::decay_t<T>>()};
        }
    }
    template <class T>
    const T* As() const
    {
        return type == TypeKeyOf<std::decay_t<T>>() ? static_cast<const T*>(data) : nullptr;
    }
    bool Empty() const { return type == nullptr; }

    // Text of a std::string, std::string_view or C string argument; false for anything else.
    bool Text(std::string_view& out) const
    {
        if (const std::string* s = As<std::string>())
            out = *s;
        else if (const std::string_view* v = As<std::string_view>())
            out = *v;
        else if (type == TypeKeyOf<CText>())
            out = static_cast<const char*>(data);
        else if (const char* const* p = As<const char*>())
            out = *p ? *p : "";
        else if (char* const* q = As<char*>())
            out = *q ? *q : "";
        else
            return false;
        return true;
    }
    bool IsText() const
    {
        std::string_view ignored;
        return Text(ignored);
    }

private:
    struct CText;
};
