#pragma once

// The .NET Remoting Binary Format ([MS-NRBF]): the runtime's standard object serialisation,
// which the save file uses. A stream is read into a small value tree (Graph) and written
// back from one; the records are laid out exactly as the published format prescribes.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nrbf
{

// A save is a few KB; anything near these bounds is not one of ours.
inline constexpr std::size_t MAX_STREAM_BYTES = 1u << 20;
inline constexpr std::size_t MAX_ARRAY_LENGTH = 1u << 16;
inline constexpr std::size_t MAX_MEMBER_COUNT = 4096;
inline constexpr std::size_t MAX_VALUES = 1u << 18;          // members plus array elements, whole stream
inline constexpr std::size_t MAX_EXPANDED_BYTES = 8u << 20;  // names copied from shared class layouts
inline constexpr int MAX_DEPTH = 32;                         // records nested inside other records

// PrimitiveTypeEnumeration.
// clang-format off
enum class PrimitiveType : std::uint8_t
{
    Boolean = 1, Byte = 2, Char = 3, Decimal = 5, Double = 6, Int16 = 7, Int32 = 8, Int64 = 9,
    SByte = 10, Single = 11, TimeSpan = 12, DateTime = 13, UInt16 = 14, UInt32 = 15, UInt64 = 16,
    Null = 17, String = 18,
};
// clang-format on

// BinaryTypeEnumeration: how a member or an array element is declared.
// clang-format off
enum class BinaryType : std::uint8_t
{
    Primitive = 0, String = 1, Object = 2, SystemClass = 3, Class = 4,
    ObjectArray = 5, StringArray = 6, PrimitiveArray = 7,
};
// clang-format on

const char* PrimitiveTypeName(PrimitiveType type);

// The declared type of a member or of an array's elements.
struct TypeInfo
{
    BinaryType binaryType = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::Null;  // Primitive and PrimitiveArray only
    std::string className;                          // SystemClass and Class only
    std::string libraryName;                        // Class only

    static TypeInfo Primitive(PrimitiveType type);
    static TypeInfo String();
    static TypeInfo Object();
    static TypeInfo SystemClass(std::string className);
    static TypeInfo Class(std::string className, std::string libraryName);
    static TypeInfo PrimitiveArray(PrimitiveType type);

    bool operator==(const TypeInfo&) const = default;
};

// A member or element value: null, a primitive held inline, or an object of the graph by id.
struct Value
{
    enum class Kind : std::uint8_t
    {
        Null,
        Primitive,
        Object
    };

    Kind kind = Kind::Null;
    PrimitiveType primitive = PrimitiveType::Null;
    std::uint64_t bits = 0;  // the primitive's little-endian payload, zero-extended
    std::int32_t objectId = 0;

    static Value Null() { return {}; }
    static Value Bool(bool v);
    static Value Int32(std::int32_t v);
    static Value Single(float v);
    static Value Raw(PrimitiveType type, std::uint64_t bits);
    static Value Ref(std::int32_t id);

    bool IsNull() const { return kind == Kind::Null; }
    bool Is(PrimitiveType type) const { return kind == Kind::Primitive && primitive == type; }
    bool IsObject() const { return kind == Kind::Object; }

    bool AsBool() const { return bits != 0; }
    std::int32_t AsInt32() const { return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)); }
    float AsSingle() const;
    double AsDouble() const;
    std::int64_t AsInt64() const;  // any signed integer type, sign-extended
};

// A named member of a class object, as its class record declares it. The offsets say where
// the reader met each part in the stream (a reused layout points into the record that first
// declared it); they stay 0 in graphs built in memory.
struct Member
{
    std::string name;
    TypeInfo type;
    Value value;
    std::uint32_t nameOffset = 0;
    std::uint32_t typeOffset = 0;  // the BinaryTypeEnumeration byte
    std::uint32_t infoOffset = 0;  // its additional info (primitive type, class name); typeOffset when none
    std::uint32_t valueOffset = 0;
};

enum class ObjectKind : std::uint8_t
{
    String,
    Class,
    Array
};

// A string, a class instance or a single-dimension array.
struct Object
{
    std::int32_t id = 0;
    ObjectKind kind = ObjectKind::Class;
    std::string text;             // String
    std::string className;        // Class
    std::string libraryName;      // Class; empty for the runtime's own (system) classes
    bool valueType = false;       // Class: a struct, written inline wherever it is used
    std::vector<Member> members;  // Class, in declaration order
    TypeInfo elementType;         // Array
    std::vector<Value> elements;  // Array

    // Where the reader met the object; 0 in graphs built in memory.
    std::uint32_t offset = 0;                   // its record
    std::uint32_t nameOffset = 0;               // Class: its class name, in its layout's record;
                                                // Array: its element type
    std::uint32_t libraryOffset = 0;            // Class: the name of its library, in the library's record
    std::vector<std::uint32_t> elementOffsets;  // Array: each element's record (a null run's for all of its run)

    bool IsSystemClass() const { return kind == ObjectKind::Class && libraryName.empty(); }
    const Member* FindMember(std::string_view name) const;
};

// The objects of one stream and which of them is the root. Ids identify objects inside the
// graph only: the writer numbers them afresh in the order it meets them.
class Graph
{
public:
    std::int32_t rootId = 0;

    std::int32_t AddString(std::string text);
    std::int32_t AddClass(std::string className, std::string libraryName, std::vector<Member> members,
                          bool valueType = false);
    std::int32_t AddArray(TypeInfo elementType, std::vector<Value> elements);
    // Keeps the object's own id; false when the id is zero or already taken.
    bool Insert(Object&& object);

    const Object* Find(std::int32_t id) const;
    Object* Find(std::int32_t id);  // for editing a graph before it is written
    const Object* Root() const { return Find(rootId); }
    const std::deque<Object>& Objects() const { return objects; }  // in the order added or read

private:
    std::int32_t Add(Object&& object);

    std::deque<Object> objects;  // deque: adding never moves the objects already held
    std::unordered_map<std::int32_t, std::size_t> indexById;
    std::int32_t nextId = 1;
};

// The graph of a stream, or why the stream was refused.
struct ReadResult
{
    bool ok = false;
    // When not ok: the stream uses a part of the format this reader does not take (members
    // without types, method calls, jagged or multi-dimensional arrays, Char or Decimal
    // values); the stream may well be valid. Otherwise it is not a well-formed stream.
    bool unsupported = false;
    Graph graph;
    std::string error;  // one line, with the byte offset where it applies
};

// Reads one whole stream: header, records, end record and nothing after it. Every count,
// length, id and reference is checked; anything else than a well-formed stream is refused.
ReadResult Read(std::span<const std::uint8_t> bytes);

// The bytes of a stream, or why the graph cannot be written.
struct WriteResult
{
    bool ok = false;
    std::vector<std::uint8_t> bytes;
    std::string error;
};

// Writes the graph as the runtime's binary serialiser does: root first, strings and structs
// inline where first used, every other object once, by reference, in breadth-first order
// after the object that first refers to it; repeated class layouts as ClassWithId.
WriteResult Write(const Graph& graph);

}  // namespace nrbf
