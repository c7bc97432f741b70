/*
 * Decodes a serialized object stream into a Graph in a single forward pass, then checks that the
 * references in that graph hold together. Control runs from the header through a loop over
 * top-level records; a record may hold further objects inline, so value reading and object reading
 * call each other recursively under a depth limit. The whole pass shares one read position, one
 * error slot, the tables of libraries and class layouts seen so far, and two running totals that
 * bound memory use. Libraries and layouts must appear in the stream before the records that name
 * them, while object references may point forward and are therefore resolved only after the end
 * record. Failures travel back as false returns, with the first message kept.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/save/Nrbf.h"
#include "core/save/NrbfFormat.h"

namespace nrbf
{
namespace
{

// Used for error messages. There is no default case, so a byte outside the enumeration falls past
// the switch and is reported by number. The cast is valid for such a byte because the enum's
// underlying type is std::uint8_t.
std::string RecordName(std::uint8_t type)
{
    switch (static_cast<RecordType>(type)) {
    case RecordType::SerializedStreamHeader: return "SerializationHeader";
    case RecordType::ClassWithId: return "ClassWithId";
    case RecordType::SystemClassWithMembers: return "SystemClassWithMembers";
    case RecordType::ClassWithMembers: return "ClassWithMembers";
    case RecordType::SystemClassWithMembersAndTypes: return "SystemClassWithMembersAndTypes";
    case RecordType::ClassWithMembersAndTypes: return "ClassWithMembersAndTypes";
    case RecordType::BinaryObjectString: return "BinaryObjectString";
    case RecordType::BinaryArray: return "BinaryArray";
    case RecordType::MemberPrimitiveTyped: return "MemberPrimitiveTyped";
    case RecordType::MemberReference: return "MemberReference";
    case RecordType::ObjectNull: return "ObjectNull";
    case RecordType::MessageEnd: return "MessageEnd";
    case RecordType::BinaryLibrary: return "BinaryLibrary";
    case RecordType::ObjectNullMultiple256: return "ObjectNullMultiple256";
    case RecordType::ObjectNullMultiple: return "ObjectNullMultiple";
    case RecordType::ArraySinglePrimitive: return "ArraySinglePrimitive";
    case RecordType::ArraySingleObject: return "ArraySingleObject";
    case RecordType::ArraySingleString: return "ArraySingleString";
    case RecordType::MethodCall: return "MethodCall";
    case RecordType::MethodReturn: return "MethodReturn";
    }
    return "unknown record kind " + std::to_string(type);
}

// Decides which records may start an object, both at top level and in place of a value. The set
// has to match the cases handled in ReadObject: a kind added to just one of them ends up in
// Unexpected. The class records without member types are left out here, so Unexpected reports them
// as unsupported.
bool IsObjectRecord(std::uint8_t type)
{
    switch (static_cast<RecordType>(type)) {
    case RecordType::ClassWithId:
    case RecordType::SystemClassWithMembersAndTypes:
    case RecordType::ClassWithMembersAndTypes:
    case RecordType::BinaryObjectString:
    case RecordType::BinaryArray:
    case RecordType::ArraySinglePrimitive:
    case RecordType::ArraySingleObject:
    case RecordType::ArraySingleString: return true;
    default: return false;
    }
}

// Counts only the variable-length text of a type. The fixed part is covered by sizeof(Member)
// where the layout cost is summed up.
std::size_t StringsCost(const TypeInfo& type)
{
    return type.className.size() + type.libraryName.size();
}

// Streams are capped at MAX_STREAM_BYTES, so every offset fits.
std::uint32_t Offset(std::size_t at)
{
    return static_cast<std::uint32_t>(at);
}

// Null means the byte is no known shape, which lets the caller tell a valid but unsupported array
// (2, "rectangular") from a corrupt one (9). Shape 0 is accepted before this is asked.
const char* ArrayShapeName(std::uint8_t shape)
{
    switch (shape) {
    case 1: return "jagged";
    case 2: return "rectangular";
    case 3: return "single-dimension with a lower bound";
    case 4: return "jagged with a lower bound";
    case 5: return "rectangular with a lower bound";
    default: return nullptr;
    }
}

// Reads one stream into a Graph, front to back, stopping at the first fault.
class Reader
{
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : data(bytes) {}

    // Meant to be called once per Reader, because it moves the graph out. The graph is handed over
    // on failure too, and then holds the objects completed before the fault.
    ReadResult Run()
    {
        ReadResult result;
        if (ReadStream()) {
            result.ok = true;
        } else {
            result.error = error;
            result.unsupported = unsupported;
        }
        result.graph = std::move(graph);
        return result;
    }

private:
    struct Library
    {
        std::string name;
        // Lets an object point back to the place in the stream where its library name is stored.
        std::uint32_t offset = 0;  // of the name
    };

    // A stored class layout for ClassWithId records that reuse it.
    struct Layout
    {
        std::string className;
        std::string libraryName;
        std::vector<Member> members;  // values left null
        // Also includes sizeof(Member) for each member, so a layout of many short-named members is
        // not counted as nearly free.
        std::size_t cost = 0;         // bytes of names copied per reuse
        // Both offsets point into the record that defined the layout. Objects reusing it get the
        // same offsets, since their own records carry no names.
        std::uint32_t nameOffset = 0;
        std::uint32_t libraryOffset = 0;
    };

    // Records a fault and returns false, so callers can write "return Fail(...)". Only the first
    // message is kept; a later one cannot hide the original cause. The position is a byte offset
    // from the start of the stream.
    bool Fail(std::size_t at, const std::string& message)
    {
        if (error.empty())
            error = "byte " + std::to_string(at) + ": " + message;
        return false;
    }

    // A valid part of the format that this reader does not take.
    bool Unsupported(std::size_t at, const std::string& message)
    {
        // The flag has to be set before Fail fills in the error, because the empty error is the
        // test for being first. An earlier plain fault thus never turns into an unsupported one.
        if (error.empty())
            unsupported = true;
        return Fail(at, message);
    }

    // A fault of the graph as a whole, found after the end record.
    bool FailGraph(const std::string& message)
    {
        if (error.empty())
            error = message;
        return false;
    }

    // Sorts a record that cannot stand here into three cases: valid but unsupported, not a known
    // kind, or known but misplaced. For example, 21 is unsupported, 19 is unknown, and 8 at top
    // level gives "unexpected MemberPrimitiveTyped record at top level".
    bool Unexpected(std::size_t at, std::uint8_t record, const char* where)
    {
        switch (static_cast<RecordType>(record)) {
        case RecordType::SystemClassWithMembers:
        case RecordType::ClassWithMembers:
            return Unsupported(at, RecordName(record) + " records (members without types) are not supported");
        case RecordType::MethodCall:
        case RecordType::MethodReturn: return Unsupported(at, RecordName(record) + " records are not supported");
        default: break;
        }
        // The enumeration has a gap: 18 to 20 lie between ArraySingleString (17) and MethodCall
        // (21) and are as unknown as anything above 22.
        if (record > static_cast<std::uint8_t>(RecordType::MethodReturn) ||
            (record > static_cast<std::uint8_t>(RecordType::ArraySingleString) &&
             record < static_cast<std::uint8_t>(RecordType::MethodCall)))
            return Fail(at, "unknown record kind " + std::to_string(record));
        return Fail(at, "unexpected " + RecordName(record) + " record " + where);
    }

    // Every read passes this check before touching the data. It compares against the bytes left
    // instead of computing pos + n, which could wrap; the subtraction cannot, as pos never passes
    // the end.
    bool Need(std::size_t n, const char* what)
    {
        if (data.size() - pos < n)
            return Fail(pos, std::string("stream is cut short inside ") + what);
        return true;
    }

    bool U8(std::uint8_t& v, const char* what)
    {
        if (!Need(1, what))
            return false;
        v = data[pos++];
        return true;
    }

    // Assembles n bytes, lowest first, independent of the host's byte order: 01 02 gives 0x0201,
    // or 513. The caller must have called Need(n) already, and n may be at most 8 for the shifts
    // to stay within 64 bits.
    std::uint64_t LittleEndian(std::size_t n)
    {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v |= static_cast<std::uint64_t>(data[pos + i]) << (8 * i);
        pos += n;
        return v;
    }

    bool I32(std::int32_t& v, const char* what)
    {
        if (!Need(4, what))
            return false;
        // Going through the 32-bit unsigned type keeps the bit pattern, so FF FF FF FF becomes -1
        // and not 4294967295.
        v = static_cast<std::int32_t>(static_cast<std::uint32_t>(LittleEndian(4)));
        return true;
    }

    // LengthPrefixedString: 7-bit encoded byte count (at most 5 bytes, at most 2^31-1), UTF-8.
    bool String(std::string& s, const char* what)
    {
        const std::size_t start = pos;
        std::uint32_t length = 0;
        for (int i = 0;; ++i) {
            std::uint8_t b = 0;
            if (!U8(b, what))
                return false;
            // The fifth byte may supply only bits 28 to 30, which keeps the length within 2^31-1.
            // A set continuation bit also makes the byte larger than 0x07, so this test is what
            // ends the loop after five bytes at the latest.
            if (i == 4 && b > 0x07)
                return Fail(start, std::string("bad length prefix of ") + what);
            // Each byte adds seven bits, lowest group first. AC 02 gives 0x2C + (2 << 7) = 44 +
            // 256 = 300.
            length |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
            if (!(b & 0x80))
                break;
        }
        // Checked before the string is assigned, so a huge length prefix in a short stream fails
        // without allocating.
        if (!Need(length, what))
            return false;
        s.assign(reinterpret_cast<const char*>(data.data() + pos), length);
        pos += length;
        return true;
    }

    // Reads a signed count and accepts 0 up to and including limit. Callers size vectors from the
    // result, so the check has to come before that. The fault points at the count itself, hence
    // the saved position.
    bool Count(std::int32_t& n, std::size_t limit, const char* what)
    {
        const std::size_t at = pos;
        if (!I32(n, what))
            return false;
        if (n < 0 || static_cast<std::size_t>(n) > limit)
            return Fail(at, std::string(what) + " " + std::to_string(n) + " is out of range");
        return true;
    }

    // Adds to one total for the whole stream, covering class members and array elements alike.
    // Stream size alone is no bound: a null run takes 5 bytes, yet can stand for millions of
    // elements. Call it before allocating or reading the values it covers.
    bool ChargeValues(std::size_t n, std::size_t at)
    {
        values += n;
        if (values > MAX_VALUES)
            return Fail(at, "more than " + std::to_string(MAX_VALUES) + " values in the stream");
        return true;
    }

    // Bounds the bytes copied out of stored layouts over the whole stream. A ClassWithId record
    // needs just 9 bytes before its values, but copies every name of the layout it refers to, so
    // many small records could otherwise grow into very large graphs.
    bool ChargeExpansion(std::size_t n, std::size_t at)
    {
        expanded += n;
        if (expanded > MAX_EXPANDED_BYTES)
            return Fail(at, "class layouts reused beyond " + std::to_string(MAX_EXPANDED_BYTES) + " bytes");
        return true;
    }

    // Guarantees that an accepted type has a nonzero PrimitiveSize. ReadPrimitive relies on that
    // to consume the right number of bytes, and ReadElements divides by it.
    bool ReadPrimitiveType(PrimitiveType& type)
    {
        const std::size_t at = pos;
        std::uint8_t b = 0;
        if (!U8(b, "a primitive type"))
            return false;
        type = static_cast<PrimitiveType>(b);
        // Tested before the size, because these two also have size 0 and would otherwise be
        // reported as unknown instead of unsupported.
        if (type == PrimitiveType::Char || type == PrimitiveType::Decimal)
            return Unsupported(at, "unsupported primitive type " + std::to_string(b) + " (" + PrimitiveTypeName(type) +
                                       ")");
        if (PrimitiveSize(type) == 0)
            return Fail(at, "unknown primitive type " + std::to_string(b));
        return true;
    }

    // Reads the bare value without a record byte; the type comes from the declaration or from the
    // type byte of a boxed primitive. The bits are kept raw, so floating-point values pass through
    // without conversion.
    bool ReadPrimitive(PrimitiveType type, Value& out)
    {
        const std::size_t size = PrimitiveSize(type);
        if (!Need(size, "a primitive value"))
            return false;
        const std::size_t at = pos;
        out = Value::Raw(type, LittleEndian(size));
        // Any other byte is refused, so a Boolean in the graph has just the two bit patterns 0 and
        // 1.
        if (type == PrimitiveType::Boolean && out.bits > 1)
            return Fail(at, "Boolean byte " + std::to_string(out.bits) + " is neither 0 nor 1");
        return true;
    }

    // Fails unless the library record came earlier in the stream. The position passed in is that
    // of the id, so the message points at the reference and not at whatever was read last.
    bool LibraryName(std::int32_t id, std::size_t at, std::string& name, std::uint32_t* nameOffset = nullptr)
    {
        auto it = libraries.find(id);
        if (it == libraries.end())
            return Fail(at, "unknown library id " + std::to_string(id));
        name = it->second.name;
        if (nameOffset)
            *nameOffset = it->second.offset;
        return true;
    }

    // Expects the record byte to be consumed already. Defining the same id twice is a fault even
    // if the names are equal; otherwise the meaning of an id would depend on where it is used.
    bool ReadLibrary()
    {
        const std::size_t at = pos;
        std::int32_t id = 0;
        std::string name;
        if (!I32(id, "a library id"))
            return false;
        const std::uint32_t nameAt = Offset(pos);
        if (!String(name, "a library name"))
            return false;
        if (id == 0)
            return Fail(at, "library id 0");
        if (!libraries.emplace(id, Library{std::move(name), nameAt}).second)
            return Fail(at, "library id " + std::to_string(id) + " defined twice");
        return true;
    }

    // BinaryTypeEnumeration byte, then its additional info.
    bool ReadTypeInfo(BinaryType binaryType, TypeInfo& type)
    {
        // Starts from a blank type so that nothing from an earlier use of the variable survives in
        // the fields this kind does not set.
        type = TypeInfo{};
        type.binaryType = binaryType;
        switch (binaryType) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray: return ReadPrimitiveType(type.primitive);
        case BinaryType::SystemClass: return String(type.className, "a class name");
        case BinaryType::Class: {
            std::int32_t libraryId = 0;
            if (!String(type.className, "a class name"))
                return false;
            const std::size_t at = pos;
            return I32(libraryId, "a library id") && LibraryName(libraryId, at, type.libraryName);
        }
        // The remaining kinds (String, Object and the arrays of either) carry no additional info,
        // so nothing is read for them.
        default: return true;
        }
    }

    bool ReadBinaryType(BinaryType& binaryType)
    {
        const std::size_t at = pos;
        std::uint8_t b = 0;
        if (!U8(b, "a member type"))
            return false;
        // The range is checked on the raw byte, before the cast, so the switches on BinaryType see
        // only values up to PrimitiveArray.
        if (b > static_cast<std::uint8_t>(BinaryType::PrimitiveArray))
            return Fail(at, "unknown member type " + std::to_string(b));
        binaryType = static_cast<BinaryType>(b);
        return true;
    }

    // Adds a finished object to the graph. An object is stored after the objects nested inside it,
    // so if an inner one has taken the same id, the outer one is reported as the duplicate.
    bool Store(Object&& object, std::size_t at)
    {
        // Copied first because the object may have been moved from by the time the message is
        // built.
        const std::int32_t id = object.id;
        if (!graph.Insert(std::move(object)))
            return Fail(at,
                        id == 0 ? std::string("object id 0") : "object id " + std::to_string(id) + " defined twice");
        return true;
    }

    // One value of a member or array element declared as `type`. Inside an array, a run of
    // nulls comes back as a null value with *nullRun set to its length.
    bool ReadValue(const TypeInfo& type, int depth, Value& out, std::uint32_t* nullRun)
    {
        // Declared primitives are written without a record byte, so reading one here would eat the
        // first byte of the value.
        if (type.binaryType == BinaryType::Primitive)
            return ReadPrimitive(type.primitive, out);
        // Loops only to step over library records; every other record either produces the value or
        // fails.
        for (;;) {
            const std::size_t at = pos;
            std::uint8_t record = 0;
            if (!U8(record, "a value record"))
                return false;
            switch (static_cast<RecordType>(record)) {
            case RecordType::BinaryLibrary:
                // A library may be declared just before the first record that needs it.
                if (!ReadLibrary())
                    return false;
                continue;
            case RecordType::ObjectNull: out = Value::Null(); return true;
            case RecordType::ObjectNullMultiple256:
            case RecordType::ObjectNullMultiple: {
                // A class member is a single slot, so its caller passes no nullRun and only the
                // plain ObjectNull record can make it null.
                if (!nullRun)
                    return Fail(at, RecordName(record) + " outside an array");
                std::int32_t count = 0;
                if (record == static_cast<std::uint8_t>(RecordType::ObjectNullMultiple256)) {
                    std::uint8_t small = 0;
                    if (!U8(small, "a null count"))
                        return false;
                    count = small;
                } else if (!I32(count, "a null count")) {
                    return false;
                }
                // A run of 0 must not get through: ReadElements takes *nullRun == 0 to mean that
                // one ordinary value was read.
                if (count < 1)
                    return Fail(at, "null run of " + std::to_string(count));
                *nullRun = static_cast<std::uint32_t>(count);
                out = Value::Null();
                return true;
            }
            case RecordType::MemberReference: {
                std::int32_t id = 0;
                if (!I32(id, "a reference"))
                    return false;
                if (id == 0)
                    return Fail(at, "reference to object id 0");
                // The target is not looked up yet, since it may be defined later in the stream.
                // CheckReferences does that at the end.
                out = Value::Ref(id);
                return true;
            }
            case RecordType::MemberPrimitiveTyped: {
                // The record brings its own primitive type, which could contradict any declaration
                // more specific than Object.
                if (type.binaryType != BinaryType::Object)
                    return Fail(at, "boxed primitive where the declared type is not Object");
                PrimitiveType primitive{};
                return ReadPrimitiveType(primitive) && ReadPrimitive(primitive, out);
            }
            default:
                if (!IsObjectRecord(record))
                    return Unexpected(at, record, "as a value");
                std::int32_t id = 0;
                if (!ReadObject(record, at, depth, true, id))
                    return false;
                // An inline object is stored in the graph like any other and the slot keeps just
                // its id. CheckReferences therefore tests inline objects against the declared type
                // as well.
                out = Value::Ref(id);
                return true;
            }
        }
    }

    // Fills elements and offsets in step, one offset per element, until exactly length elements
    // exist. The length has already been limited by Count.
    bool ReadElements(const TypeInfo& type, std::int32_t length, int depth, std::vector<Value>& elements,
                      std::vector<std::uint32_t>& offsets)
    {
        const std::size_t at = pos;
        if (!ChargeValues(static_cast<std::size_t>(length), at))
            return false;
        // Primitive elements have a fixed size, so a cut-off array is noticed before memory is
        // reserved. With 3999 bytes left, 3999 / 4 = 999 Int32 values fit and a length of 1000
        // fails. Dividing avoids a multiplication that might overflow. Other elements vary in size
        // and are checked as they are read.
        if (type.binaryType == BinaryType::Primitive &&
            (data.size() - pos) / PrimitiveSize(type.primitive) < static_cast<std::size_t>(length))
            return Fail(pos, "stream is cut short inside an array of " + std::to_string(length) + " " +
                                 PrimitiveTypeName(type.primitive));
        elements.reserve(static_cast<std::size_t>(length));
        offsets.reserve(static_cast<std::size_t>(length));
        while (elements.size() < static_cast<std::size_t>(length)) {
            const std::size_t elementAt = pos;
            std::uint32_t nullRun = 0;
            Value v;
            if (!ReadValue(type, depth + 1, v, &nullRun))
                return false;
            if (nullRun == 0) {
                elements.push_back(v);
                offsets.push_back(Offset(elementAt));
                continue;
            }
            const std::size_t left = static_cast<std::size_t>(length) - elements.size();
            // In an array of 5 with 2 elements read, a run of 3 completes it, while a run of 4
            // fails with "3 elements left".
            if (nullRun > left)
                return Fail(elementAt, "null run of " + std::to_string(nullRun) + " overruns the array (" +
                                           std::to_string(left) + " elements left)");
            elements.resize(elements.size() + nullRun);
            // Every null of a run shares the offset of the one record that produced it.
            offsets.resize(offsets.size() + nullRun, Offset(elementAt));
        }
        return true;
    }

    // Expects the member names and types to be in place, from the record itself or from a stored
    // layout. The values follow in the same order with nothing to mark which member each belongs
    // to, so the order of members must not change before this.
    bool ReadClassValues(Object& object, int depth)
    {
        if (!ChargeValues(object.members.size(), pos))
            return false;
        for (Member& m : object.members) {
            m.valueOffset = Offset(pos);
            if (!ReadValue(m.type, depth + 1, m.value, nullptr))
                return false;
        }
        return true;
    }

    // Reads the record in its fixed order: id, class name, member count, all names, all type
    // bytes, all additional type info, the library id unless it is a system class, then the
    // values.
    bool ReadClassWithTypes(bool system, std::size_t at, int depth, Object& object)
    {
        std::int32_t count = 0;
        if (!I32(object.id, "an object id"))
            return false;
        object.nameOffset = Offset(pos);
        if (!String(object.className, "a class name") ||
            !Count(count, std::min(MAX_MEMBER_COUNT, data.size() - pos), "member count"))
            return false;
        std::vector<Member>& members = object.members;
        members.resize(static_cast<std::size_t>(count));
        // The views point into the names held by members. That works because the vector already
        // has its final size and no name is changed after it is inserted.
        std::unordered_set<std::string_view> names;
        for (Member& m : members) {
            const std::size_t nameAt = pos;
            m.nameOffset = Offset(nameAt);
            if (!String(m.name, "a member name"))
                return false;
            if (!names.insert(m.name).second)
                return Fail(nameAt, "member '" + m.name + "' of " + object.className + " listed twice");
        }
        // The type bytes of all members come before the additional info of any, so the kinds are
        // kept for a second pass. For an Int32 and a String member the stream holds two kind
        // bytes, then one primitive type byte belonging to the first.
        std::vector<BinaryType> kinds(members.size());
        for (std::size_t i = 0; i < members.size(); ++i) {
            members[i].typeOffset = Offset(pos);
            if (!ReadBinaryType(kinds[i]))
                return false;
        }
        for (std::size_t i = 0; i < members.size(); ++i) {
            // This list has to agree with the kinds for which ReadTypeInfo reads something. A
            // member without additional info gets the offset of its type byte instead.
            const bool hasInfo = kinds[i] == BinaryType::Primitive || kinds[i] == BinaryType::PrimitiveArray ||
                                 kinds[i] == BinaryType::SystemClass || kinds[i] == BinaryType::Class;
            members[i].infoOffset = hasInfo ? Offset(pos) : members[i].typeOffset;
            if (!ReadTypeInfo(kinds[i], members[i].type))
                return false;
        }
        if (!system) {
            const std::size_t libraryAt = pos;
            std::int32_t libraryId = 0;
            if (!I32(libraryId, "a library id") ||
                !LibraryName(libraryId, libraryAt, object.libraryName, &object.libraryOffset))
                return false;
        }
        // The members are copied while their values are still unread, so a reuse starts from names
        // and types alone.
        Layout layout{object.className,  object.libraryName,
                      members,           object.className.size() + object.libraryName.size(),
                      object.nameOffset, object.libraryOffset};
        for (const Member& m : members)
            layout.cost += m.name.size() + StringsCost(m.type) + sizeof(Member);
        // Registered before the values are read: a struct among them may reuse this layout.
        if (object.id == 0)
            return Fail(at, "object id 0");
        if (!layouts.emplace(object.id, std::move(layout)).second)
            return Fail(at, "object id " + std::to_string(object.id) + " defined twice");
        return ReadClassValues(object, depth);
    }

    // Reads one object whose record byte is already consumed; at is the position of that byte.
    // Inlined tells whether it stands in place of a value. The id is set only once the object has
    // been read completely, so callers must not use it after a failure.
    bool ReadObject(std::uint8_t record, std::size_t at, int depth, bool inlined, std::int32_t& id)
    {
        // Nested values recurse through ReadValue, with depth raised by one per level. The limit
        // keeps a deeply nested stream from exhausting the call stack.
        if (depth > MAX_DEPTH)
            return Fail(at, "records nested deeper than " + std::to_string(MAX_DEPTH));
        Object object;
        switch (static_cast<RecordType>(record)) {
        case RecordType::ClassWithMembersAndTypes:
        case RecordType::SystemClassWithMembersAndTypes:
            object.kind = ObjectKind::Class;
            if (!ReadClassWithTypes(record == static_cast<std::uint8_t>(RecordType::SystemClassWithMembersAndTypes), at,
                                    depth, object))
                return false;
            break;
        case RecordType::ClassWithId: {
            object.kind = ObjectKind::Class;
            std::int32_t metadataId = 0;
            if (!I32(object.id, "an object id") || !I32(metadataId, "a class layout id"))
                return false;
            // Only records that spell out their members enter the layout table. The id of an
            // object that itself reused a layout is therefore not accepted here.
            auto it = layouts.find(metadataId);
            if (it == layouts.end())
                return Fail(at, "ClassWithId refers to unknown class layout id " + std::to_string(metadataId));
            // Charged before the copies below, so the limit is enforced before the memory is used.
            if (!ChargeExpansion(it->second.cost, at))
                return false;
            object.className = it->second.className;
            object.libraryName = it->second.libraryName;
            object.members = it->second.members;
            object.nameOffset = it->second.nameOffset;
            object.libraryOffset = it->second.libraryOffset;
            if (!ReadClassValues(object, depth))
                return false;
            break;
        }
        case RecordType::BinaryObjectString:
            object.kind = ObjectKind::String;
            if (!I32(object.id, "an object id") || !String(object.text, "a string"))
                return false;
            break;
        case RecordType::ArraySinglePrimitive:
        case RecordType::ArraySingleObject:
        case RecordType::ArraySingleString: {
            object.kind = ObjectKind::Array;
            std::int32_t length = 0;
            if (!I32(object.id, "an object id") || !Count(length, MAX_ARRAY_LENGTH, "array length"))
                return false;
            const bool primitive = record == static_cast<std::uint8_t>(RecordType::ArraySinglePrimitive);
            // A primitive array has an element type byte to point at. The other two kinds imply
            // their element type, so the record byte stands in for it.
            object.nameOffset = Offset(primitive ? pos : at);
            if (primitive) {
                object.elementType.binaryType = BinaryType::Primitive;
                if (!ReadPrimitiveType(object.elementType.primitive))
                    return false;
            } else {
                object.elementType = record == static_cast<std::uint8_t>(RecordType::ArraySingleObject)
                                         ? TypeInfo::Object()
                                         : TypeInfo::String();
            }
            if (!ReadElements(object.elementType, length, depth, object.elements, object.elementOffsets))
                return false;
            break;
        }
        case RecordType::BinaryArray: {
            object.kind = ObjectKind::Array;
            std::uint8_t shape = 0;
            std::int32_t rank = 0;
            std::int32_t length = 0;
            BinaryType elementKind{};
            if (!I32(object.id, "an object id"))
                return false;
            const std::size_t shapeAt = pos;
            if (!U8(shape, "an array shape"))
                return false;
            if (shape != BINARY_ARRAY_SINGLE) {
                if (const char* name = ArrayShapeName(shape))
                    return Unsupported(shapeAt, "unsupported array shape " + std::to_string(shape) + " (" + name +
                                                    "; only single-dimension arrays)");
                return Fail(shapeAt, "unknown array shape " + std::to_string(shape));
            }
            const std::size_t rankAt = pos;
            if (!I32(rank, "an array rank"))
                return false;
            // The rank is stored even for a single-dimension array and has to agree with the
            // shape. Just one length is read after it, so a larger rank would put the following
            // reads out of step.
            if (rank != 1)
                return Fail(rankAt, "single-dimension array of rank " + std::to_string(rank));
            if (!Count(length, MAX_ARRAY_LENGTH, "array length"))
                return false;
            object.nameOffset = Offset(pos);
            if (!ReadBinaryType(elementKind) || !ReadTypeInfo(elementKind, object.elementType) ||
                !ReadElements(object.elementType, length, depth, object.elements, object.elementOffsets))
                return false;
            break;
        }
        default: return Unexpected(at, record, "as an object");
        }
        // A class written in place of a value is taken to be a struct. One at top level, reached
        // through references, keeps the default, as do strings and arrays wherever they appear.
        if (inlined && object.kind == ObjectKind::Class)
            object.valueType = true;
        object.offset = Offset(at);
        id = object.id;
        return Store(std::move(object), at);
    }

    // Compares kinds, not class names: a member declared as a class accepts any class object and
    // also any array, but no string. Array members are stricter and must match the element kind,
    // and for primitive arrays the exact primitive type too.
    bool Compatible(const TypeInfo& type, const Object& target)
    {
        switch (type.binaryType) {
        case BinaryType::String: return target.kind == ObjectKind::String;
        case BinaryType::Object: return true;
        case BinaryType::SystemClass:
        case BinaryType::Class: return target.kind != ObjectKind::String;
        case BinaryType::ObjectArray:
            return target.kind == ObjectKind::Array && target.elementType.binaryType == BinaryType::Object;
        case BinaryType::StringArray:
            return target.kind == ObjectKind::Array && target.elementType.binaryType == BinaryType::String;
        case BinaryType::PrimitiveArray:
            return target.kind == ObjectKind::Array && target.elementType.binaryType == BinaryType::Primitive &&
                   target.elementType.primitive == type.primitive;
        // Primitive slots are filled by ReadPrimitive, so a reference in one can never be right.
        case BinaryType::Primitive: return false;
        }
        return false;
    }

    static std::string KindName(const Object& o)
    {
        switch (o.kind) {
        case ObjectKind::String: return "a string";
        case ObjectKind::Array: return "an array";
        case ObjectKind::Class: return "a " + o.className;
        }
        return "an object";
    }

    // After the end record every object is known: each reference must name one, of a kind
    // its member or element was declared to hold.
    bool CheckReferences()
    {
        for (const Object& o : graph.Objects()) {
            // The description comes in as a callable and is run only on failure, which avoids
            // building a string for every value in the graph.
            auto check = [&](const TypeInfo& type, const Value& v, auto&& where) {
                if (!v.IsObject())
                    return true;
                const Object* target = graph.Find(v.objectId);
                if (!target)
                    return FailGraph(where() + " refers to unknown object id " + std::to_string(v.objectId));
                if (!Compatible(type, *target))
                    return FailGraph(where() + " holds " + KindName(*target) + ", not what it is declared as");
                return true;
            };
            for (const Member& m : o.members)
                if (!check(m.type, m.value, [&] { return "member '" + m.name + "' of " + o.className; }))
                    return false;
            for (std::size_t i = 0; i < o.elements.size(); ++i)
                if (!check(o.elementType, o.elements[i],
                           [&] { return "element " + std::to_string(i) + " of array " + std::to_string(o.id); }))
                    return false;
        }
        return true;
    }

    bool ReadStream()
    {
        // Has to come first: Offset narrows positions to 32 bits and depends on this limit.
        if (data.size() > MAX_STREAM_BYTES)
            return Fail(0, "stream of " + std::to_string(data.size()) + " bytes is larger than the " +
                               std::to_string(MAX_STREAM_BYTES) + " byte limit");
        std::uint8_t first = 0;
        if (!U8(first, "the header"))
            return false;
        if (first != static_cast<std::uint8_t>(RecordType::SerializedStreamHeader))
            return Fail(0, "does not start with a serialization header");
        std::int32_t headerId = 0;
        std::int32_t major = 0;
        std::int32_t minor = 0;
        if (!I32(graph.rootId, "the header") || !I32(headerId, "the header") || !I32(major, "the header") ||
            !I32(minor, "the header"))
            return false;
        // The record byte takes offset 0, the root id 1 to 4, the header id 5 to 8 and the major
        // version 9 to 12, hence the positions 9 here and 1 below. The header id is read but not
        // checked.
        if (major != MAJOR_VERSION || minor != MINOR_VERSION)
            return Fail(9, "unknown format version " + std::to_string(major) + "." + std::to_string(minor));
        if (graph.rootId == 0)
            return Fail(1, "header names no root object");

        for (;;) {
            const std::size_t at = pos;
            // The end record is required, so running out of data between records is a fault too.
            // This check also covers the direct read of the next byte.
            if (pos == data.size())
                return Fail(at, "stream ends without the end record");
            std::uint8_t record = data[pos++];
            if (record == static_cast<std::uint8_t>(RecordType::MessageEnd))
                break;
            if (record == static_cast<std::uint8_t>(RecordType::BinaryLibrary)) {
                if (!ReadLibrary())
                    return false;
                continue;
            }
            if (!IsObjectRecord(record))
                return Unexpected(at, record, "at top level");
            std::int32_t id = 0;
            if (!ReadObject(record, at, 0, false, id))
                return false;
        }
        if (pos != data.size())
            return Fail(pos, std::to_string(data.size() - pos) + " bytes after the end record");
        // Checked before the references, so a missing root is reported as such.
        if (!graph.Root())
            return FailGraph("root object id " + std::to_string(graph.rootId) + " is never defined");
        return CheckReferences();
    }

    // A view only; the caller's bytes must stay alive while the Reader runs.
    std::span<const std::uint8_t> data;
    std::size_t pos = 0;
    // Empty means no fault so far; Fail, Unsupported and FailGraph all test it.
    std::string error;
    bool unsupported = false;
    Graph graph;
    std::unordered_map<std::int32_t, Library> libraries;
    // Keyed by the id of the object whose record defined the layout, which is the id a ClassWithId
    // record names.
    std::unordered_map<std::int32_t, Layout> layouts;
    std::size_t values = 0;
    std::size_t expanded = 0;
};

}  // namespace

// Turns an exception into an error result, so callers have one way to learn of failure. In that
// case the partly read graph is dropped with the Reader, unlike after an ordinary fault.
ReadResult Read(std::span<const std::uint8_t> bytes)
{
    try {
        return Reader(bytes).Run();
    } catch (const std::exception& e) {
        // Only allocation failure can land here; the reader itself never throws.
        ReadResult result;
        result.error = std::string("cannot read the stream: ") + e.what();
        return result;
    }
}

}  // namespace nrbf
