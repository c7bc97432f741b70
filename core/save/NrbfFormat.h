#pragma once
// The record kinds and fixed values of the stream format, shared by the reader and the
// writer; not part of the codec's interface.

#include <cstddef>
#include <cstdint>

#include "core/save/Nrbf.h"

namespace nrbf
{

// RecordTypeEnumeration.
enum class RecordType : std::uint8_t
{
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
    MethodCall = 21,
    MethodReturn = 22,
};

constexpr std::uint8_t BINARY_ARRAY_SINGLE = 0;  // BinaryArrayTypeEnumeration.Single
constexpr std::int32_t HEADER_ID = -1;           // what the runtime writes for a plain graph
constexpr std::int32_t MAJOR_VERSION = 1;
constexpr std::int32_t MINOR_VERSION = 0;

// Bytes of a primitive written inline; 0 for the kinds a save never holds (Char is
// variable-length UTF-8, Decimal a string) and for Null/String, which are not inline values.
inline std::size_t PrimitiveSize(PrimitiveType type)
{
    switch (type) {
    case PrimitiveType::Boolean:
    case PrimitiveType::Byte:
    case PrimitiveType::SByte: return 1;
    case PrimitiveType::Int16:
    case PrimitiveType::UInt16: return 2;
    case PrimitiveType::Int32:
    case PrimitiveType::UInt32:
    case PrimitiveType::Single: return 4;
    case PrimitiveType::Int64:
    case PrimitiveType::UInt64:
    case PrimitiveType::Double:
    case PrimitiveType::TimeSpan:
    case PrimitiveType::DateTime: return 8;
    default: return 0;
    }
}

}  // namespace nrbf
