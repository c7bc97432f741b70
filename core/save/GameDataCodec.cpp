/*
 * Turns a GameData into a graph of .NET binary-serialisation records and back. Writing builds the
 * graph from the leaves up, since a reference needs the id of an object already added, and hands
 * it to nrbf::Write. Reading parses the bytes, then walks the graph from its root, checking each
 * object against a layout table before taking its values and recording its id. A graph is accepted
 * only if no object is used twice and none is left over. The member lists of the Add functions and
 * the layout tables describe the same format and have to change together.
 */
#include "core/save/GameDataCodec.h"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <utility>

using nrbf::BinaryType;
using nrbf::Graph;
using nrbf::Member;
using nrbf::Object;
using nrbf::ObjectKind;
using nrbf::PrimitiveType;
using nrbf::TypeInfo;
using nrbf::Value;

namespace
{

// Type names as the runtime spells its own generic classes in the stream.
#define CORE_LIBRARY "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089"
#define STRING_ARG "[System.String, " CORE_LIBRARY "]"
#define INT32_ARG "[System.Int32, " CORE_LIBRARY "]"
// Adjacent string literals join at compile time, so these are plain constants and the macros can
// be undefined afterwards. The writer puts them in the stream and the reader compares them
// character for character, so one changed space would make existing saves fail.
constexpr const char* DICTIONARY_CLASS = "System.Collections.Generic.Dictionary`2[" STRING_ARG "," INT32_ARG "]";
constexpr const char* COMPARER_CLASS = "System.Collections.Generic.GenericEqualityComparer`1[" STRING_ARG "]";
constexpr const char* PAIR_CLASS = "System.Collections.Generic.KeyValuePair`2[" STRING_ARG "," INT32_ARG "]";
constexpr const char* PAIR_ARRAY_CLASS = "System.Collections.Generic.KeyValuePair`2[" STRING_ARG "," INT32_ARG "][]";
#undef INT32_ARG
#undef STRING_ARG
#undef CORE_LIBRARY

// The bucket count the runtime's dictionary has after `count` adds to an empty one: it starts
// at 3 and, when full, grows to the first of its primes at least twice the size.
std::int32_t DictionaryHashSize(std::size_t count)
{
    static constexpr std::array<std::int32_t, 40> PRIMES = {
        3,    7,    11,   17,   23,   29,   37,   47,    59,    71,    89,    107,   131,  163,
        197,  239,  293,  353,  431,  521,  631,  761,   919,   1103,  1327,  1597,  1931, 2333,
        2801, 3371, 4049, 4861, 5839, 7013, 8419, 10103, 12143, 14591, 17519, 21023,
    };
    auto getPrime = [](std::size_t min) -> std::int32_t {
        for (std::int32_t p : PRIMES)
            if (static_cast<std::size_t>(p) >= min)
                return p;
        // Reached only when the table runs out: a full 17519 asks for at least 35038. min | 1
        // starts at the odd 35039, so stepping by 2 and dividing by odd numbers from 3 is enough.
        for (std::size_t n = min | 1;; n += 2) {
            bool prime = true;
            for (std::size_t d = 3; d * d <= n && prime; d += 2)
                prime = n % d != 0;
            // A prime one above a multiple of 101 is passed over, so the result can be larger than
            // the nearest prime. Both the writer and the HashSize check in ReadWallet depend on
            // this value.
            if (prime && (n - 1) % 101 != 0)
                return static_cast<std::int32_t>(n);
        }
    };
    std::size_t size = 0;
    // Worked through: 3 pairs give 3; the 4th add finds 3 full and asks for at least 6, which
    // gives 7; the 8th asks for 14 and gets 17; the 18th asks for 34 and gets 37.
    for (std::size_t added = 0; added < count; ++added) {
        // The size becomes 3 only on the first add, so a count of 0 gives 0, the value stored for
        // a wallet without pairs.
        if (size == 0)
            size = 3;
        else if (added == size)
            size = static_cast<std::size_t>(getPrime(2 * size));
    }
    return static_cast<std::int32_t>(size);
}

Member Field(std::string name, TypeInfo type, Value value)
{
    return Member{std::move(name), std::move(type), value};
}

// Names a type from the game's own library; HasLayout expects the same library name when its
// system flag is false.
TypeInfo GameClass(std::string name)
{
    return TypeInfo::Class(std::move(name), std::string(GAME_LIBRARY_NAME));
}

// The order of the members matters: HasLayout compares them position by position.
std::int32_t AddGameObject(Graph& g, std::string className, std::vector<Member> members)
{
    return g.AddClass(std::move(className), std::string(GAME_LIBRARY_NAME), std::move(members));
}

// Shared by the writer's members and the layout tables, so that both sides declare the same types.
const TypeInfo BOOLEAN = TypeInfo::Primitive(PrimitiveType::Boolean);
const TypeInfo INT32 = TypeInfo::Primitive(PrimitiveType::Int32);
const TypeInfo SINGLE = TypeInfo::Primitive(PrimitiveType::Single);

// Returns the id of the dictionary object. Three pairs give Version 3, HashSize 3 and four
// members; no pairs give Version 0, HashSize 0 and three members, which is how ReadWallet tells an
// empty wallet.
std::int32_t AddWallet(Graph& g, const StringIntDictionary& wallet)
{
    // The dictionary serialises itself: version stamp (one per Add), comparer, bucket count,
    // and its pairs in insertion order. An empty one that never had buckets writes no pairs.
    std::vector<Member> members = {
        Field("Version", INT32, Value::Int32(static_cast<std::int32_t>(wallet.Count()))),
        Field("Comparer", TypeInfo::SystemClass(COMPARER_CLASS), Value::Ref(g.AddClass(COMPARER_CLASS, "", {}))),
        Field("HashSize", INT32, Value::Int32(DictionaryHashSize(wallet.Count()))),
    };
    if (wallet.Count() > 0) {
        std::vector<Value> pairs;
        for (const auto& [key, value] : wallet) {
            std::vector<Member> pair = {
                Field("key", TypeInfo::String(), Value::Ref(g.AddString(key))),
                Field("value", INT32, Value::Int32(value)),
            };
            // The last argument marks the pair as a value type, held inside the array; ReadWallet
            // asks HasLayout for the same placement.
            pairs.push_back(Value::Ref(g.AddClass(PAIR_CLASS, "", std::move(pair), true)));
        }
        // The array names its element type, while the member that holds it is declared with the
        // array type, so two different class names are used.
        const std::int32_t array = g.AddArray(TypeInfo::SystemClass(PAIR_CLASS), std::move(pairs));
        members.push_back(Field("KeyValuePairs", TypeInfo::SystemClass(PAIR_ARRAY_CLASS), Value::Ref(array)));
    }
    return g.AddClass(DICTIONARY_CLASS, "", std::move(members));
}

// Has to match CharacterLayout member for member; the same holds for AddGun with GunLayout and
// AddLevel with LevelLayout. A field added to AddLevel alone would make HasLayout refuse each new
// save for a member that the save does not hold.
std::int32_t AddCharacter(Graph& g, const CharacterData& c)
{
    return AddGameObject(g, "CharacterData",
                         {
                             Field("name", TypeInfo::String(), Value::Ref(g.AddString(c.name))),
                             Field("cashPrice", INT32, Value::Int32(c.cashPrice)),
                             Field("unlocked", BOOLEAN, Value::Bool(c.unlocked)),
                             Field("bought", BOOLEAN, Value::Bool(c.bought)),
                             Field("speed", SINGLE, Value::Single(c.speed)),
                             Field("damage", SINGLE, Value::Single(c.damage)),
                             Field("health", SINGLE, Value::Single(c.health)),
                         });
}

std::int32_t AddGun(Graph& g, const GunData& gun)
{
    // The values go straight into the array as integers, so the array needs an object id and its
    // elements need none.
    std::vector<Value> skins;
    for (int owned : gun.textures)
        skins.push_back(Value::Int32(owned));
    const std::int32_t textures = g.AddArray(TypeInfo::Primitive(PrimitiveType::Int32), std::move(skins));
    return AddGameObject(g, "GunData",
                         {
                             Field("name", TypeInfo::String(), Value::Ref(g.AddString(gun.name))),
                             Field("cashPrice", INT32, Value::Int32(gun.cashPrice)),
                             Field("bought", BOOLEAN, Value::Bool(gun.bought)),
                             Field("damage", SINGLE, Value::Single(gun.damage)),
                             Field("clip", INT32, Value::Int32(gun.clip)),
                             Field("fireRate", SINGLE, Value::Single(gun.fireRate)),
                             Field("selectedTexture", INT32, Value::Int32(gun.selectedTexture)),
                             Field("textures", TypeInfo::PrimitiveArray(PrimitiveType::Int32), Value::Ref(textures)),
                         });
}

std::int32_t AddLevel(Graph& g, const LevelData& level)
{
    return AddGameObject(g, "LevelData",
                         {
                             Field("unlocked", BOOLEAN, Value::Bool(level.unlocked)),
                             Field("cleared", BOOLEAN, Value::Bool(level.cleared)),
                         });
}

// add is one of the Add functions above; the id it returns becomes the element. Records are
// written whether or not they differ from the defaults, so the array has exactly N elements and no
// nulls.
template <class T, std::size_t N, class AddOne>
std::int32_t AddRecordArray(Graph& g, const char* className, const std::array<T, N>& records, AddOne add)
{
    std::vector<Value> elements;
    for (const T& r : records)
        elements.push_back(Value::Ref(add(g, r)));
    return g.AddArray(GameClass(className), std::move(elements));
}

// A member as the writer declares it.
struct MemberSpec
{
    // A view onto a string literal in the tables below, so it never dangles.
    std::string_view name;
    TypeInfo type;
};

using Layout = std::vector<MemberSpec>;

// The tables are function-local statics: each is built on first use, and the returned reference
// stays valid for the rest of the run. Adding a member also changes what older files must hold: a
// root with these 7 members would fail against a table of 8.
const Layout& GameDataLayout()
{
    static const Layout layout = {
        {"playerData", GameClass("PlayerData")},
        {"characterData", GameClass("CharacterData[]")},
        {"gunsData", GameClass("GunData[]")},
        {"levels", GameClass("LevelData[]")},
        {"gameSound", BOOLEAN},
        {"removeAds", BOOLEAN},
        {"gameInit", BOOLEAN},
    };
    return layout;
}

// Covers the object's own members only; the dictionary named here gets its own check in
// ReadWallet.
const Layout& PlayerDataLayout()
{
    static const Layout layout = {
        {"selectedWeapon", INT32},
        {"selectedCharacter", INT32},
        {"playerDataDic", TypeInfo::SystemClass(DICTIONARY_CLASS)},
    };
    return layout;
}

// An empty wallet is written without its last member.
const Layout& WalletLayout()
{
    static const Layout layout = {
        {"Version", INT32},
        {"Comparer", TypeInfo::SystemClass(COMPARER_CLASS)},
        {"HashSize", INT32},
        {"KeyValuePairs", TypeInfo::SystemClass(PAIR_ARRAY_CLASS)},
    };
    return layout;
}

const Layout& EmptyWalletLayout()
{
    // Copies all but the last entry, so KeyValuePairs has to stay last in WalletLayout.
    static const Layout layout(WalletLayout().begin(), WalletLayout().end() - 1);
    return layout;
}

const Layout& PairLayout()
{
    static const Layout layout = {{"key", TypeInfo::String()}, {"value", INT32}};
    return layout;
}

const Layout& CharacterLayout()
{
    static const Layout layout = {
        {"name", TypeInfo::String()}, {"cashPrice", INT32}, {"unlocked", BOOLEAN},
        {"bought", BOOLEAN},          {"speed", SINGLE},    {"damage", SINGLE},
        {"health", SINGLE},
    };
    return layout;
}

const Layout& GunLayout()
{
    static const Layout layout = {
        {"name", TypeInfo::String()},
        {"cashPrice", INT32},
        {"bought", BOOLEAN},
        {"damage", SINGLE},
        {"clip", INT32},
        {"fireRate", SINGLE},
        {"selectedTexture", INT32},
        {"textures", TypeInfo::PrimitiveArray(PrimitiveType::Int32)},
    };
    return layout;
}

const Layout& LevelLayout()
{
    static const Layout layout = {{"unlocked", BOOLEAN}, {"cleared", BOOLEAN}};
    return layout;
}

// The comparer carries no data; checking it against an empty layout makes any member in it an
// error.
const Layout& NoMembers()
{
    static const Layout layout;
    return layout;
}

// Used for error messages only. The library is named for the game's classes, since two types can
// differ in nothing else.
std::string TypeName(const TypeInfo& type)
{
    switch (type.binaryType) {
    case BinaryType::Primitive: return nrbf::PrimitiveTypeName(type.primitive);
    case BinaryType::String: return "String";
    case BinaryType::Object: return "Object";
    case BinaryType::SystemClass: return "'" + type.className + "'";
    case BinaryType::Class: return "'" + type.className + "' of '" + type.libraryName + "'";
    case BinaryType::ObjectArray: return "Object[]";
    case BinaryType::StringArray: return "String[]";
    case BinaryType::PrimitiveArray: return std::string(nrbf::PrimitiveTypeName(type.primitive)) + "[]";
    }
    return "unknown";
}

// Walks a decoded graph into a GameData that starts as the default graph. The graph must be
// laid out as GameDataToGraph lays it out: the same classes, members and member types, each
// object held by exactly one member or element. Only the record arrays may be shorter or
// longer; what they lack keeps its default.
class GraphReader
{
public:
    // Keeps a reference, so the graph has to outlive the reader. An instance serves one Run:
    // reached, notes and error are not cleared.
    explicit GraphReader(const Graph& graph) : graph(graph) {}

    // Succeeds as a whole or not at all: values go into a local GameData that reaches the result
    // only after the walk and AllReached have passed, so a file that breaks halfway never yields a
    // mix. When the walk fails, the status stays as DecodeResult starts it and error holds the
    // first problem.
    DecodeResult Run()
    {
        DecodeResult result;
        const Object* root = graph.Root();
        if (!root || root->kind != ObjectKind::Class || !IsSave(*root)) {
            result.status = DecodeStatus::NotGameData;
            result.error = "root object is " + Describe(root) + ", not a GameData";
            return result;
        }
        // No member holds the root, so it is marked here. Otherwise AllReached would report it as
        // belonging to nothing, and a reference back to it would get through Follow.
        reached.insert(root->id);
        GameData data;
        if (!ReadGameData(*root, data) || !AllReached()) {
            result.error = error;
            return result;
        }
        result.status = DecodeStatus::Ok;
        result.data = std::move(data);
        result.notes = std::move(notes);
        return result;
    }

private:
    static std::string Describe(const Object* o)
    {
        if (!o)
            return "missing";
        switch (o->kind) {
        case ObjectKind::String: return "a string";
        case ObjectKind::Array: return "an array";
        case ObjectKind::Class: return "a '" + o->className + "'";
        }
        return "unknown";
    }

    // A root named GameData, or one with a GameData's members under another name, is a save
    // however damaged; anything else is some other stream.
    static bool IsSave(const Object& root)
    {
        const Layout& layout = GameDataLayout();
        // This form of std::equal compares lengths too, so under another class name one missing or
        // extra member is enough to make it some other stream.
        return root.className == "GameData" ||
               std::equal(root.members.begin(), root.members.end(), layout.begin(), layout.end(),
                          [](const Member& m, const MemberSpec& spec) { return m.name == spec.name; });
    }

    // Returns false so that a caller can fail and leave in one statement. The first message is
    // kept and later ones are dropped.
    bool Fail(std::uint32_t at, const std::string& message)
    {
        if (error.empty())
            error = "byte " + std::to_string(at) + ": " + message;
        return false;
    }

    // Falls back to the array's own offset when none was recorded for the element; the result is
    // used in messages only.
    static std::uint32_t ElementOffset(const Object& array, std::size_t i)
    {
        return i < array.elementOffsets.size() ? array.elementOffsets[i] : array.offset;
    }

    // The class, library, placement and members of `o` are the ones the writer gives them.
    bool HasLayout(const Object& o, std::string_view className, bool system, bool inlined, const Layout& layout,
                   const std::string& path)
    {
        // The order of the checks picks the message: kind, placement, class name, library, then
        // the members one by one.
        if (o.kind != ObjectKind::Class)
            return Fail(o.offset, path + " is " + Describe(&o) + ", not a '" + std::string(className) + "'");
        // inlined is true just for the wallet's pairs, which sit inside their array; the other
        // objects have records of their own.
        if (o.valueType != inlined)
            return Fail(o.offset, inlined ? path + " is written on its own; it belongs inside its owner"
                                          : path + " is written inside another record; it belongs on its own");
        if (o.className != className)
            return Fail(o.nameOffset, path + " is " + Describe(&o) + ", not a '" + std::string(className) + "'");
        const std::string_view library = system ? std::string_view() : GAME_LIBRARY_NAME;
        // The library name's own offset is used only where a library was expected and the object
        // has one; otherwise the message points at the record.
        if (o.libraryName != library)
            return Fail(system || o.IsSystemClass() ? o.offset : o.libraryOffset,
                        path + " names the library '" + o.libraryName + "', not '" + std::string(library) + "'");
        // Members are matched by position. Against LevelLayout (unlocked, cleared), a lone
        // 'cleared' is reported as having no member 'unlocked'; 'cleared' followed by 'unlocked'
        // as having 'cleared' where 'unlocked' belongs; and 'unlock' followed by 'cleared' as
        // having no member 'unlocked', with 'unlock' standing in its place.
        for (std::size_t i = 0; i < layout.size(); ++i) {
            const MemberSpec& spec = layout[i];
            // Reached when the object ends early with its members so far in order; the test has to
            // come before members[i] is read.
            if (i == o.members.size())
                return Fail(o.nameOffset, path + " has no member '" + std::string(spec.name) + "'");
            const Member& m = o.members[i];
            if (m.name != spec.name) {
                const bool known =
                    std::any_of(layout.begin(), layout.end(), [&](const MemberSpec& s) { return s.name == m.name; });
                if (!o.FindMember(spec.name))
                    return Fail(m.nameOffset, path + " has no member '" + std::string(spec.name) + "'" +
                                                  (known ? "" : " (a member '" + m.name + "' stands in its place)"));
                return Fail(m.nameOffset,
                            path + " has the member '" + m.name + "' where '" + std::string(spec.name) + "' belongs");
            }
            // The kind of type is compared before its details, so that each message points at the
            // bytes that differ: typeOffset for the kind, infoOffset for what further describes
            // it.
            if (m.type.binaryType != spec.type.binaryType)
                return Fail(m.typeOffset, path + "." + m.name + " is declared as " + TypeName(m.type) + ", not " +
                                              TypeName(spec.type));
            if (m.type != spec.type)
                return Fail(m.infoOffset, path + "." + m.name + " is declared as " + TypeName(m.type) + ", not " +
                                              TypeName(spec.type));
        }
        // The loop has matched the whole layout by now, so the first surplus member sits at index
        // layout.size().
        if (o.members.size() > layout.size())
            return Fail(o.members[layout.size()].nameOffset,
                        path + " has a member '" + o.members[layout.size()].name + "' that the save does not hold");
        return true;
    }

    // The object a reference leads to; each object belongs to one member or element only.
    const Object* Follow(const Value& v, std::uint32_t at, const std::string& path)
    {
        if (v.IsNull()) {
            Fail(at, path + " is null");
            return nullptr;
        }
        // A value that is no reference and a reference to an id the graph does not hold end in the
        // same message.
        const Object* target = v.IsObject() ? graph.Find(v.objectId) : nullptr;
        if (!target) {
            Fail(at, path + " is not an object");
            return nullptr;
        }
        // insert reports false when the id was already there. This also stops a reference cycle,
        // since going round it would meet an id already marked.
        if (!reached.insert(target->id).second) {
            Fail(at,
                 path + " refers to object id " + std::to_string(target->id) + ", which another entry already holds");
            return nullptr;
        }
        return target;
    }

    // Member values below are read once the owner's layout has been checked: the member
    // exists and its declared type is the expected one.
    const Member& MemberOf(const Object& o, std::string_view name) { return *o.FindMember(name); }

    // The result is always true; it lets a plain value sit in the same && chain as the reads that
    // can fail. The same goes for Int and Float.
    bool Bool(const Object& o, std::string_view member, bool& out)
    {
        out = MemberOf(o, member).value.AsBool();
        return true;
    }

    bool Int(const Object& o, std::string_view member, int& out)
    {
        out = MemberOf(o, member).value.AsInt32();
        return true;
    }

    bool Float(const Object& o, std::string_view member, float& out)
    {
        out = MemberOf(o, member).value.AsSingle();
        return true;
    }

    // The text is an object of its own in the graph, so two entries that refer to one string
    // object fail in Follow, even if the text would be right for both.
    bool Text(const Value& v, std::uint32_t at, const std::string& path, std::string& out)
    {
        const Object* target = Follow(v, at, path);
        if (!target)
            return false;
        if (target->kind != ObjectKind::String)
            return Fail(target->offset, path + " is " + Describe(target) + ", not a string");
        out = target->text;
        return true;
    }

    bool Text(const Object& o, std::string_view member, const std::string& path, std::string& out)
    {
        const Member& m = MemberOf(o, member);
        return Text(m.value, m.valueOffset, path + "." + std::string(member), out);
    }

    // Here and in Array, path is already that of the member; the Text overload above takes the
    // owner's path and adds the member name itself.
    const Object* Record(const Object& owner, std::string_view member, std::string_view className, const Layout& layout,
                         const std::string& path)
    {
        const Member& m = MemberOf(owner, member);
        const Object* target = Follow(m.value, m.valueOffset, path);
        return target && HasLayout(*target, className, false, false, layout, path) ? target : nullptr;
    }

    const Object* Array(const Object& owner, std::string_view member, const TypeInfo& elementType,
                        const std::string& path)
    {
        const Member& m = MemberOf(owner, member);
        const Object* target = Follow(m.value, m.valueOffset, path);
        if (!target)
            return nullptr;
        if (target->kind != ObjectKind::Array) {
            Fail(target->offset, path + " is " + Describe(target) + ", not an array");
            return nullptr;
        }
        // This check is what lets ReadGun read the elements as Int32 without looking at the type
        // of each one.
        if (target->elementType != elementType) {
            Fail(target->nameOffset,
                 path + " is an array of " + TypeName(target->elementType) + ", not of " + TypeName(elementType));
            return nullptr;
        }
        return target;
    }

    // With 3 entries in the file and 5 of ours, the last 2 keep their defaults; with 7 in the
    // file, the 2 beyond 5 are ignored. Neither is an error, and equal lengths leave no note.
    void NoteLength(const std::string& path, std::size_t inFile, std::size_t ours)
    {
        if (inFile < ours)
            notes.push_back(path + ": the file has " + std::to_string(inFile) + " of " + std::to_string(ours) +
                            " entries; the others keep their defaults");
        else if (inFile > ours)
            notes.push_back(path + ": the file has " + std::to_string(inFile) + " entries; the " +
                            std::to_string(inFile - ours) + " beyond " + std::to_string(ours) + " are ignored");
    }

    // Entries [0, min(file, N)) come from the file, the rest keep their defaults. Entries
    // beyond N are held to the same layout, so an array that ran on into the next record
    // is caught rather than cut.
    template <class T, std::size_t N, class ReadOne>
    bool RecordArray(const Object& owner, std::string_view member, std::string_view className, const Layout& layout,
                     std::array<T, N>& out, ReadOne readOne)
    {
        const std::string path = "GameData." + std::string(member);
        const Object* array = Array(owner, member, GameClass(std::string(className)), path);
        if (!array)
            return false;
        NoteLength(path, array->elements.size(), N);
        // Scratch record for entries past the end: they are read in full for their checks and then
        // dropped. The last default is just a value to start from, and copying it needs N to be at
        // least 1.
        T beyond = out[N - 1];
        for (std::size_t i = 0; i < array->elements.size(); ++i) {
            const std::string itemPath = path + "[" + std::to_string(i) + "]";
            // A null entry is kept away from Follow, which would fail it. Past N no note is added,
            // since NoteLength has already said that those entries are ignored.
            if (array->elements[i].IsNull()) {
                if (i < N)
                    notes.push_back(itemPath + " is null; it keeps its default");
                continue;
            }
            const Object* record = Follow(array->elements[i], ElementOffset(*array, i), itemPath);
            // One bad entry refuses the whole save, so the entries already copied into out never
            // leave Run.
            if (!record || !HasLayout(*record, className, false, false, layout, itemPath) ||
                !(this->*readOne)(*record, itemPath, i < N ? out[i] : beyond))
                return false;
        }
        return true;
    }

    bool ReadCharacter(const Object& o, const std::string& path, CharacterData& c)
    {
        return Text(o, "name", path, c.name) && Int(o, "cashPrice", c.cashPrice) && Bool(o, "unlocked", c.unlocked) &&
               Bool(o, "bought", c.bought) && Float(o, "speed", c.speed) && Float(o, "damage", c.damage) &&
               Float(o, "health", c.health);
    }

    bool ReadGun(const Object& o, const std::string& path, GunData& gun)
    {
        if (!Text(o, "name", path, gun.name) || !Int(o, "cashPrice", gun.cashPrice) || !Bool(o, "bought", gun.bought) ||
            !Float(o, "damage", gun.damage) || !Int(o, "clip", gun.clip) || !Float(o, "fireRate", gun.fireRate) ||
            !Int(o, "selectedTexture", gun.selectedTexture))
            return false;
        const std::string skinsPath = path + ".textures";
        const Object* skins = Array(o, "textures", INT32, skinsPath);
        if (!skins)
            return false;
        NoteLength(skinsPath, skins->elements.size(), gun.textures.size());
        // Stops at the shorter of the two lengths: skins the file lacks keep their defaults, and
        // extra ones are left unread.
        for (std::size_t i = 0; i < gun.textures.size() && i < skins->elements.size(); ++i)
            gun.textures[i] = skins->elements[i].AsInt32();
        return true;
    }

    // The path goes unused; the parameter is needed because RecordArray calls its three readers
    // with the same arguments.
    bool ReadLevel(const Object& o, const std::string&, LevelData& level)
    {
        return Bool(o, "unlocked", level.unlocked) && Bool(o, "cleared", level.cleared);
    }

    // The dictionary's own members are what its serialisation writes for the pairs it holds;
    // all three wallet keys must be there, since every save holds them and a default in
    // place of one would silently reset it.
    bool ReadWallet(const Object& player, StringIntDictionary& wallet)
    {
        const std::string path = "PlayerData.playerDataDic";
        const Member& walletMember = MemberOf(player, "playerDataDic");
        const Object* dictionary = Follow(walletMember.value, walletMember.valueOffset, path);
        if (!dictionary)
            return false;
        // Three members mean an empty wallet. The count only picks the layout to check against: a
        // dictionary that lost some other member still fails, as the three have to be Version,
        // Comparer and HashSize.
        const bool empty = dictionary->kind == ObjectKind::Class && dictionary->members.size() == 3;
        if (!HasLayout(*dictionary, DICTIONARY_CLASS, true, false, empty ? EmptyWalletLayout() : WalletLayout(), path))
            return false;
        const Member& comparerMember = MemberOf(*dictionary, "Comparer");
        const Object* comparer = Follow(comparerMember.value, comparerMember.valueOffset, path + ".Comparer");
        if (!comparer || !HasLayout(*comparer, COMPARER_CLASS, true, false, NoMembers(), path + ".Comparer"))
            return false;

        // The incoming wallet holds the default keys. It is copied for the check at the end and
        // then cleared, so that the result holds only what the file gives.
        const StringIntDictionary defaults = wallet;
        wallet = StringIntDictionary();
        std::size_t count = 0;
        if (!empty) {
            const Object* pairs =
                Array(*dictionary, "KeyValuePairs", TypeInfo::SystemClass(PAIR_CLASS), path + ".KeyValuePairs");
            if (!pairs)
                return false;
            // AddWallet leaves the member out for a wallet without pairs, so an empty array cannot
            // come from it.
            if (pairs->elements.empty())
                return Fail(pairs->offset, path + ".KeyValuePairs is empty; an empty wallet is written without it");
            count = pairs->elements.size();
            for (std::size_t i = 0; i < count; ++i) {
                const std::string pairPath = path + "[" + std::to_string(i) + "]";
                const Object* pair = Follow(pairs->elements[i], ElementOffset(*pairs, i), pairPath);
                if (!pair || !HasLayout(*pair, PAIR_CLASS, true, true, PairLayout(), pairPath))
                    return false;
                std::string key;
                int value = 0;
                if (!Text(*pair, "key", pairPath, key) || !Int(*pair, "value", value))
                    return false;
                if (!wallet.Add(key, value))
                    return Fail(MemberOf(*pair, "key").valueOffset, path + " has the key '" + key + "' twice");
            }
        }
        const Member& version = MemberOf(*dictionary, "Version");
        // Ties the dictionary's own numbers to the pairs actually read: with 3 pairs the file has
        // to say Version 3 and HashSize 3, with 4 pairs Version 4 and HashSize 7. A pair lost or
        // gained on its own shows up here.
        if (version.value.AsInt32() != static_cast<std::int32_t>(count))
            return Fail(version.valueOffset, path + ".Version is " + std::to_string(version.value.AsInt32()) +
                                                 "; a wallet of " + std::to_string(count) + " pairs is written with " +
                                                 std::to_string(count));
        const Member& hashSize = MemberOf(*dictionary, "HashSize");
        if (hashSize.value.AsInt32() != DictionaryHashSize(count))
            return Fail(hashSize.valueOffset, path + ".HashSize is " + std::to_string(hashSize.value.AsInt32()) +
                                                  "; a wallet of " + std::to_string(count) + " pairs is written with " +
                                                  std::to_string(DictionaryHashSize(count)));
        // Extra keys in the file are accepted; only a missing default key is refused. An empty
        // wallet therefore passes only if the defaults are empty too.
        for (const auto& [key, value] : defaults)
            if (!wallet.ContainsKey(key))
                return Fail(walletMember.valueOffset, path + " has no '" + key + "'");
        return true;
    }

    bool ReadGameData(const Object& root, GameData& data)
    {
        // The root's layout is checked first, as Record and RecordArray look up its members
        // without testing that they exist.
        if (!HasLayout(root, "GameData", false, false, GameDataLayout(), "GameData"))
            return false;
        const Object* player = Record(root, "playerData", "PlayerData", PlayerDataLayout(), "GameData.playerData");
        if (!player)
            return false;
        PlayerData& p = data.playerData;
        if (!Int(*player, "selectedWeapon", p.selectedWeapon) ||
            !Int(*player, "selectedCharacter", p.selectedCharacter) || !ReadWallet(*player, p.playerDataDic))
            return false;

        // The reader for one record is passed as a pointer to member, and && ends the walk at the
        // first array that fails.
        return RecordArray(root, "characterData", "CharacterData", CharacterLayout(), data.characterData,
                           &GraphReader::ReadCharacter) &&
               RecordArray(root, "gunsData", "GunData", GunLayout(), data.gunsData, &GraphReader::ReadGun) &&
               RecordArray(root, "levels", "LevelData", LevelLayout(), data.levels, &GraphReader::ReadLevel) &&
               Bool(root, "gameSound", data.gameSound) && Bool(root, "removeAds", data.removeAds) &&
               Bool(root, "gameInit", data.gameInit);
    }

    // Everything in the stream belongs to the graph: an object no entry holds is the trace of
    // a reference that was bent to point elsewhere.
    bool AllReached()
    {
        // Has to run after the whole walk, when reached is complete. Record entries ignored for
        // being past N count as reached, because RecordArray follows them too.
        for (const Object& o : graph.Objects())
            if (!reached.count(o.id))
                return Fail(o.offset, "object id " + std::to_string(o.id) + " (" + Describe(&o) +
                                          ") belongs to no entry of the save");
        return true;
    }

    const Graph& graph;
    // The first failure with its byte offset; empty while nothing has failed.
    std::string error;
    // Remarks on a file that is still accepted; they reach the caller only on success.
    std::vector<std::string> notes;
    // Ids of the objects claimed so far, the root included; Follow adds to it and AllReached reads
    // it.
    std::unordered_set<std::int32_t> reached;
};

}  // namespace

Graph GameDataToGraph(const GameData& data)
{
    Graph g;
    const PlayerData& p = data.playerData;
    const std::int32_t player = AddGameObject(
        g, "PlayerData",
        {
            Field("selectedWeapon", INT32, Value::Int32(p.selectedWeapon)),
            Field("selectedCharacter", INT32, Value::Int32(p.selectedCharacter)),
            Field("playerDataDic", TypeInfo::SystemClass(DICTIONARY_CLASS), Value::Ref(AddWallet(g, p.playerDataDic))),
        });
    const std::int32_t characters = AddRecordArray(g, "CharacterData", data.characterData, AddCharacter);
    const std::int32_t guns = AddRecordArray(g, "GunData", data.gunsData, AddGun);
    const std::int32_t levels = AddRecordArray(g, "LevelData", data.levels, AddLevel);
    // The root is added last, once the ids of its four parts are known, and rootId marks where a
    // reader starts.
    g.rootId = AddGameObject(g, "GameData",
                             {
                                 Field("playerData", GameClass("PlayerData"), Value::Ref(player)),
                                 Field("characterData", GameClass("CharacterData[]"), Value::Ref(characters)),
                                 Field("gunsData", GameClass("GunData[]"), Value::Ref(guns)),
                                 Field("levels", GameClass("LevelData[]"), Value::Ref(levels)),
                                 Field("gameSound", BOOLEAN, Value::Bool(data.gameSound)),
                                 Field("removeAds", BOOLEAN, Value::Bool(data.removeAds)),
                                 Field("gameInit", BOOLEAN, Value::Bool(data.gameInit)),
                             });
    return g;
}

std::vector<std::uint8_t> EncodeGameData(const GameData& data)
{
    try {
        // The graph is ours and always writable; only a wallet past the array limit fails.
        nrbf::WriteResult written = nrbf::Write(GameDataToGraph(data));
        // A refused write and an exception both come out as an empty vector with the reason
        // dropped, so SaveDate can only report that the progress cannot be encoded.
        return written.ok ? std::move(written.bytes) : std::vector<std::uint8_t>();
    } catch (const std::exception&) {
        return {};
    }
}

DecodeResult GameDataFromGraph(const Graph& graph)
{
    // An exception derived from std::exception becomes a failed decode with its text in error, so
    // callers do not have to catch it.
    try {
        return GraphReader(graph).Run();
    } catch (const std::exception& e) {
        DecodeResult result;
        result.error = std::string("cannot decode the save: ") + e.what();
        return result;
    }
}

DecodeResult DecodeGameData(std::span<const std::uint8_t> bytes)
{
    nrbf::ReadResult read = nrbf::Read(bytes);
    // A file can be refused at two stages: here when the stream itself cannot be read, and in
    // GameDataFromGraph when it reads well but does not fit the save's layout.
    if (!read.ok) {
        DecodeResult result;
        result.status = read.unsupported ? DecodeStatus::Unsupported : DecodeStatus::Damaged;
        result.error = std::move(read.error);
        return result;
    }
    return GameDataFromGraph(read.graph);
}
