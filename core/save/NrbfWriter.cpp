/*
 * Turns an object graph into a .NET binary serialization stream in memory, or into an error text
 * when that fails. Write runs a Writer once: WriteStream gives the root its id, writes the header
 * and drains a queue of objects. Writing an object's members can queue further objects, while
 * strings and structs are nested in place. One counter numbers objects and libraries alike, and
 * maps from graph ids, library names and class layouts to stream ids let later records point back
 * at earlier ones. A failing step returns false up the call chain, and the bytes written so far
 * are dropped.
 */
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>

#include "core/save/Nrbf.h"
#include "core/save/NrbfFormat.h"

namespace nrbf
{
namespace
{

// Writes one Graph: the root, then the queue of objects it and its successors refer to.
class Writer
{
public:
    // Keeps a reference to the graph, and the queue and layouts hold pointers into it, so the
    // graph must outlive the writer and stay unchanged during Run.
    explicit Writer(const Graph& graph) : graph(graph) {}

    // Good for one call per Writer: the buffer is moved out, and the ids and maps are not reset.
    WriteResult Run()
    {
        WriteResult result;
        if (WriteStream()) {
            result.ok = true;
            result.bytes = std::move(out);
        } else {
            result.error = error;
        }
        return result;
    }

private:
    struct LayoutUse
    {
        std::int32_t streamId;
        // The object that wrote the full layout; its members are what later objects of the class
        // are compared with.
        const Object* first;
    };

    // Keeps the first message, which lies closest to the cause, and returns false so that callers
    // can fail in one statement.
    bool Fail(const std::string& message)
    {
        if (error.empty())
            error = message;
        return false;
    }

    // Checks after the fact: the buffer may run past the limit by what was written since the last
    // call, and exactly the limit still passes.
    bool Room()
    {
        return out.size() <= MAX_STREAM_BYTES ||
               Fail("stream would be larger than the " + std::to_string(MAX_STREAM_BYTES) + " byte limit");
    }

    void U8(std::uint8_t v) { out.push_back(v); }
    void Record(RecordType type) { U8(static_cast<std::uint8_t>(type)); }

    // Lowest byte first; n may be at most 8, since a shift by 64 or more is undefined.
    void LittleEndian(std::uint64_t v, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }

    // Goes through uint32_t so that a negative id keeps its two's complement bits: -2 becomes FE
    // FF FF FF.
    void I32(std::int32_t v) { LittleEndian(static_cast<std::uint32_t>(v), 4); }

    void String(std::string_view s)
    {
        std::size_t length = s.size();
        // The length goes out in groups of 7 bits, lowest first, with the top bit set while more
        // follow. 300 gives AC 02: 300 & 0x7F is 0x2C, plus 0x80, then 300 >> 7 is 2. The do loop
        // makes an empty string write its single 0 byte.
        do {
            std::uint8_t b = length & 0x7F;
            length >>= 7;
            U8(length ? static_cast<std::uint8_t>(b | 0x80) : b);
        } while (length);
        out.insert(out.end(), s.begin(), s.end());
    }

    // Run before the strings are copied to the buffer, because Room only notices the size
    // afterwards.
    bool Strings(std::initializer_list<std::string_view> strings)
    {
        for (std::string_view s : strings)
            if (s.size() > MAX_STREAM_BYTES)
                return Fail("a string longer than the stream limit");
        return true;
    }

    std::int32_t NewId() { return nextId++; }

    // BinaryLibrary records go out just before the first record that names the library.
    void Library(const std::string& name)
    {
        if (name.empty() || libraryIds.count(name))
            return;
        // The library takes its number from the same counter as objects, so the two kinds of id
        // cannot collide.
        const std::int32_t id = NewId();
        libraryIds.emplace(name, id);
        Record(RecordType::BinaryLibrary);
        I32(id);
        String(name);
    }

    void LibrariesOf(const TypeInfo& type)
    {
        if (type.binaryType == BinaryType::Class)
            Library(type.libraryName);
    }

    void BinaryTypeByte(const TypeInfo& type) { U8(static_cast<std::uint8_t>(type.binaryType)); }

    // Writes what the type byte alone leaves open; types in the default branch add nothing. For a
    // class the library must already have its id, otherwise at() throws and Write reports the
    // failure.
    void AdditionalInfo(const TypeInfo& type)
    {
        switch (type.binaryType) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray: U8(static_cast<std::uint8_t>(type.primitive)); break;
        case BinaryType::SystemClass: String(type.className); break;
        case BinaryType::Class:
            String(type.className);
            I32(libraryIds.at(type.libraryName));
            break;
        default: break;
        }
    }

    // Must pass before a type is written: a primitive of size 0 has no encoding here, and a class
    // without a library would have no id for AdditionalInfo to look up.
    bool CheckType(const TypeInfo& type)
    {
        if ((type.binaryType == BinaryType::Primitive || type.binaryType == BinaryType::PrimitiveArray) &&
            PrimitiveSize(type.primitive) == 0)
            return Fail("unsupported primitive type " + std::to_string(static_cast<int>(type.primitive)));
        if (type.binaryType == BinaryType::Class && type.libraryName.empty())
            return Fail("class type '" + type.className + "' without a library");
        return Strings({type.className, type.libraryName});
    }

    bool Primitive(PrimitiveType type, const Value& v)
    {
        if (v.kind != Value::Kind::Primitive || v.primitive != type)
            return Fail(std::string("value is not a ") + PrimitiveTypeName(type));
        LittleEndian(v.bits, PrimitiveSize(type));
        return true;
    }

    // Picks the shortest record for a run of at least 1: one null takes the plain record, 2 to 255
    // fit a count byte, and 256 or more need a four-byte count.
    void Nulls(std::size_t run)
    {
        if (run == 1) {
            Record(RecordType::ObjectNull);
        } else if (run < 256) {
            Record(RecordType::ObjectNullMultiple256);
            U8(static_cast<std::uint8_t>(run));
        } else {
            Record(RecordType::ObjectNullMultiple);
            I32(static_cast<std::int32_t>(run));
        }
    }

    bool WriteValue(const TypeInfo& type, const Value& v, int depth)
    {
        if (!Room())
            return false;
        // A slot declared primitive holds the bare bytes without a record type, as the declared
        // type already tells a reader how many to take.
        if (type.binaryType == BinaryType::Primitive)
            return Primitive(type.primitive, v);
        switch (v.kind) {
        case Value::Kind::Null: Record(RecordType::ObjectNull); return true;
        case Value::Kind::Primitive:
            // A primitive in an object slot is boxed: its own type byte goes in front of the
            // value, so only slots declared as Object accept it.
            if (type.binaryType != BinaryType::Object)
                return Fail(std::string("a ") + PrimitiveTypeName(v.primitive) + " where an object is declared");
            // CheckType saw only the declared type, Object, so the type of the value itself is
            // checked here.
            if (PrimitiveSize(v.primitive) == 0)
                return Fail("unsupported primitive type");
            Record(RecordType::MemberPrimitiveTyped);
            U8(static_cast<std::uint8_t>(v.primitive));
            return Primitive(v.primitive, v);
        case Value::Kind::Object: break;
        }
        const Object* target = graph.Find(v.objectId);
        if (!target)
            return Fail("reference to unknown object id " + std::to_string(v.objectId));
        if (target->kind == ObjectKind::Class && target->valueType) {
            // Structs have no identity: each use is written in place, under an id of its own
            // that the runtime marks negative.
            return WriteObject(*target, -NewId(), depth + 1);
        }
        // An object already numbered is written as a reference, which also closes cycles. If graph
        // object 7 is used twice and got stream id 2 the first time, the second use writes just a
        // reference to 2.
        auto known = streamIds.find(target->id);
        if (known != streamIds.end()) {
            Record(RecordType::MemberReference);
            I32(known->second);
            return true;
        }
        const std::int32_t id = NewId();
        // Recorded before the object is written or queued, so that a further use finds the id and
        // the object goes out once.
        streamIds.emplace(target->id, id);
        // A string is written whole at its first use; other objects get a forward reference and
        // wait in the queue, which keeps long chains of references from recursing.
        if (target->kind == ObjectKind::String)
            return WriteObject(*target, id, depth + 1);
        queue.push_back(target);
        Record(RecordType::MemberReference);
        I32(id);
        return true;
    }

    // Gathers neighbouring nulls into one record. The elements null, null, x, null give a run of
    // 2, then x, then a single null. In a primitive array nulls are not gathered but reach
    // Primitive, which rejects them.
    bool WriteElements(const Object& array, int depth)
    {
        std::size_t run = 0;
        for (const Value& v : array.elements) {
            if (v.IsNull() && array.elementType.binaryType != BinaryType::Primitive) {
                ++run;
                continue;
            }
            if (run) {
                Nulls(run);
                run = 0;
            }
            if (!WriteValue(array.elementType, v, depth))
                return false;
        }
        // Nulls at the end have no later value to flush them.
        if (run)
            Nulls(run);
        return Room();
    }

    bool WriteClass(const Object& o, std::int32_t id, int depth)
    {
        if (!Strings({o.className, o.libraryName}))
            return false;
        // The names and types are checked before the class record starts, so its header is not
        // begun with a type that cannot be encoded.
        for (const Member& m : o.members)
            if (!Strings({m.name}) || !CheckType(m.type))
                return false;
        // Libraries come first because a BinaryLibrary record cannot stand in the middle of the
        // class record that refers to it.
        Library(o.libraryName);
        for (const Member& m : o.members)
            LibrariesOf(m.type);

        const std::string key = o.className + '\n' + o.libraryName;
        auto used = layouts.find(key);
        // Reuse needs the same member names and types in the same order; the class name alone is
        // not enough, as two objects of one class may carry different members.
        const bool reuse =
            used != layouts.end() && used->second.first->members.size() == o.members.size() &&
            std::equal(o.members.begin(), o.members.end(), used->second.first->members.begin(),
                       [](const Member& a, const Member& b) { return a.name == b.name && a.type == b.type; });
        if (reuse) {
            // The short form names the earlier object whose layout applies: object 5 with the
            // layout of object 1 writes the ids 5 and 1, then its values.
            Record(RecordType::ClassWithId);
            I32(id);
            I32(used->second.streamId);
        } else {
            // Replaces an older layout of the same class, so later objects are compared with the
            // newest one. It is stored before the values are written, so a nested struct can
            // already use it.
            layouts.insert_or_assign(key, LayoutUse{id, &o});
            Record(o.IsSystemClass() ? RecordType::SystemClassWithMembersAndTypes
                                     : RecordType::ClassWithMembersAndTypes);
            I32(id);
            String(o.className);
            I32(static_cast<std::int32_t>(o.members.size()));
            // Names, type bytes and extra type details are three separate lists in member order,
            // hence three loops rather than one.
            for (const Member& m : o.members)
                String(m.name);
            for (const Member& m : o.members)
                BinaryTypeByte(m.type);
            for (const Member& m : o.members)
                AdditionalInfo(m.type);
            if (!o.IsSystemClass())
                I32(libraryIds.at(o.libraryName));
        }
        for (const Member& m : o.members)
            if (!WriteValue(m.type, m.value, depth))
                return false;
        return true;
    }

    bool WriteArray(const Object& o, std::int32_t id, int depth)
    {
        const TypeInfo& type = o.elementType;
        // Checked before the length is narrowed to the signed 32-bit count in the record.
        if (o.elements.size() > MAX_ARRAY_LENGTH)
            return Fail("array of " + std::to_string(o.elements.size()) + " elements is too long");
        if (!CheckType(type))
            return false;
        const auto length = static_cast<std::int32_t>(o.elements.size());
        switch (type.binaryType) {
        case BinaryType::Primitive:
            Record(RecordType::ArraySinglePrimitive);
            I32(id);
            I32(length);
            U8(static_cast<std::uint8_t>(type.primitive));
            break;
        case BinaryType::Object:
            Record(RecordType::ArraySingleObject);
            I32(id);
            I32(length);
            break;
        case BinaryType::String:
            Record(RecordType::ArraySingleString);
            I32(id);
            I32(length);
            break;
        default:
            // The runtime writes an array of a named class as a general BinaryArray.
            LibrariesOf(type);
            Record(RecordType::BinaryArray);
            I32(id);
            U8(BINARY_ARRAY_SINGLE);
            // The rank: these arrays have one dimension, so exactly one length follows.
            I32(1);
            I32(length);
            BinaryTypeByte(type);
            AdditionalInfo(type);
            break;
        }
        return WriteElements(o, depth);
    }

    // Depth grows only through objects nested in place; queued objects start again at 0. The limit
    // stops a struct that contains itself, which would otherwise recurse without end.
    bool WriteObject(const Object& o, std::int32_t id, int depth)
    {
        if (depth > MAX_DEPTH)
            return Fail("objects nested deeper than " + std::to_string(MAX_DEPTH) +
                        " (a struct that contains itself?)");
        switch (o.kind) {
        case ObjectKind::String:
            if (!Strings({o.text}))
                return false;
            Record(RecordType::BinaryObjectString);
            I32(id);
            String(o.text);
            return Room();
        case ObjectKind::Class: return WriteClass(o, id, depth);
        case ObjectKind::Array: return WriteArray(o, id, depth);
        }
        return Fail("unknown object kind");
    }

    bool WriteStream()
    {
        const Object* root = graph.Root();
        if (!root)
            return Fail("graph has no root object");
        const std::int32_t rootId = NewId();
        // The root is numbered before its members are looked at, so a member that points back to
        // it becomes a reference.
        streamIds.emplace(root->id, rootId);
        Record(RecordType::SerializedStreamHeader);
        I32(rootId);
        I32(HEADER_ID);
        I32(MAJOR_VERSION);
        I32(MINOR_VERSION);
        queue.push_back(root);
        while (!queue.empty()) {
            const Object* next = queue.front();
            // Taken off before writing, since WriteObject may append to the queue.
            queue.pop_front();
            if (!WriteObject(*next, streamIds.at(next->id), 0))
                return false;
        }
        Record(RecordType::MessageEnd);
        return Room();
    }

    const Graph& graph;
    std::vector<std::uint8_t> out;
    std::string error;
    // The next free id; structs take theirs from here too and write it negated.
    std::int32_t nextId = 1;
    std::unordered_map<std::int32_t, std::int32_t> streamIds;  // graph id -> stream id
    std::deque<const Object*> queue;
    std::unordered_map<std::string, std::int32_t> libraryIds;
    std::unordered_map<std::string, LayoutUse> layouts;
};

}  // namespace

WriteResult Write(const Graph& graph)
{
    // Standard exceptions, such as running out of memory or a failed at() lookup, become an error
    // result here.
    try {
        return Writer(graph).Run();
    } catch (const std::exception& e) {
        WriteResult result;
        result.error = std::string("cannot write the stream: ") + e.what();
        return result;
    }
}

}  // namespace nrbf
