/*
 * Builds and looks up the in-memory graph of typed values and objects. Primitives of different
 * types share one 64-bit payload, which the Value factories fill and the As methods convert back
 * according to type. Objects refer to one another by id, so a reference can be made before its
 * target exists. The AddString, AddClass and AddArray builders pass through Add, which picks a
 * free id, and then Insert, which keeps the object list and the id index in step.
 */
#include "core/save/Nrbf.h"

#include <algorithm>
#include <cstring>

namespace nrbf
{

const char* PrimitiveTypeName(PrimitiveType type)
{
    switch (type) {
    case PrimitiveType::Boolean: return "Boolean";
    case PrimitiveType::Byte: return "Byte";
    case PrimitiveType::Char: return "Char";
    case PrimitiveType::Decimal: return "Decimal";
    case PrimitiveType::Double: return "Double";
    case PrimitiveType::Int16: return "Int16";
    case PrimitiveType::Int32: return "Int32";
    case PrimitiveType::Int64: return "Int64";
    case PrimitiveType::SByte: return "SByte";
    case PrimitiveType::Single: return "Single";
    case PrimitiveType::TimeSpan: return "TimeSpan";
    case PrimitiveType::DateTime: return "DateTime";
    case PrimitiveType::UInt16: return "UInt16";
    case PrimitiveType::UInt32: return "UInt32";
    case PrimitiveType::UInt64: return "UInt64";
    case PrimitiveType::Null: return "Null";
    case PrimitiveType::String: return "String";
    }
    // Reached for a number outside the enumeration, such as 4 cast from a raw byte.
    return "unknown";
}

TypeInfo TypeInfo::Primitive(PrimitiveType type)
{
    TypeInfo t;
    t.binaryType = BinaryType::Primitive;
    t.primitive = type;
    return t;
}

TypeInfo TypeInfo::String()
{
    TypeInfo t;
    t.binaryType = BinaryType::String;
    return t;
}

TypeInfo TypeInfo::Object()
{
    // Relies on the default member values of TypeInfo, which already declare BinaryType::Object.
    return TypeInfo{};
}

TypeInfo TypeInfo::SystemClass(std::string className)
{
    TypeInfo t;
    t.binaryType = BinaryType::SystemClass;
    t.className = std::move(className);
    return t;
}

TypeInfo TypeInfo::Class(std::string className, std::string libraryName)
{
    TypeInfo t;
    t.binaryType = BinaryType::Class;
    t.className = std::move(className);
    t.libraryName = std::move(libraryName);
    return t;
}

TypeInfo TypeInfo::PrimitiveArray(PrimitiveType type)
{
    TypeInfo t;
    t.binaryType = BinaryType::PrimitiveArray;
    t.primitive = type;
    return t;
}

Value Value::Bool(bool v)
{
    return Raw(PrimitiveType::Boolean, v ? 1 : 0);
}

Value Value::Int32(std::int32_t v)
{
    // The unsigned cast keeps the payload zero-extended: -1 is stored as 0xFFFFFFFF, not as 64 set
    // bits.
    return Raw(PrimitiveType::Int32, static_cast<std::uint32_t>(v));
}

Value Value::Single(float v)
{
    std::uint32_t bits = 0;
    // Copies the bit pattern rather than the number, so 1.0f is stored as 0x3F800000.
    std::memcpy(&bits, &v, sizeof bits);
    return Raw(PrimitiveType::Single, bits);
}

// Nothing is checked here: the caller must pass bits already zero-extended from the width of the
// type.
Value Value::Raw(PrimitiveType type, std::uint64_t bits)
{
    Value v;
    v.kind = Kind::Primitive;
    v.primitive = type;
    v.bits = bits;
    return v;
}

Value Value::Ref(std::int32_t id)
{
    Value v;
    v.kind = Kind::Object;
    v.objectId = id;
    return v;
}

float Value::AsSingle() const
{
    // Narrowing first selects the low 32 bits by value, so the copy does not depend on the host's
    // byte order.
    const auto b = static_cast<std::uint32_t>(bits);
    float v = 0.0f;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

double Value::AsDouble() const
{
    double v = 0.0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::int64_t Value::AsInt64() const
{
    // Narrowing to the declared width and widening again restores the sign: an Int16 with bits
    // 0xFFFE gives -2. Types that are already 64 bits wide pass through unchanged.
    switch (primitive) {
    case PrimitiveType::SByte: return static_cast<std::int8_t>(bits);
    case PrimitiveType::Int16: return static_cast<std::int16_t>(bits);
    case PrimitiveType::Int32: return static_cast<std::int32_t>(bits);
    default: return static_cast<std::int64_t>(bits);
    }
}

const Member* Object::FindMember(std::string_view name) const
{
    // With duplicate names the first in declaration order wins. The pointer is good only while the
    // members vector is not resized.
    auto it = std::find_if(members.begin(), members.end(), [name](const Member& m) { return m.name == name; });
    return it == members.end() ? nullptr : &*it;
}

std::int32_t Graph::Add(Object&& object)
{
    // Insert does not advance nextId, so ids it has taken are skipped here: with 1 and 2 already
    // present, a first Add gets 3.
    while (indexById.count(nextId))
        ++nextId;
    object.id = nextId++;
    const std::int32_t id = object.id;
    // The result can be ignored because the id was just found to be free and counting starts at 1.
    Insert(std::move(object));
    return id;
}

// Each call makes a new object; equal texts are not merged.
std::int32_t Graph::AddString(std::string text)
{
    Object o;
    o.kind = ObjectKind::String;
    o.text = std::move(text);
    return Add(std::move(o));
}

// An empty libraryName marks one of the runtime's own classes, as IsSystemClass tests it.
std::int32_t Graph::AddClass(std::string className, std::string libraryName, std::vector<Member> members,
                             bool valueType)
{
    Object o;
    o.kind = ObjectKind::Class;
    o.className = std::move(className);
    o.libraryName = std::move(libraryName);
    o.members = std::move(members);
    o.valueType = valueType;
    return Add(std::move(o));
}

// The elements are stored as given, without a check against elementType.
std::int32_t Graph::AddArray(TypeInfo elementType, std::vector<Value> elements)
{
    Object o;
    o.kind = ObjectKind::Array;
    o.elementType = std::move(elementType);
    o.elements = std::move(elements);
    return Add(std::move(o));
}

bool Graph::Insert(Object&& object)
{
    // Zero is the default of rootId and objectId, so keeping it out of the index makes Find return
    // null for an unset reference.
    if (object.id == 0 || indexById.count(object.id))
        return false;
    // The index must be taken before push_back, while size() is still the position the new object
    // will get, and the id read before the object is moved.
    indexById.emplace(object.id, objects.size());
    objects.push_back(std::move(object));
    return true;
}

const Object* Graph::Find(std::int32_t id) const
{
    auto it = indexById.find(id);
    return it == indexById.end() ? nullptr : &objects[it->second];
}

// Changing the id of the returned object would leave the index pointing at it under the old one.
Object* Graph::Find(std::int32_t id)
{
    auto it = indexById.find(id);
    return it == indexById.end() ? nullptr : &objects[it->second];
}

}  // namespace nrbf
