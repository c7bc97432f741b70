/*
 * Holds nrbf::Write and nrbf::Read to byte streams spelled out by hand with StreamBytes. One table
 * pairs graphs with their exact bytes and checks them in both directions; the others feed in
 * damaged or unsupported streams and unwritable graphs, and look for a given phrase in the error.
 * The tests share a tiny valid stream that is varied one value at a time, so a refusal can be put
 * down to that one change.
 */
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "core/save/Nrbf.h"
#include "save/StreamBytes.h"

// The expected byte streams are laid out one record a line, which the formatter would undo.
// clang-format off

using namespace nrbf;

namespace {

// Record kinds and type codes as the published format numbers them.
constexpr std::uint8_t CLASS_WITH_ID = 1, SYSTEM_CLASS_WITH_TYPES = 4, CLASS_WITH_TYPES = 5, OBJECT_STRING = 6,
                       BINARY_ARRAY = 7, MEMBER_REFERENCE = 9, OBJECT_NULL = 10, NULL_MULTIPLE_256 = 13,
                       NULL_MULTIPLE = 14, ARRAY_PRIMITIVE = 15, ARRAY_OBJECT = 16;
// What follows a type code differs: T_PRIMITIVE needs a P_ code, T_SYSTEM_CLASS a class name,
// T_CLASS a class name and a library id, while T_STRING and T_OBJECT need nothing more.
constexpr std::uint8_t T_PRIMITIVE = 0, T_STRING = 1, T_OBJECT = 2, T_SYSTEM_CLASS = 3, T_CLASS = 4;
// P_DECIMAL is a real code that the reader refuses, so it appears only in a refusal case.
constexpr std::uint8_t P_BOOLEAN = 1, P_DECIMAL = 5, P_INT32 = 8;

// Takes the name and type by value and moves them on, so the temporaries in the tables are not
// copied again.
Member M(std::string name, TypeInfo type, Value value)
{
    return Member{std::move(name), std::move(type), value};
}

// Turns each byte into two digits and a space, high half first: 0xC8 gives 12 and 8, so "c8 ".
// Comparing these strings makes a failed layout test print both streams in a form that can be read
// side by side.
std::string Hex(const std::vector<std::uint8_t>& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (std::uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
        s += ' ';
    }
    return s;
}

// A class "C" of library "L" with a string member and a member that refers back to itself.
StreamBytes SmallStreamUpTo(std::int32_t stringId, std::int32_t referenceId)
{
    // Stops before the end record, so a caller can test its absence or add End() itself. The ids
    // in use are 1 for the class, 2 for the library and normally 3 for the string; passing 1 as
    // stringId makes a duplicate, and a referenceId of 9 points nowhere.
    StreamBytes s;
    s.Header().Library(2, "L");
    s.U8(CLASS_WITH_TYPES).I32(1).Str("C").I32(2).Str("s").Str("r");
    // The type codes of all members come first, then the extra details in the same order. The
    // string has none, so "C" and library 2 belong to the second member; the last 2 is the library
    // of the class itself.
    s.U8(T_STRING).U8(T_CLASS).Str("C").I32(2).I32(2);
    // The values come in member order: the string as a whole record in place, then the reference.
    s.U8(OBJECT_STRING).I32(stringId).Str("x").U8(MEMBER_REFERENCE).I32(referenceId);
    return s;
}

std::vector<std::uint8_t> SmallStream()
{
    return SmallStreamUpTo(3, 1).End().bytes;
}

}  // namespace

TEST(NrbfLayout, WritesPublishedRecordLayouts)
{
    struct Case
    {
        const char* what;
        // A function rather than a Graph, so each graph is built when its case runs.
        std::function<Graph()> graph;
        std::vector<std::uint8_t> expected;
    };
    // 200 needs more than seven bits, so its length takes two bytes: the low seven bits, 72, with
    // the continue bit 128 give 0xC8, and the remaining 1 gives 0x01.
    const std::string longText(200, 'a');
    const Case cases[] = {
        {"class with two Boolean members",
         [] {
             // Both type codes precede both P_BOOLEAN codes, and the library id separates this
             // layout from the values, which take one byte each.
             Graph g;
             g.rootId = g.AddClass("LevelData", "L",
                                   {M("unlocked", TypeInfo::Primitive(PrimitiveType::Boolean), Value::Bool(true)),
                                    M("cleared", TypeInfo::Primitive(PrimitiveType::Boolean), Value::Bool(false))});
             return g;
         },
         StreamBytes()
             .Header().Library(2, "L")
             .U8(CLASS_WITH_TYPES).I32(1).Str("LevelData").I32(2).Str("unlocked").Str("cleared")
             .U8(T_PRIMITIVE).U8(T_PRIMITIVE).U8(P_BOOLEAN).U8(P_BOOLEAN).I32(2)
             .U8(1).U8(0)
             .End().bytes},
        {"strings inline where first used, referenced after; 200 bytes take a two-byte length",
         [&] {
             Graph g;
             // Added before the class, yet expected in the stream as id 3: the written ids follow
             // the stream, with the root as 1, the library as 2 and the strings from 3 on. Code
             // that compares ids must not expect the graph's numbers in the bytes.
             const std::int32_t hi = g.AddString("hi");
             g.rootId = g.AddClass("C", "L",
                                   {M("s", TypeInfo::String(), Value::Ref(hi)),
                                    M("t", TypeInfo::String(), Value::Ref(g.AddString(longText))),
                                    M("u", TypeInfo::String(), Value::Ref(hi))});
             return g;
         },
         StreamBytes()
             .Header().Library(2, "L")
             .U8(CLASS_WITH_TYPES).I32(1).Str("C").I32(3).Str("s").Str("t").Str("u")
             .U8(T_STRING).U8(T_STRING).U8(T_STRING).I32(2)
             .U8(OBJECT_STRING).I32(3).Str("hi")
             .U8(OBJECT_STRING).I32(4).U8(0xC8).U8(0x01).Text(longText)
             .U8(MEMBER_REFERENCE).I32(3)
             .End().bytes},
        {"Int32 array",
         [] {
             // An array of primitives needs neither a library nor element records: after the
             // length and one type code the values lie side by side, four bytes each.
             Graph g;
             g.rootId = g.AddArray(TypeInfo::Primitive(PrimitiveType::Int32),
                                   {Value::Int32(1), Value::Int32(0), Value::Int32(-2)});
             return g;
         },
         StreamBytes().Header().U8(ARRAY_PRIMITIVE).I32(1).I32(3).U8(P_INT32).I32(1).I32(0).I32(-2).End().bytes},
        {"array of a class: BinaryArray, elements by reference, null runs, ClassWithId",
         [] {
             // Two objects with the same class and members, so the second can reuse the first
             // one's layout. Its ClassWithId record holds its own id 4, then 3 as the object whose
             // layout applies, then just the value 8.
             Graph g;
             const std::int32_t a = g.AddClass("P", "L", {M("v", TypeInfo::Primitive(PrimitiveType::Int32), Value::Int32(7))});
             const std::int32_t b = g.AddClass("P", "L", {M("v", TypeInfo::Primitive(PrimitiveType::Int32), Value::Int32(8))});
             // The run of two nulls becomes one record with a count byte, while the single null at
             // the end takes a plain ObjectNull. The elements are references, and the objects they
             // name follow after the array as records of their own.
             g.rootId = g.AddArray(TypeInfo::Class("P", "L"),
                                   {Value::Ref(a), Value::Null(), Value::Null(), Value::Ref(b), Value::Null()});
             return g;
         },
         StreamBytes()
             .Header().Library(2, "L")
             .U8(BINARY_ARRAY).I32(1).U8(0).I32(1).I32(5).U8(T_CLASS).Str("P").I32(2)
             .U8(MEMBER_REFERENCE).I32(3).U8(NULL_MULTIPLE_256).U8(2).U8(MEMBER_REFERENCE).I32(4).U8(OBJECT_NULL)
             .U8(CLASS_WITH_TYPES).I32(3).Str("P").I32(1).Str("v").U8(T_PRIMITIVE).U8(P_INT32).I32(2).I32(7)
             .U8(CLASS_WITH_ID).I32(4).I32(3).I32(8)
             .End().bytes},
        {"object array with a run of 300 nulls",
         [] {
             Graph g;
             // Default-made values count as nulls here. 300 does not fit the single count byte of
             // ObjectNullMultiple256, which ends at 255, so the run needs the form with a
             // four-byte count.
             g.rootId = g.AddArray(TypeInfo::Object(), std::vector<Value>(300));
             return g;
         },
         StreamBytes().Header().U8(ARRAY_OBJECT).I32(1).I32(300).U8(NULL_MULTIPLE).I32(300).End().bytes},
        {"system class holding a struct inline under a negative id",
         [] {
             Graph g;
             // The final true marks the object as a value type. Such an object is written inside
             // its holder instead of being referenced, and its id is negated: the root is 1, so
             // the struct gets -2. The empty library name makes both classes system classes, which
             // is why the stream has no library record.
             const std::int32_t pair =
                 g.AddClass("KV", "", {M("value", TypeInfo::Primitive(PrimitiveType::Int32), Value::Int32(5))}, true);
             g.rootId = g.AddClass("S", "", {M("k", TypeInfo::SystemClass("KV"), Value::Ref(pair))});
             return g;
         },
         StreamBytes()
             .Header()
             .U8(SYSTEM_CLASS_WITH_TYPES).I32(1).Str("S").I32(1).Str("k").U8(T_SYSTEM_CLASS).Str("KV")
             .U8(SYSTEM_CLASS_WITH_TYPES).I32(-2).Str("KV").I32(1).Str("value").U8(T_PRIMITIVE).U8(P_INT32).I32(5)
             .End().bytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stops on failure, because comparing the bytes of a failed write would only hide the
        // error text.
        const WriteResult written = Write(c.graph());
        ASSERT_TRUE(written.ok) << written.error;
        EXPECT_EQ(Hex(written.bytes), Hex(c.expected));
        // The reader takes the same bytes, and writing what it read gives them back.
        const ReadResult read = Read(c.expected);
        ASSERT_TRUE(read.ok) << read.error;
        // The second trip starts from what the reader built, so a type, null run or layout lost in
        // reading shows up as changed bytes, even if Read itself reported success.
        EXPECT_EQ(Hex(Write(read.graph).bytes), Hex(c.expected));
    }
}

TEST(NrbfRead, RefusesBadStreamsWithAReason)
{
    const std::vector<std::uint8_t> small = SmallStream();
    // The unchanged stream has to be accepted first; otherwise the altered copies below could be
    // refused for a reason that has nothing to do with the alteration.
    ASSERT_TRUE(Read(small).ok) << Read(small).error;
    const std::vector<std::uint8_t> stringRecord = StreamBytes().U8(OBJECT_STRING).I32(3).bytes;
    // Finds the string record by its kind and id, then steps over those 1 + 4 bytes to the length
    // prefix. Searching keeps the position right if the records before it change size. Setting
    // that byte to 0x7F claims 127 bytes where only eight follow, counting the text.
    const std::size_t stringLength =
        std::search(small.begin(), small.end(), stringRecord.begin(), stringRecord.end()) - small.begin() + 5;

    // Works on a copy, so cases do not disturb each other. Position 9 is the low byte of the major
    // version, after a kind byte and two four-byte ids. Position 18 is the low byte of the library
    // id, after the 17-byte header and one kind byte; changing it to 5 leaves the class naming
    // library 2, which then does not exist.
    auto changed = [&](std::size_t at, std::uint8_t value) {
        std::vector<std::uint8_t> b = small;
        b[at] = value;
        return b;
    };
    // Header, library 2 "L", then the start of a class "C" record with id 1; `rest` goes on from the member count.
    auto classC = [](const StreamBytes& rest) {
        return StreamBytes().Header().Library(2, "L").U8(CLASS_WITH_TYPES).I32(1).Str("C").Append(rest.bytes).bytes;
    };
    // Each array has one element, and the next array record stands directly in that place, so
    // depth grows by one per step. The innermost element is a null, which completes the whole
    // chain.
    auto nestedArrays = [](int depth) {
        StreamBytes s;
        s.Header();
        for (int i = 0; i < depth; ++i)
            s.U8(ARRAY_OBJECT).I32(i + 1).I32(1);
        return s.U8(OBJECT_NULL).End().bytes;
    };
    // Each array costs 14 bytes but claims 65536 values. Four of them reach 262144 exactly and the
    // fifth goes over, so the limit has to count across the whole stream, not per array.
    auto manyNulls = [] {
        StreamBytes s;
        s.Header();
        for (int i = 0; i < 5; ++i)
            s.U8(ARRAY_OBJECT).I32(i + 1).I32(65536).U8(NULL_MULTIPLE).I32(65536);
        return s.End().bytes;
    };

    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        // A part of the message rather than all of it, so the wording around it may change.
        const char* reason;
    };
    // Several streams stop right after the bad value, without an end record: the duplicate name,
    // the Decimal member and the member count. They expect the specific reason, so the reader must
    // check these as it meets them, before it runs out of bytes. Likewise the stream of
    // MAX_STREAM_BYTES + 1 zeros must be refused for its size before its contents are looked at.
    // The five-byte length prefix carries 35 set bits, more than a 32-bit length can hold.
    const Case cases[] = {
        {"empty", {}, "cut short inside the header"},
        {"no header", {CLASS_WITH_TYPES, 1, 0, 0, 0}, "does not start with a serialization header"},
        {"version 2.0", changed(9, 2), "unknown format version 2.0"},
        {"root id 0", StreamBytes().U8(0).I32(0).I32(-1).I32(1).I32(0).End().bytes, "names no root object"},
        {"missing end", SmallStreamUpTo(3, 1).bytes, "ends without the end record"},
        {"bytes after the end", SmallStreamUpTo(3, 1).End().U8(0).bytes, "1 bytes after the end record"},
        {"dangling reference", SmallStreamUpTo(3, 9).End().bytes, "member 'r' of C refers to unknown object id 9"},
        {"duplicate id", SmallStreamUpTo(1, 1).End().bytes, "object id 1 defined twice"},
        {"reference to id 0", SmallStreamUpTo(3, 0).End().bytes, "reference to object id 0"},
        {"library under another id", changed(18, 5), "unknown library id 2"},
        {"string length past the end", changed(stringLength, 0x7F), "cut short inside a string"},
        {"unknown record kind", StreamBytes().Header().U8(42).End().bytes, "unknown record kind 42"},
        {"reference at top level", StreamBytes().Header().U8(MEMBER_REFERENCE).I32(1).End().bytes,
         "unexpected MemberReference record at top level"},
        {"members without types", StreamBytes().Header().U8(3).I32(1).Str("C").I32(0).End().bytes, "not supported"},
        {"ClassWithId before any layout", StreamBytes().Header().U8(CLASS_WITH_ID).I32(1).I32(7).End().bytes,
         "unknown class layout id 7"},
        {"negative array length", StreamBytes().Header().U8(ARRAY_OBJECT).I32(1).I32(-1).End().bytes,
         "array length -1 is out of range"},
        {"huge array length", StreamBytes().Header().U8(ARRAY_OBJECT).I32(1).I32(0x7FFFFFFF).End().bytes,
         "array length 2147483647 is out of range"},
        {"primitive array longer than the stream",
         StreamBytes().Header().U8(ARRAY_PRIMITIVE).I32(1).I32(1000).U8(P_INT32).End().bytes,
         "cut short inside an array of 1000 Int32"},
        {"string length over five bytes",
         StreamBytes().Header().U8(OBJECT_STRING).I32(1).U8(0xFF).U8(0xFF).U8(0xFF).U8(0xFF).U8(0x7F).End().bytes,
         "bad length prefix"},
        {"null run past the array",
         StreamBytes().Header().U8(ARRAY_OBJECT).I32(1).I32(2).U8(NULL_MULTIPLE_256).U8(3).End().bytes,
         "null run of 3 overruns the array (2 elements left)"},
        {"null run outside an array", classC(StreamBytes().I32(1).Str("o").U8(T_OBJECT).I32(2).U8(NULL_MULTIPLE_256).U8(2).End()),
         "ObjectNullMultiple256 outside an array"},
        {"Boolean byte 2", classC(StreamBytes().I32(1).Str("b").U8(T_PRIMITIVE).U8(P_BOOLEAN).I32(2).U8(2).End()),
         "Boolean byte 2 is neither 0 nor 1"},
        {"string member holding a class",
         classC(StreamBytes().I32(1).Str("s").U8(T_STRING).I32(2).U8(MEMBER_REFERENCE).I32(1).End()),
         "member 's' of C holds a C, not what it is declared as"},
        {"boxed primitive in a String member",
         classC(StreamBytes().I32(1).Str("s").U8(T_STRING).I32(2).U8(8).U8(P_INT32).I32(1).End()),
         "boxed primitive where the declared type is not Object"},
        {"duplicate member name", classC(StreamBytes().I32(2).Str("a").Str("a").U8(T_STRING).U8(T_STRING).I32(2)),
         "member 'a' of C listed twice"},
        {"Decimal member", classC(StreamBytes().I32(1).Str("d").U8(T_PRIMITIVE).U8(P_DECIMAL)),
         "unsupported primitive type 5"},
        {"member count past the end", classC(StreamBytes().I32(5000)), "member count 5000 is out of range"},
        {"root never defined", StreamBytes().Header(5).U8(OBJECT_STRING).I32(1).Str("x").End().bytes,
         "root object id 5 is never defined"},
        {"rectangular array", StreamBytes().Header().U8(BINARY_ARRAY).I32(1).U8(2).I32(2).End().bytes,
         "unsupported array shape 2"},
        {"records nested 40 deep", nestedArrays(40), "nested deeper than 32"},
        {"five arrays of 65536 nulls in 80 bytes", manyNulls(), "more than 262144 values"},
        {"larger than 1 MiB", std::vector<std::uint8_t>(MAX_STREAM_BYTES + 1), "larger than the 1048576 byte limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReadResult r = Read(c.bytes);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
        // Keeps the reason on one line, even when it quotes names taken from the stream.
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
    // The limit is inclusive: 32 levels pass, so a change that makes the check one too strict
    // fails here.
    EXPECT_TRUE(Read(nestedArrays(32)).ok);
}

// A valid part of the format that the reader does not take is told apart from damage.
TEST(NrbfRead, TellsUnsupportedPartsFromDamage)
{
    // A two-dimensional array of 2 by 2 with no element values. The shape byte is at position 22,
    // after the 17-byte header, the kind and the id, and the reader must stop there with that
    // position in its message.
    auto binaryArray = [](std::uint8_t shape) {
        return StreamBytes().Header().U8(BINARY_ARRAY).I32(1).U8(shape).I32(2).I32(2).I32(2).U8(T_PRIMITIVE).U8(P_INT32).End().bytes;
    };
    // Also leaves out the member's value, since the type code alone must decide the outcome.
    auto member = [](std::uint8_t primitive) {
        return StreamBytes().Header().U8(SYSTEM_CLASS_WITH_TYPES).I32(1).Str("C").I32(1).Str("m").U8(T_PRIMITIVE).U8(primitive).End().bytes;
    };
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        // True where the format defines the feature but the reader does not take it, false where
        // the bytes are wrong. Codes 3 and 4 show the difference: 3 is Char, while 4 stands for no
        // type. Callers can tell the two apart by this flag without searching the message.
        bool unsupported;
        const char* reason;
    };
    const Case cases[] = {
        {"rectangular array", binaryArray(2), true, "byte 22: unsupported array shape 2 (rectangular"},
        {"jagged array", binaryArray(1), true, "unsupported array shape 1 (jagged"},
        {"members without types", StreamBytes().Header().U8(2).I32(1).Str("C").I32(0).End().bytes, true, "not supported"},
        {"a Char member", member(3), true, "unsupported primitive type 3 (Char)"},
        {"an array shape the format lacks", binaryArray(9), false, "byte 22: unknown array shape 9"},
        {"a primitive type the format lacks", member(4), false, "unknown primitive type 4"},
        {"cut short", SmallStreamUpTo(3, 1).bytes, false, "ends without the end record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReadResult r = Read(c.bytes);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.unsupported, c.unsupported);
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    }
}

TEST(NrbfWrite, RefusesGraphsItCannotWriteWithoutHanging)
{
    const TypeInfo object = TypeInfo::Object();
    struct Case
    {
        const char* what;
        // Built on demand like the layout cases; making these graphs is cheap, and only writing
        // them would blow up.
        std::function<Graph()> graph;
        const char* reason;
    };
    const Case cases[] = {
        {"no root", [] { return Graph(); }, "no root object"},
        {"dangling reference",
         [&] {
             Graph g;
             // Id 99 is never added, and the graph accepts the reference when it is built, so
             // Write is the one that has to notice it.
             g.rootId = g.AddClass("C", "L", {M("o", object, Value::Ref(99))});
             return g;
         },
         "unknown object id 99"},
        {"Boolean declared, Int32 held",
         [] {
             Graph g;
             // The declared type and the held value are stored separately and can disagree.
             // Written as is, four bytes would stand where a reader expects one, and everything
             // after them would be misread.
             g.rootId = g.AddClass("C", "L", {M("b", TypeInfo::Primitive(PrimitiveType::Boolean), Value::Int32(1))});
             return g;
         },
         "value is not a Boolean"},
        {"struct that contains itself",
         [&] {
             // Filled in by hand because the struct must know its own id, 2, before it is
             // inserted, while AddClass hands out an id only once the members are given.
             Graph g;
             Object s;
             s.id = 2;
             s.className = "S";
             // This flag makes the case endless. A reference to an ordinary object is written as
             // an id, so a cycle does no harm, but a value type is copied in at each use and this
             // one would be copied into itself until the depth limit stops it.
             s.valueType = true;
             s.members = {M("self", object, Value::Ref(2))};
             g.Insert(std::move(s));
             g.rootId = g.AddClass("C", "L", {M("s", object, Value::Ref(2))});
             return g;
         },
         "nested deeper than 32"},
        {"structs that fan out to 2^30 copies",
         [&] {
             Graph g;
             // Each of the 30 levels holds the level below twice, so one struct at the top means 2
             // at the next level, then 4, and 2^30 uses of the string at the bottom. The nesting
             // is 31 with the class on top, within the limit of 32, so the size limit must stop
             // it, and must do so while writing rather than on the finished bytes.
             std::int32_t below = g.AddString("leaf");
             for (int i = 0; i < 30; ++i)
                 below = g.AddClass("S", "", {M("a", object, Value::Ref(below)), M("b", object, Value::Ref(below))}, true);
             g.rootId = g.AddClass("C", "L", {M("s", object, Value::Ref(below))});
             return g;
         },
         "larger than the 1048576 byte limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WriteResult w = Write(c.graph());
        EXPECT_FALSE(w.ok);
        EXPECT_NE(w.error.find(c.reason), std::string::npos) << w.error;
    }
}
// clang-format on
