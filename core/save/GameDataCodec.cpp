#include "core/save/GameDataCodec.h"

#include <array>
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
constexpr const char* DICTIONARY_CLASS = "System.Collections.Generic.Dictionary`2[" STRING_ARG "," INT32_ARG "]";
constexpr const char* COMPARER_CLASS = "System.Collections.Generic.GenericEqualityComparer`1[" STRING_ARG "]";
constexpr const char* PAIR_CLASS = "System.Collections.Generic.KeyValuePair`2[" STRING_ARG "," INT32_ARG "]";
constexpr const char* PAIR_ARRAY_CLASS = "System.Collections.Generic.KeyValuePair`2[" STRING_ARG "," INT32_ARG "][]";
// Any build's string-to-int dictionary, whatever core library version it names.
constexpr std::string_view DICTIONARY_PREFIX = "System.Collections.Generic.Dictionary`2[[System.String,";
constexpr std::string_view DICTIONARY_VALUE_ARG = "],[System.Int32,";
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
        for (std::size_t n = min | 1;; n += 2) {
            bool prime = true;
            for (std::size_t d = 3; d * d <= n && prime; d += 2)
                prime = n % d != 0;
            if (prime && (n - 1) % 101 != 0)
                return static_cast<std::int32_t>(n);
        }
    };
    std::size_t size = 0;
    for (std::size_t added = 0; added < count; ++added) {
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

TypeInfo GameClass(std::string name)
{
    return TypeInfo::Class(std::move(name), std::string(GAME_LIBRARY_NAME));
}

std::int32_t AddGameObject(Graph& g, std::string className, std::vector<Member> members)
{
    return g.AddClass(std::move(className), std::string(GAME_LIBRARY_NAME), std::move(members));
}

const TypeInfo BOOLEAN = TypeInfo::Primitive(PrimitiveType::Boolean);
const TypeInfo INT32 = TypeInfo::Primitive(PrimitiveType::Int32);
const TypeInfo SINGLE = TypeInfo::Primitive(PrimitiveType::Single);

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
            pairs.push_back(Value::Ref(g.AddClass(PAIR_CLASS, "", std::move(pair), true)));
        }
        const std::int32_t array = g.AddArray(TypeInfo::SystemClass(PAIR_CLASS), std::move(pairs));
        members.push_back(Field("KeyValuePairs", TypeInfo::SystemClass(PAIR_ARRAY_CLASS), Value::Ref(array)));
    }
    return g.AddClass(DICTIONARY_CLASS, "", std::move(members));
}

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

template <class T, std::size_t N, class AddOne>
std::int32_t AddRecordArray(Graph& g, const char* className, const std::array<T, N>& records, AddOne add)
{
    std::vector<Value> elements;
    for (const T& r : records)
        elements.push_back(Value::Ref(add(g, r)));
    return g.AddArray(GameClass(className), std::move(elements));
}

// Walks a decoded graph into a GameData that starts as the default graph, so whatever the
// file lacks keeps its default.
class GraphReader
{
public:
    explicit GraphReader(const Graph& graph) : graph(graph) {}

    DecodeResult Run()
    {
        DecodeResult result;
        const Object* root = graph.Root();
        if (!root || root->kind != ObjectKind::Class || root->className != "GameData" || root->IsSystemClass()) {
            result.status = DecodeStatus::NotGameData;
            result.error = "root object is " + Describe(root) + ", not a GameData";
            return result;
        }
        GameData data;
        if (!ReadGameData(*root, data)) {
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

    bool Fail(const std::string& message)
    {
        if (error.empty())
            error = message;
        return false;
    }

    const Value* Find(const Object& o, std::string_view member, const std::string& path)
    {
        const Member* m = o.FindMember(member);
        if (!m) {
            Fail(path + " has no member '" + std::string(member) + "'");
            return nullptr;
        }
        return &m->value;
    }

    bool Primitive(const Object& o, std::string_view member, const std::string& path, PrimitiveType type, Value& out)
    {
        const Value* v = Find(o, member, path);
        if (!v)
            return false;
        if (!v->Is(type))
            return Fail(path + "." + std::string(member) + " is not a " + nrbf::PrimitiveTypeName(type));
        out = *v;
        return true;
    }

    bool Bool(const Object& o, std::string_view member, const std::string& path, bool& out)
    {
        Value v;
        if (!Primitive(o, member, path, PrimitiveType::Boolean, v))
            return false;
        out = v.AsBool();
        return true;
    }

    bool Int(const Object& o, std::string_view member, const std::string& path, int& out)
    {
        Value v;
        if (!Primitive(o, member, path, PrimitiveType::Int32, v))
            return false;
        out = v.AsInt32();
        return true;
    }

    bool Float(const Object& o, std::string_view member, const std::string& path, float& out)
    {
        Value v;
        if (!Primitive(o, member, path, PrimitiveType::Single, v))
            return false;
        out = v.AsSingle();
        return true;
    }

    // The object a non-null reference points at; the reader has already checked it exists.
    const Object* Target(const Value& v, const std::string& path)
    {
        if (v.IsNull()) {
            Fail(path + " is null");
            return nullptr;
        }
        const Object* target = v.IsObject() ? graph.Find(v.objectId) : nullptr;
        if (!target)
            Fail(path + " is not an object");
        return target;
    }

    bool Text(const Value& v, const std::string& path, std::string& out)
    {
        const Object* target = Target(v, path);
        if (!target)
            return false;
        if (target->kind != ObjectKind::String)
            return Fail(path + " is " + Describe(target) + ", not a string");
        out = target->text;
        return true;
    }

    bool Text(const Object& o, std::string_view member, const std::string& path, std::string& out)
    {
        const Value* v = Find(o, member, path);
        return v && Text(*v, path + "." + std::string(member), out);
    }

    const Object* Class(const Value& v, std::string_view className, const std::string& path)
    {
        const Object* target = Target(v, path);
        if (!target)
            return nullptr;
        if (target->kind != ObjectKind::Class || target->className != className) {
            Fail(path + " is " + Describe(target) + ", not a '" + std::string(className) + "'");
            return nullptr;
        }
        return target;
    }

    const Object* Array(const Object& o, std::string_view member, const std::string& path)
    {
        const Value* v = Find(o, member, path);
        if (!v)
            return nullptr;
        const std::string memberPath = path + "." + std::string(member);
        const Object* target = Target(*v, memberPath);
        if (target && target->kind != ObjectKind::Array) {
            Fail(memberPath + " is " + Describe(target) + ", not an array");
            return nullptr;
        }
        return target;
    }

    void NoteLength(const std::string& path, std::size_t inFile, std::size_t ours)
    {
        if (inFile < ours)
            notes.push_back(path + ": the file has " + std::to_string(inFile) + " of " + std::to_string(ours) +
                            " entries; the others keep their defaults");
        else if (inFile > ours)
            notes.push_back(path + ": the file has " + std::to_string(inFile) + " entries; the " +
                            std::to_string(inFile - ours) + " beyond " + std::to_string(ours) + " are ignored");
    }

    // Entries [0, min(file, N)) come from the file, the rest keep their defaults.
    template <class T, std::size_t N, class ReadOne>
    bool RecordArray(const Object& owner, std::string_view member, std::string_view className, std::array<T, N>& out,
                     ReadOne readOne)
    {
        const std::string path = "GameData." + std::string(member);
        const Object* array = Array(owner, member, "GameData");
        if (!array)
            return false;
        NoteLength(path, array->elements.size(), N);
        for (std::size_t i = 0; i < N && i < array->elements.size(); ++i) {
            const std::string itemPath = path + "[" + std::to_string(i) + "]";
            if (array->elements[i].IsNull()) {
                notes.push_back(itemPath + " is null; it keeps its default");
                continue;
            }
            const Object* record = Class(array->elements[i], className, itemPath);
            if (!record || !(this->*readOne)(*record, itemPath, out[i]))
                return false;
        }
        return true;
    }

    bool ReadCharacter(const Object& o, const std::string& path, CharacterData& c)
    {
        return Text(o, "name", path, c.name) && Int(o, "cashPrice", path, c.cashPrice) &&
               Bool(o, "unlocked", path, c.unlocked) && Bool(o, "bought", path, c.bought) &&
               Float(o, "speed", path, c.speed) && Float(o, "damage", path, c.damage) &&
               Float(o, "health", path, c.health);
    }

    bool ReadGun(const Object& o, const std::string& path, GunData& gun)
    {
        if (!Text(o, "name", path, gun.name) || !Int(o, "cashPrice", path, gun.cashPrice) ||
            !Bool(o, "bought", path, gun.bought) || !Float(o, "damage", path, gun.damage) ||
            !Int(o, "clip", path, gun.clip) || !Float(o, "fireRate", path, gun.fireRate) ||
            !Int(o, "selectedTexture", path, gun.selectedTexture))
            return false;
        const Object* skins = Array(o, "textures", path);
        if (!skins)
            return false;
        const std::string skinsPath = path + ".textures";
        NoteLength(skinsPath, skins->elements.size(), gun.textures.size());
        for (std::size_t i = 0; i < gun.textures.size() && i < skins->elements.size(); ++i) {
            if (!skins->elements[i].Is(PrimitiveType::Int32))
                return Fail(skinsPath + " is not an array of Int32");
            gun.textures[i] = skins->elements[i].AsInt32();
        }
        return true;
    }

    bool ReadLevel(const Object& o, const std::string& path, LevelData& level)
    {
        return Bool(o, "unlocked", path, level.unlocked) && Bool(o, "cleared", path, level.cleared);
    }

    bool ReadWallet(const Value& v, StringIntDictionary& wallet)
    {
        const std::string path = "PlayerData.playerDataDic";
        const Object* dictionary = Target(v, path);
        if (!dictionary)
            return false;
        const std::string_view name = dictionary->className;
        if (dictionary->kind != ObjectKind::Class || !name.starts_with(DICTIONARY_PREFIX) ||
            name.find(DICTIONARY_VALUE_ARG) == std::string_view::npos)
            return Fail(path + " is " + Describe(dictionary) + ", not a string-to-Int32 dictionary");

        const StringIntDictionary defaults = wallet;
        wallet = StringIntDictionary();
        // A dictionary that never held an entry is written without its pairs.
        const Member* pairsMember = dictionary->FindMember("KeyValuePairs");
        const Object* pairs = nullptr;
        if (pairsMember && !pairsMember->value.IsNull()) {
            pairs = Target(pairsMember->value, path + ".KeyValuePairs");
            if (!pairs)
                return false;
            if (pairs->kind != ObjectKind::Array)
                return Fail(path + ".KeyValuePairs is " + Describe(pairs) + ", not an array");
        }
        for (std::size_t i = 0; pairs && i < pairs->elements.size(); ++i) {
            const std::string pairPath = path + "[" + std::to_string(i) + "]";
            const Object* pair = Target(pairs->elements[i], pairPath);
            if (!pair)
                return false;
            if (pair->kind != ObjectKind::Class)
                return Fail(pairPath + " is " + Describe(pair) + ", not a key/value pair");
            std::string key;
            int value = 0;
            if (!Text(*pair, "key", pairPath, key) || !Int(*pair, "value", pairPath, value))
                return false;
            if (!wallet.Add(key, value))
                return Fail(path + " has the key '" + key + "' twice");
        }
        for (const auto& [key, value] : defaults) {
            if (!wallet.ContainsKey(key)) {
                notes.push_back(path + " has no '" + key + "'; it gets its default " + std::to_string(value));
                wallet.Add(key, value);
            }
        }
        return true;
    }

    bool ReadGameData(const Object& root, GameData& data)
    {
        const Value* playerValue = Find(root, "playerData", "GameData");
        if (!playerValue)
            return false;
        const Object* player = Class(*playerValue, "PlayerData", "GameData.playerData");
        if (!player)
            return false;
        PlayerData& p = data.playerData;
        const Value* wallet = Find(*player, "playerDataDic", "PlayerData");
        if (!Int(*player, "selectedWeapon", "PlayerData", p.selectedWeapon) ||
            !Int(*player, "selectedCharacter", "PlayerData", p.selectedCharacter) || !wallet ||
            !ReadWallet(*wallet, p.playerDataDic))
            return false;

        return RecordArray(root, "characterData", "CharacterData", data.characterData, &GraphReader::ReadCharacter) &&
               RecordArray(root, "gunsData", "GunData", data.gunsData, &GraphReader::ReadGun) &&
               RecordArray(root, "levels", "LevelData", data.levels, &GraphReader::ReadLevel) &&
               Bool(root, "gameSound", "GameData", data.gameSound) &&
               Bool(root, "removeAds", "GameData", data.removeAds) && Bool(root, "gameInit", "GameData", data.gameInit);
    }

    const Graph& graph;
    std::string error;
    std::vector<std::string> notes;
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
        return written.ok ? std::move(written.bytes) : std::vector<std::uint8_t>();
    } catch (const std::exception&) {
        return {};
    }
}

DecodeResult GameDataFromGraph(const Graph& graph)
{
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
    if (!read.ok) {
        DecodeResult result;
        result.error = std::move(read.error);
        return result;
    }
    return GameDataFromGraph(read.graph);
}
