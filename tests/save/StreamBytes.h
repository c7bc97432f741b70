#pragma once

// Builds stream bytes by hand, field by field, in the order the published record layouts
// list them, so tests compare the codec against the format rather than against itself.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

struct StreamBytes
{
    std::vector<std::uint8_t> bytes;

    StreamBytes& U8(std::uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }

    StreamBytes& I32(std::int32_t v)
    {
        const auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
        return *this;
    }

    StreamBytes& F32(float v)
    {
        std::uint32_t u = 0;
        std::memcpy(&u, &v, sizeof u);
        return I32(static_cast<std::int32_t>(u));
    }

    // LengthPrefixedString: the byte count in 7-bit groups, low group first, then UTF-8.
    StreamBytes& Str(std::string_view s)
    {
        std::size_t n = s.size();
        for (; n >= 0x80; n >>= 7)
            bytes.push_back(static_cast<std::uint8_t>(0x80 | (n & 0x7F)));
        bytes.push_back(static_cast<std::uint8_t>(n));
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }

    StreamBytes& Text(std::string_view s)
    {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }

    // SerializationHeaderRecord: kind 0, RootId, HeaderId -1, version 1.0.
    StreamBytes& Header(std::int32_t rootId = 1) { return U8(0).I32(rootId).I32(-1).I32(1).I32(0); }
    // BinaryLibrary: kind 12, LibraryId, LibraryName.
    StreamBytes& Library(std::int32_t id, std::string_view name) { return U8(12).I32(id).Str(name); }
    // MessageEnd: kind 11.
    StreamBytes& End() { return U8(11); }

    StreamBytes& Append(const std::vector<std::uint8_t>& more)
    {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
};
