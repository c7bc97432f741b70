/*
 * Checks the save format in both directions: GameData becomes an object graph, the graph becomes a
 * byte stream, and decoding goes back the same way. Expected bytes are spelled out by hand with
 * StreamBytes, so the encoder is not simply compared with itself. Damaged input is made in two
 * ways, by editing the graph before it is written or by overwriting bytes of a finished file. The
 * tests expect a refusal with a reason for a broken layout, but defaults and a note for arrays of
 * another length.
 */
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "core/GameData.h"
#include "core/save/GameDataCodec.h"
#include "core/save/Nrbf.h"
#include "save/StreamBytes.h"

// The expected byte streams are laid out one record a line, which the formatter would undo.
// clang-format off

using nrbf::Graph;
using nrbf::Member;
using nrbf::Object;
using nrbf::Value;

namespace {

// Type names as the runtime writes them for the wallet's dictionary and its parts.
const std::string CORE = "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
const std::string DICTIONARY =
    "System.Collections.Generic.Dictionary`2[[System.String, " + CORE + "],[System.Int32, " + CORE + "]]";
const std::string COMPARER = "System.Collections.Generic.GenericEqualityComparer`1[[System.String, " + CORE + "]]";
const std::string PAIR =
    "System.Collections.Generic.KeyValuePair`2[[System.String, " + CORE + "],[System.Int32, " + CORE + "]]";
const std::string LIBRARY = "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// Record kinds and type codes as the published format numbers them.
constexpr std::uint8_t CLASS_WITH_ID = 1, SYSTEM_CLASS = 4, CLASS = 5, STRING = 6, BINARY_ARRAY = 7, REFERENCE = 9,
                       INT32_ARRAY = 15;
// The T_ codes give the kind of a member and the P_ codes name a primitive. A class record lists
// the kinds of all its members first and then, in the same order, the extra details of those that
// need them, such as a primitive code or a class name. A plain string needs none, so the second
// list can be shorter than the first.
constexpr std::uint8_t T_PRIMITIVE = 0, T_STRING = 1, T_SYSTEM_CLASS = 3, T_CLASS = 4, T_PRIMITIVE_ARRAY = 7;
constexpr std::uint8_t P_BOOLEAN = 1, P_INT32 = 8, P_SINGLE = 11;

std::vector<std::uint8_t> DefaultFile()
{
    return EncodeGameData(GameData());
}

// True when the needle occurs as one unbroken run of bytes anywhere in the haystack. The position
// is not checked, so an expected record has to be long enough to be distinctive.
bool Contains(const std::vector<std::uint8_t>& haystack, const std::vector<std::uint8_t>& needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// A graph in which every entry differs from the default one.
GameData Progressed()
{
    GameData g;
    g.playerData.selectedWeapon = 4;
    g.playerData.selectedCharacter = 5;
    // Set changes a key the fresh wallet already has and leaves its place in the order alone,
    // while Add below appends a new one at the end.
    g.playerData.playerDataDic.Set("balance", 987654);
    g.playerData.playerDataDic.Set("wins", 12);
    g.playerData.playerDataDic.Add("Coin", -3);   // a key of our own: kept, after the three
    for (CharacterData& c : g.characterData) {
        c.bought = c.unlocked = true;
        c.name += " \xc3\xa9";   // UTF-8 survives
    }
    for (GunData& gun : g.gunsData) {
        gun.bought = true;
        gun.selectedTexture = 2;
        gun.textures = {1, 1, 1};
    }
    for (LevelData& level : g.levels)
        level = LevelData(true, true);
    g.gameSound = false;
    g.removeAds = true;
    g.gameInit = true;
    return g;
}

// Returns a reference into the object, so an assignment to the result edits the graph. A missing
// member is recorded as a failure and the first member is handed back, which lets a function with
// a return value carry on; the object must therefore have at least one member.
Member& MemberOf(Object& o, std::string_view name)
{
    auto it = std::find_if(o.members.begin(), o.members.end(), [&](const Member& m) { return m.name == name; });
    if (it == o.members.end()) {
        ADD_FAILURE() << o.className << " has no member " << name;
        return o.members.front();
    }
    return *it;
}

// Follows one reference, and calls can be nested to walk down from the root, as in root to
// playerData to playerDataDic. The member must hold a reference to an object that is in the graph,
// because the result of Find is dereferenced directly.
Object& Target(Graph& g, Object& o, std::string_view member)
{
    return *g.Find(MemberOf(o, member).value.objectId);
}

// A copy of object `id` and of everything it holds, under new ids: a record as another build
// would write it, not a second reference to the first one.
std::int32_t Clone(Graph& g, std::int32_t id)
{
    // The walk works on a copy, so the original keeps its references to its own parts. Parts are
    // cloned before their owner, whose references are swapped for the new ids: for a gun, the name
    // string and the skin array come first and then the gun itself. The recursion keeps no list of
    // visited objects, so it needs a graph without cycles, and an object referred to twice is
    // cloned twice.
    Object copy = *g.Find(id);
    for (Member& m : copy.members)
        if (m.value.IsObject())
            m.value = Value::Ref(Clone(g, m.value.objectId));
    for (Value& v : copy.elements)
        if (v.IsObject())
            v = Value::Ref(Clone(g, v.objectId));
    switch (copy.kind) {
    case nrbf::ObjectKind::String: return g.AddString(copy.text);
    case nrbf::ObjectKind::Array: return g.AddArray(copy.elementType, copy.elements);
    case nrbf::ObjectKind::Class: return g.AddClass(copy.className, copy.libraryName, copy.members, copy.valueType);
    }
    // Reached only when the kind is none of the three above.
    return 0;
}

// The graph of `data`, changed by `edit`, as file bytes.
std::vector<std::uint8_t> EditedFile(const GameData& data, const std::function<void(Graph&, Object& root)>& edit)
{
    // The edit happens between building the graph and writing it, so lengths and record layout are
    // produced by the writer to match the change. The stream is then well formed and only its
    // meaning is wrong, which aims a test at the decoder's checks on classes, members and values.
    Graph g = GameDataToGraph(data);
    edit(g, *g.Find(g.rootId));
    nrbf::WriteResult w = nrbf::Write(g);
    EXPECT_TRUE(w.ok) << w.error;
    return w.bytes;
}

// Overwrites the first occurrence of one byte pattern and keeps the file's length. The replacement
// may be shorter than the pattern, in which case the remaining bytes stay: replacing the encoded
// "Cool Yorn" with the single byte 0xF9 alters just its length prefix. It must not be longer than
// what is left of the file from the match onwards.
std::vector<std::uint8_t> Changed(std::vector<std::uint8_t> bytes, const std::vector<std::uint8_t>& from,
                                  const std::vector<std::uint8_t>& to)
{
    auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    EXPECT_NE(at, bytes.end());
    if (at != bytes.end())
        std::copy(to.begin(), to.end(), at);
    return bytes;
}

}  // namespace

TEST(GameDataDefaults, FreshFileHoldsTheDefaultGraph)
{
    const DecodeResult r = DecodeGameData(DefaultFile());
    ASSERT_TRUE(r.Ok()) << r.error;
    // Notes tell where the decoder had to fall back or drop something, so a file written from a
    // complete graph must give none.
    EXPECT_TRUE(r.notes.empty());
    const GameData& d = *r.data;
    EXPECT_EQ(d, GameData());

    const std::vector<StringIntDictionary::Entry> wallet = {{"balance", 200}, {"brick", 0}, {"wins", 0}};
    // Entries are compared as a list, so the order of the keys matters as well as their values.
    EXPECT_EQ(d.playerData.playerDataDic.Entries(), wallet);
    EXPECT_EQ(d.playerData.selectedWeapon, 0);
    EXPECT_EQ(d.playerData.selectedCharacter, 0);
    // Only entry 0 of the characters, guns and levels starts out available, so one comparison with
    // the index covers both the first entry and all the others.
    for (std::size_t i = 0; i < GameData::CHARACTER_COUNT; ++i) {
        EXPECT_EQ(d.characterData[i].bought, i == 0) << i;
        EXPECT_EQ(d.characterData[i].unlocked, i == 0) << i;
    }
    EXPECT_EQ(d.characterData[5].name, "Sacred Billy");
    EXPECT_EQ(d.characterData[5].cashPrice, 2300);
    EXPECT_FLOAT_EQ(d.characterData[0].speed, 1.7f);
    for (std::size_t i = 0; i < GameData::GUN_COUNT; ++i) {
        EXPECT_EQ(d.gunsData[i].bought, i == 0) << i;
        EXPECT_EQ(d.gunsData[i].selectedTexture, 0) << i;
        EXPECT_EQ(d.gunsData[i].textures, (std::array<int, 3>{1, 0, 0})) << i;
    }
    EXPECT_EQ(d.gunsData[4].name, "Sniper");
    EXPECT_FLOAT_EQ(d.gunsData[3].fireRate, 0.25f);
    for (std::size_t i = 0; i < GameData::LEVEL_COUNT; ++i) {
        EXPECT_EQ(d.levels[i].unlocked, i == 0) << i;
        EXPECT_FALSE(d.levels[i].cleared) << i;
    }
    EXPECT_TRUE(d.gameSound);
    EXPECT_FALSE(d.removeAds);
    EXPECT_FALSE(d.gameInit);
}

TEST(GameDataCodec, RoundTripsAProgressedGraph)
{
    const GameData progressed = Progressed();
    // Guards the test itself: if the two graphs were equal, a decoder that ignored the file and
    // returned defaults would pass.
    ASSERT_NE(progressed, GameData());
    const std::vector<std::uint8_t> file = EncodeGameData(progressed);
    const DecodeResult r = DecodeGameData(file);
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(*r.data, progressed);
    EXPECT_EQ(r.data->playerData.playerDataDic.Entries().back().first, "Coin");
    // Saving what was loaded gives the same file.
    EXPECT_EQ(EncodeGameData(*r.data), file);
}

// Class, member and type names are what the runtime's binary serialiser expects; these are the records as
// its binary serialiser lays them out for the default graph.
TEST(GameDataFile, RecordsCarryTheGameClassLayouts)
{
    const std::vector<std::uint8_t> file = DefaultFile();

    // The stream opens with the header naming object 1 as root and the library record with id 2,
    // to which the game's classes refer. The root record follows with its seven member names,
    // their kinds, the details for those kinds and the library id. Its values close it: references
    // to objects 3 to 6, then one byte for each flag, of which only gameSound is set.
    StreamBytes start;
    start.Header(1).Library(2, LIBRARY);
    start.U8(CLASS).I32(1).Str("GameData").I32(7);
    for (const char* name : {"playerData", "characterData", "gunsData", "levels", "gameSound", "removeAds", "gameInit"})
        start.Str(name);
    start.U8(T_CLASS).U8(T_CLASS).U8(T_CLASS).U8(T_CLASS).U8(T_PRIMITIVE).U8(T_PRIMITIVE).U8(T_PRIMITIVE);
    start.Str("PlayerData").I32(2).Str("CharacterData[]").I32(2).Str("GunData[]").I32(2).Str("LevelData[]").I32(2);
    start.U8(P_BOOLEAN).U8(P_BOOLEAN).U8(P_BOOLEAN).I32(2);
    start.U8(REFERENCE).I32(3).U8(REFERENCE).I32(4).U8(REFERENCE).I32(5).U8(REFERENCE).I32(6).U8(1).U8(0).U8(0);
    ASSERT_GE(file.size(), start.bytes.size());
    EXPECT_TRUE(std::equal(start.bytes.begin(), start.bytes.end(), file.begin()));

    struct Case
    {
        const char* what;
        StreamBytes record;
    };
    // Ids come from one running counter. After the root and the library, 3 to 6 are the root's
    // parts, 7 the wallet, 8 to 13 the characters, 14 to 18 the guns, 19 to 28 the levels, 29 the
    // comparer and 30 the pairs. Names and skin arrays take 31 to 46, and the pairs with their
    // keys come last. Pairs are value types written inside their array, and their ids are
    // negative. The first record of a class spells out its layout; later ones name that record's
    // id instead, as character 1 does with 8.
    const Case cases[] = {
        {"PlayerData",
         StreamBytes()
             .U8(CLASS).I32(3).Str("PlayerData").I32(3).Str("selectedWeapon").Str("selectedCharacter").Str("playerDataDic")
             .U8(T_PRIMITIVE).U8(T_PRIMITIVE).U8(T_SYSTEM_CLASS).U8(P_INT32).U8(P_INT32).Str(DICTIONARY).I32(2)
             .I32(0).I32(0).U8(REFERENCE).I32(7)},
        {"the wallet's dictionary",
         StreamBytes()
             .U8(SYSTEM_CLASS).I32(7).Str(DICTIONARY).I32(4).Str("Version").Str("Comparer").Str("HashSize").Str("KeyValuePairs")
             .U8(T_PRIMITIVE).U8(T_SYSTEM_CLASS).U8(T_PRIMITIVE).U8(T_SYSTEM_CLASS)
             .U8(P_INT32).Str(COMPARER).U8(P_INT32).Str(PAIR + "[]")
             .I32(3).U8(REFERENCE).I32(29).I32(3).U8(REFERENCE).I32(30)},
        {"the comparer", StreamBytes().U8(SYSTEM_CLASS).I32(29).Str(COMPARER).I32(0)},
        {"the wallet's pairs, in insertion order",
         StreamBytes()
             .U8(BINARY_ARRAY).I32(30).U8(0).I32(1).I32(3).U8(T_SYSTEM_CLASS).Str(PAIR)
             .U8(SYSTEM_CLASS).I32(-47).Str(PAIR).I32(2).Str("key").Str("value").U8(T_STRING).U8(T_PRIMITIVE).U8(P_INT32)
             .U8(STRING).I32(48).Str("balance").I32(200)
             .U8(CLASS_WITH_ID).I32(-49).I32(-47).U8(STRING).I32(50).Str("brick").I32(0)
             .U8(CLASS_WITH_ID).I32(-51).I32(-47).U8(STRING).I32(52).Str("wins").I32(0)},
        {"the character array",
         StreamBytes().U8(BINARY_ARRAY).I32(4).U8(0).I32(1).I32(6).U8(T_CLASS).Str("CharacterData").I32(2)
             .U8(REFERENCE).I32(8)},
        {"character 0",
         StreamBytes()
             .U8(CLASS).I32(8).Str("CharacterData").I32(7).Str("name").Str("cashPrice").Str("unlocked").Str("bought")
             .Str("speed").Str("damage").Str("health")
             .U8(T_STRING).U8(T_PRIMITIVE).U8(T_PRIMITIVE).U8(T_PRIMITIVE).U8(T_PRIMITIVE).U8(T_PRIMITIVE).U8(T_PRIMITIVE)
             .U8(P_INT32).U8(P_BOOLEAN).U8(P_BOOLEAN).U8(P_SINGLE).U8(P_SINGLE).U8(P_SINGLE).I32(2)
             .U8(STRING).I32(31).Str("Cool Yorn").I32(0).U8(1).U8(1).F32(1.7f).F32(1.0f).F32(100.0f)},
        {"character 1 reuses the layout",
         StreamBytes().U8(CLASS_WITH_ID).I32(9).I32(8).U8(STRING).I32(32).Str("Jacob").I32(500).U8(0).U8(0)},
        {"gun 0",
         StreamBytes()
             .U8(CLASS).I32(14).Str("GunData").I32(8).Str("name").Str("cashPrice").Str("bought").Str("damage").Str("clip")
             .Str("fireRate").Str("selectedTexture").Str("textures")
             .U8(T_STRING).U8(T_PRIMITIVE).U8(T_PRIMITIVE).U8(T_PRIMITIVE).U8(T_PRIMITIVE).U8(T_PRIMITIVE).U8(T_PRIMITIVE)
             .U8(T_PRIMITIVE_ARRAY).U8(P_INT32).U8(P_BOOLEAN).U8(P_SINGLE).U8(P_INT32).U8(P_SINGLE).U8(P_INT32).U8(P_INT32)
             .I32(2)
             .U8(STRING).I32(37).Str("Deagle").I32(200).U8(1).F32(20.0f).I32(50).F32(0.5f).I32(0).U8(REFERENCE).I32(38)},
        {"levels 0 and 1",
         StreamBytes()
             .U8(CLASS).I32(19).Str("LevelData").I32(2).Str("unlocked").Str("cleared").U8(T_PRIMITIVE).U8(T_PRIMITIVE)
             .U8(P_BOOLEAN).U8(P_BOOLEAN).I32(2).U8(1).U8(0)
             .U8(CLASS_WITH_ID).I32(20).I32(19).U8(0).U8(0)},
        {"gun 0's skins, last before the end",
         StreamBytes().U8(INT32_ARRAY).I32(38).I32(3).U8(P_INT32).I32(1).I32(0).I32(0).U8(INT32_ARRAY).I32(40)},
        {"the end", StreamBytes().U8(INT32_ARRAY).I32(46).I32(3).U8(P_INT32).I32(1).I32(0).I32(0).End()},
    };
    // Each expected piece is searched for separately, so a mismatch names the record concerned
    // instead of a position in one long stream.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(Contains(file, c.record.bytes));
    }
    EXPECT_EQ(file.back(), 11);
}

TEST(GameDataFile, WritesObjectsBreadthFirstFromTheRoot)
{
    const nrbf::ReadResult read = nrbf::Read(DefaultFile());
    ASSERT_TRUE(read.ok) << read.error;
    std::vector<std::int32_t> order;
    // Strings and value types are left out because they are written inside the record that holds
    // them and not queued as records of their own. What remains shows the order in which the
    // writer visits objects.
    for (const Object& o : read.graph.Objects())
        if (o.kind != nrbf::ObjectKind::String && !o.valueType)
            order.push_back(o.id);
    // Root; its four members; the wallet; the 6 + 5 + 10 records; comparer and pairs; 5 skin arrays.
    std::vector<std::int32_t> expected = {1, 3, 4, 5, 6, 7};
    for (std::int32_t id = 8; id <= 30; ++id)
        expected.push_back(id);
    // The ids go up in twos because each gun takes one for its name and the next for its skins: 37
    // and 38 for gun 0, up to 45 and 46 for gun 4.
    for (std::int32_t id = 38; id <= 46; id += 2)
        expected.push_back(id);
    EXPECT_EQ(order, expected);
}

TEST(GameDataDecode, RefusesDamagedFilesWithAReason)
{
    const std::vector<std::uint8_t> file = DefaultFile();
    // Both helpers build five bytes, a record kind and a four-byte id. Changed replaces the first
    // match, so the case for an unknown id hits the root's own reference to object 3, which is its
    // member playerData.
    auto ref = [](std::int32_t id) { return StreamBytes().U8(REFERENCE).I32(id).bytes; };
    auto string = [](std::int32_t id) { return StreamBytes().U8(STRING).I32(id).bytes; };
    // These two graphs make valid streams with the wrong thing at the root. They must be told
    // apart from damage, so their cases expect NotGameData.
    Graph foreign;
    foreign.rootId = foreign.AddClass("SettingsData", LIBRARY, {});
    Graph text;
    text.rootId = text.AddString("GameData");

    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        DecodeStatus status;
        const char* reason;
    };
    // The cases run from faults in the byte stream, through a wrong root, to well-formed graphs
    // with a wrong type, a missing member, a wrong class, a null or a repeated key. The length
    // case gives no reason, so it accepts whatever message results.
    const Case cases[] = {
        {"flipped string length", Changed(file, StreamBytes().Str("Cool Yorn").bytes, {0xF9}), DecodeStatus::Damaged, ""},
        {"reference to an unknown id", Changed(file, ref(3), ref(99)), DecodeStatus::Damaged,
         "member 'playerData' of GameData refers to unknown object id 99"},
        {"duplicate id", Changed(file, string(32), string(31)), DecodeStatus::Damaged, "object id 31 defined twice"},
        {"missing end", std::vector<std::uint8_t>(file.begin(), file.end() - 1), DecodeStatus::Damaged,
         "without the end record"},
        {"a foreign class as root", nrbf::Write(foreign).bytes, DecodeStatus::NotGameData,
         "root object is a 'SettingsData', not a GameData"},
        {"a string as root", nrbf::Write(text).bytes, DecodeStatus::NotGameData, "root object is a string"},
        {"gameSound as Int32",
         EditedFile(GameData(),
                    [](Graph&, Object& root) {
                        // The declared type and the value change together. With just one of them
                        // altered, the writer would be given a contradictory member and the case
                        // would no longer test the decoder's type check.
                        Member& m = MemberOf(root, "gameSound");
                        m.type = nrbf::TypeInfo::Primitive(nrbf::PrimitiveType::Int32);
                        m.value = Value::Int32(1);
                    }),
         DecodeStatus::Damaged, "GameData.gameSound is declared as Int32, not Boolean"},
        {"no levels member",
         EditedFile(GameData(), [](Graph&, Object& root) { std::erase_if(root.members, [](const Member& m) { return m.name == "levels"; }); }),
         DecodeStatus::Damaged, "GameData has no member 'levels'"},
        {"a level among the characters",
         EditedFile(GameData(),
                    [](Graph& g, Object& root) {
                        Target(g, root, "characterData").elements[1] = Target(g, root, "levels").elements[0];
                    }),
         DecodeStatus::Damaged, "GameData.characterData[1] is a 'LevelData', not a 'CharacterData'"},
        {"a null gun name",
         EditedFile(GameData(),
                    [](Graph& g, Object& root) {
                        Object& gun = *g.Find(Target(g, root, "gunsData").elements[2].objectId);
                        MemberOf(gun, "name").value = Value::Null();
                    }),
         DecodeStatus::Damaged, "GameData.gunsData[2].name is null"},
        {"a wallet key twice",
         EditedFile(GameData(),
                    [](Graph& g, Object& root) {
                        // The fresh pairs are balance, brick and wins, so renaming the key of
                        // element 2 makes a second "brick" while the number of pairs stays 3.
                        Object& wallet = Target(g, Target(g, root, "playerData"), "playerDataDic");
                        Object& pairs = Target(g, wallet, "KeyValuePairs");
                        Target(g, *g.Find(pairs.elements[2].objectId), "key").text = "brick";
                    }),
         DecodeStatus::Damaged, "PlayerData.playerDataDic has the key 'brick' twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodeResult r = DecodeGameData(c.bytes);
        EXPECT_EQ(r.status, c.status) << r.error;
        EXPECT_FALSE(r.data.has_value());
        EXPECT_FALSE(r.error.empty());
        // Searching for an empty reason succeeds on any text, so the check above, that the message
        // is not empty, is what covers the case without one.
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    }
}

// One damaged byte of a default save that still leaves a well-formed stream: each is refused,
// at the byte where the fault shows, instead of loading with defaults in place of the player's.
TEST(GameDataDecode, RefusesSingleDamagesAtTheirOffset)
{
    const std::vector<std::uint8_t> file = DefaultFile();
    // Gives the offset of the first match, so the damage below is placed by content and not by
    // fixed numbers that would shift whenever a record changed.
    auto find = [&](const StreamBytes& needle) -> std::size_t {
        auto at = std::search(file.begin(), file.end(), needle.bytes.begin(), needle.bytes.end());
        EXPECT_NE(at, file.end());
        return static_cast<std::size_t>(at - file.begin());
    };
    const std::size_t library = find(StreamBytes().Str(LIBRARY));
    const std::size_t wallet = find(StreamBytes().U8(SYSTEM_CLASS).I32(7).Str(DICTIONARY));
    // Skips the record kind, one byte, and the object id, four bytes.
    const std::size_t walletName = wallet + 5;
    // The number of bytes the length prefix takes, found as the encoded size minus the text
    // itself. The dictionary's name is longer than 127 characters, so its prefix needs two bytes,
    // where the short member names need one.
    const std::size_t walletPrefix = StreamBytes().Str(DICTIONARY).bytes.size() - DICTIONARY.size();
    // The four values lie back to back: Version takes four bytes and the Comparer reference five,
    // so HashSize starts 9 bytes in.
    const std::size_t walletValues = find(StreamBytes().I32(3).U8(REFERENCE).I32(29).I32(3).U8(REFERENCE).I32(30));
    const std::size_t pairsName = find(StreamBytes().Str("KeyValuePairs"));
    const std::size_t hashName = find(StreamBytes().Str("HashSize"));
    const std::size_t versionName = find(StreamBytes().Str("Version"));
    const std::size_t levelName = find(StreamBytes().Str("LevelData").I32(2).Str("unlocked"));
    const std::size_t characterKinds = find(StreamBytes().U8(T_STRING).U8(T_PRIMITIVE).U8(T_PRIMITIVE).U8(T_PRIMITIVE)
                                                .U8(T_PRIMITIVE).U8(T_PRIMITIVE).U8(T_PRIMITIVE).U8(P_INT32));
    // A character has seven members and so seven kind bytes. The byte after them is the primitive
    // code of cashPrice, since the name before it is a string and adds no detail.
    const std::size_t characterTypes = characterKinds + 7;
    // In each of these array records the number of elements starts at byte 10: one byte of kind,
    // four of id, one of array type and four for the number of dimensions come before it.
    const std::size_t characters = find(StreamBytes().U8(BINARY_ARRAY).I32(4).U8(0).I32(1).I32(6));
    const std::size_t guns = find(StreamBytes().U8(BINARY_ARRAY).I32(5).U8(0).I32(1).I32(5));
    const std::size_t levels = find(StreamBytes().U8(BINARY_ARRAY).I32(6).U8(0).I32(1).I32(10));
    // The match begins at the reference to character 8. Five bytes further on is the reference to
    // character 9, whose id follows its kind byte.
    const std::size_t secondCharacter = find(StreamBytes().U8(REFERENCE).I32(8).U8(REFERENCE).I32(9)) + 5;

    struct Case
    {
        const char* what;
        std::size_t at;          // the damaged byte
        std::uint8_t value;      // what it became
        std::size_t reported;    // where the fault is reported
        const char* reason;
    };
    // In a name with a one-byte prefix, the offset equal to the name's length is its last letter:
    // 13 for KeyValuePairs, where 's' becomes 'z'. The reported place is often not the damaged
    // byte, since a wrong name is reported at its start. When an array's count grows by one, the
    // record after it is read as the extra element, so the fault shows at that record: a character
    // count of 7 takes in the gun array.
    const Case cases[] = {
        {"the wallet's member KeyValuePairz", pairsName + 13, 'z', pairsName,
         "PlayerData.playerDataDic has no member 'KeyValuePairs' (a member 'KeyValuePairz' stands in its place)"},
        {"the wallet's member HashSizf", hashName + 8, 'f', hashName, "has no member 'HashSize'"},
        {"the wallet's member Wersion", versionName + 1, 'W', versionName, "has no member 'Version'"},
        {"the wallet's Version", walletValues, 4, walletValues,
         "PlayerData.playerDataDic.Version is 4; a wallet of 3 pairs is written with 3"},
        {"the wallet's HashSize", walletValues + 9, 7, walletValues + 9,
         "PlayerData.playerDataDic.HashSize is 7; a wallet of 3 pairs is written with 3"},
        {"the wallet's class name", walletName + walletPrefix + DICTIONARY.find("Version=4") + 8, '5', walletName,
         "PlayerData.playerDataDic is a 'System.Collections.Generic.Dictionary`2[[System.String, mscorlib, Version=5"},
        {"a class name", levelName + 9, 'b', levelName, "GameData.levels[0] is a 'LevelDatb', not a 'LevelData'"},
        {"the library name", library + LIBRARY.size(), 'm', library, "GameData names the library 'Assembly-CSharp"},
        {"a member's primitive type", characterTypes, 15, characterTypes,
         "GameData.characterData[0].cashPrice is declared as UInt32, not Int32"},
        {"a member's kind", characterKinds, T_STRING + 1, characterKinds,
         "GameData.characterData[0].name is declared as Object, not String"},
        {"the character array swallows the gun array", characters + 10, 7, guns,
         "GameData.characterData[6] is an array, not a 'CharacterData'"},
        {"the level array swallows the wallet", levels + 10, 11, wallet,
         "PlayerData.playerDataDic is written inside another record"},
        {"a reference bent to another character", secondCharacter + 1, 8, secondCharacter,
         "GameData.characterData[1] refers to object id 8, which another entry already holds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = file;
        ASSERT_LT(c.at, bytes.size());
        bytes[c.at] = c.value;
        // Keeps the table honest: if the stream reader already failed, the case would not show
        // that the decoder finds the fault.
        ASSERT_TRUE(nrbf::Read(bytes).ok) << "the damage should leave a well-formed stream";
        const DecodeResult r = DecodeGameData(bytes);
        EXPECT_EQ(r.status, DecodeStatus::Damaged) << r.error;
        // The offset is compared up to the colon and from the start of the message, so that byte
        // 12 cannot pass for byte 123.
        EXPECT_EQ(r.error.rfind("byte " + std::to_string(c.reported) + ": ", 0), 0u) << r.error;
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    }
}

TEST(GameDataDecode, NeverAcceptsACutOrAFlippedLayoutByte)
{
    const std::vector<std::uint8_t> file = DefaultFile();
    // Tries every proper prefix, from the empty file to the one that lacks just its last byte. The
    // full file is left out because it is valid.
    for (std::size_t length = 0; length < file.size(); ++length) {
        const DecodeResult r = DecodeGameData(std::span(file.data(), length));
        ASSERT_EQ(r.status, DecodeStatus::Damaged) << "cut at " << length;
        ASSERT_FALSE(r.error.empty());
    }
    // The bytes a flip may change and still leave a save: values (numbers, flags, texts) and
    // the ids that only label objects. Anything else is the layout, and must be refused.
    const nrbf::ReadResult read = nrbf::Read(file);
    ASSERT_TRUE(read.ok) << read.error;
    std::vector<bool> free(file.size());
    // The bound on the size keeps a wrong offset from writing past the end of the table. Marking a
    // byte only permits a flip to pass; a flip there may still be refused.
    auto mark = [&](std::size_t from, std::size_t count) {
        for (std::size_t i = from; i < from + count && i < free.size(); ++i)
            free[i] = true;
    };
    mark(5, 4);  // the header's id
    for (const Object& o : read.graph.Objects()) {
        // The id is the four bytes after the record kind.
        mark(o.offset + 1, 4);
        // A Boolean takes one byte in the stream; the other primitives in this save, Int32 and
        // Single, take four. References and strings held by members are not marked here, since the
        // kind and id of a reference belong to the layout.
        for (const Member& m : o.members)
            if (m.type.binaryType == nrbf::BinaryType::Primitive)
                mark(m.valueOffset, m.type.primitive == nrbf::PrimitiveType::Boolean ? 1 : 4);
        // Marks the characters of a string but not its length. The text starts after the kind, the
        // id and the prefix, whose size is worked out as the encoded size minus the text: for
        // "Jacob" that is offset 5 + 1, and five bytes are marked.
        if (o.kind == nrbf::ObjectKind::String)
            mark(o.offset + 5 + StreamBytes().Str(o.text).bytes.size() - o.text.size(), o.text.size());
        if (o.kind == nrbf::ObjectKind::Array && o.elementType.binaryType == nrbf::BinaryType::Primitive)
            for (std::uint32_t element : o.elementOffsets)
                mark(element, 4);
    }
    for (std::size_t at = 0; at < file.size(); ++at) {
        // The first mask changes the lowest bit, giving a neighbouring value such as a 9 turned
        // into an 8. The second inverts the whole byte, giving a distant one.
        for (std::uint8_t mask : {0x01, 0xFF}) {
            std::vector<std::uint8_t> bytes = file;
            bytes[at] ^= mask;
            const DecodeResult r = DecodeGameData(bytes);
            // A flip inside a value may still be a valid save; then it must save back as itself
            // (compared as bytes: a flipped float may be a NaN).
            if (r.Ok()) {
                ASSERT_TRUE(free[at]) << "a flip of layout byte " << at << " passes as a save";
                // The first save is compared with a second one made from it, not with the flipped
                // file. This shows that whatever was accepted can be written, read and written
                // again without further change.
                const std::vector<std::uint8_t> saved = EncodeGameData(*r.data);
                const DecodeResult again = DecodeGameData(saved);
                ASSERT_TRUE(again.Ok()) << "flip at " << at << ": " << again.error;
                ASSERT_EQ(EncodeGameData(*again.data), saved) << "flip at " << at;
            } else
                ASSERT_FALSE(r.error.empty()) << "flip at " << at;
        }
    }
}

TEST(GameDataDecode, TakesArraysOfOtherLengthsAsFarAsTheyGo)
{
    const GameData progressed = Progressed();
    const GameData defaults;
    struct Case
    {
        const char* array;   // a member of GameData, or "textures" of gun 0
        std::size_t length;
    };
    // Each array gets a shorter and a longer length than its own: 6 characters, 5 guns, 10 levels
    // and 3 skins. The gun array is also tried empty.
    const Case cases[] = {
        {"characterData", 4}, {"characterData", 9}, {"gunsData", 0}, {"gunsData", 7},
        {"levels", 1},        {"levels", 12},       {"textures", 1}, {"textures", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.array << " of " << c.length);
        const std::string name = c.array;
        const std::vector<std::uint8_t> file = EditedFile(progressed, [&](Graph& g, Object& root) {
            Object& array = name == "textures" ? Target(g, *g.Find(Target(g, root, "gunsData").elements[0].objectId), "textures")
                                               : Target(g, root, name);
            // Taken before the resize, because a length of 0 leaves no element to copy from.
            const Value first = array.elements[0];
            // The minimum makes this step cut and nothing more, as growing here would add default
            // values. Extra entries are appended below as clones with ids of their own, since the
            // decoder refuses an object that two entries share; plain numbers, as in the skins,
            // can simply be repeated.
            array.elements.resize(std::min(array.elements.size(), c.length));
            while (array.elements.size() < c.length)
                array.elements.push_back(first.IsObject() ? Value::Ref(Clone(g, first.objectId)) : first);
        });
        GameData expected = progressed;
        // Starts at the length of the written array, so it fills in just the entries the file
        // lacks: with 4 characters, entries 4 and 5 become defaults. With 9 the loop does not run,
        // and the extra three are expected to be dropped. The loops below do the same for the
        // other arrays, each active only for its own name.
        for (std::size_t i = c.length; i < GameData::CHARACTER_COUNT && name == "characterData"; ++i)
            expected.characterData[i] = defaults.characterData[i];
        for (std::size_t i = c.length; i < GameData::GUN_COUNT && name == "gunsData"; ++i)
            expected.gunsData[i] = defaults.gunsData[i];
        for (std::size_t i = c.length; i < GameData::LEVEL_COUNT && name == "levels"; ++i)
            expected.levels[i] = defaults.levels[i];
        for (std::size_t i = c.length; i < GunData::SKIN_COUNT && name == "textures"; ++i)
            expected.gunsData[0].textures[i] = defaults.gunsData[0].textures[i];

        const DecodeResult r = DecodeGameData(file);
        ASSERT_TRUE(r.Ok()) << r.error;
        EXPECT_EQ(*r.data, expected);
        // One note for the whole array, however many entries were filled in or dropped.
        ASSERT_EQ(r.notes.size(), 1u);
        EXPECT_NE(r.notes[0].find(name), std::string::npos) << r.notes[0];
    }

    // A null among the levels counts as a missing entry: that level alone takes its default and
    // the ones after it keep their places. A null gun name, by contrast, is refused in the damage
    // cases above.
    const DecodeResult withNull = DecodeGameData(EditedFile(progressed, [](Graph& g, Object& root) {
        Target(g, root, "levels").elements[3] = Value::Null();
    }));
    ASSERT_TRUE(withNull.Ok()) << withNull.error;
    GameData expected = progressed;
    expected.levels[3] = defaults.levels[3];
    EXPECT_EQ(*withNull.data, expected);
}

TEST(GameDataDecode, KeepsTheWalletInFileOrderButNeverFillsInAMissingKey)
{
    GameData data;
    data.playerData.playerDataDic.Set("balance", 42);
    data.playerData.playerDataDic.Add("Coin", 5);
    const std::vector<std::uint8_t> file = EditedFile(data, [](Graph& g, Object& root) {
        Object& pairs = Target(g, Target(g, Target(g, root, "playerData"), "playerDataDic"), "KeyValuePairs");
        // Turns the order of the pairs round without touching the pairs themselves, so the file is
        // valid but its wallet order differs from the default. A decoder that began with the
        // default keys and set their values would give the wrong order here.
        std::reverse(pairs.elements.begin(), pairs.elements.end());
    });
    const DecodeResult r = DecodeGameData(file);
    ASSERT_TRUE(r.Ok()) << r.error;
    const std::vector<StringIntDictionary::Entry> wallet = {{"Coin", 5}, {"wins", 0}, {"brick", 0}, {"balance", 42}};
    EXPECT_EQ(r.data->playerData.playerDataDic.Entries(), wallet);
    EXPECT_TRUE(r.notes.empty());

    // Every save holds the three keys: a default in place of one would reset it unseen.
    GameData noBrick;
    // A new GameData already holds the three keys, so the wallet is replaced with an empty one
    // before two of them are added back.
    noBrick.playerData.playerDataDic = StringIntDictionary();
    noBrick.playerData.playerDataDic.Add("balance", 9000);
    noBrick.playerData.playerDataDic.Add("wins", 3);
    // Encoding accepts the incomplete wallet, and the refusal comes from decoding.
    const DecodeResult missing = DecodeGameData(EncodeGameData(noBrick));
    EXPECT_EQ(missing.status, DecodeStatus::Damaged);
    EXPECT_NE(missing.error.find("PlayerData.playerDataDic has no 'brick'"), std::string::npos) << missing.error;
}
// clang-format on
