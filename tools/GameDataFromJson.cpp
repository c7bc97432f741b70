/*
 * Turns JSON text into a GameData by parsing it to a tree, indexing the tree's objects by "$id",
 * and then walking down from "root" to copy the fields. The index has to be complete before the
 * walk, because a reference may point to an object that stands elsewhere in the document. On the
 * way down, Resolve, Record, Members and Items check the shape of an object or array before Bool,
 * Int, Float and Text take values out of it. The first misfit is noted by Fail, and its false
 * passes up through the callers and ends the reading. Records are filled in a local GameData that
 * reaches the caller only when it is complete.
 */
#include "tools/GameDataFromJson.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <set>
#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "core/save/GameDataCodec.h"

using Json = nlohmann::json;

namespace
{

constexpr int MAX_NESTING = 64;  // the dump nests six deep; anything far beyond is not one

std::string Shown(const Json& v)
{
    // Compact output on one line; the `replace` handler swaps malformed UTF-8 for a substitute
    // character, where the default handler would throw.
    std::string text = v.dump(-1, ' ', false, Json::error_handler_t::replace);
    // Texts of up to 40 bytes stay whole; one of 41 becomes its first 37 bytes and three dots, 40
    // again.
    if (text.size() > 40)
        text = text.substr(0, 37) + "...";
    return text;
}

// Gives the middle of a message of the form "is ..., not an Int32". Shown keeps a string's quotes,
// so the text "12" reads as: is a string ("12"), not an Int32.
std::string Kind(const Json& v)
{
    switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a bool (" + Shown(v) + ")";
    case Json::value_t::string: return "a string (" + Shown(v) + ")";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "a whole number (" + Shown(v) + ")";
    case Json::value_t::number_float: return "a number with a fraction (" + Shown(v) + ")";
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "an array";
    default: return "something else";
    }
}

// Walks the dump's tree: every object is spelled out where first met, and later uses of it
// read {"$ref": id}, so references are looked up among the objects seen anywhere.
class Reader
{
public:
    bool Run(const Json& doc, GameData& out)
    {
        // Also guards doc["root"] below: operator[] on a const object must not be given a key that
        // is absent.
        if (!doc.is_object() || !doc.contains("root"))
            return Fail("the document", "needs the member \"root\", as `streetpaint-save dump` prints it");
        for (const auto& [key, value] : doc.items())
            if (key != "root" && key != "deeper")
                return Fail("the document", "has the member \"" + key + "\", which a dump does not");
        // References are resolved through the index, so this comes before the first call of
        // Record.
        if (!Index(doc, 0))
            return false;
        const Json* root = Record(doc["root"], "GameData", "GameData");
        return root && ReadGameData(*root, out);
    }

    std::string error;

private:
    // Keeps the first reason given. It returns false so that a check can end with `return
    // Fail(...)`; methods that return a pointer call it and then return nullptr.
    bool Fail(const std::string& path, const std::string& what)
    {
        if (error.empty())
            error = path + " " + what;
        return false;
    }

    // Visits the whole tree, including parts that no record uses. The document is depth 0, so a
    // node at depth 64 is still accepted and one at 65 is refused, which also bounds this
    // recursion's use of the stack.
    bool Index(const Json& node, int depth)
    {
        if (depth > MAX_NESTING)
            return Fail("the document", "nests deeper than any save");
        if (node.is_object()) {
            // An "$id" that is not a whole number is passed over, so no reference can reach that
            // object. With two objects of the same id, emplace keeps the first.
            if (auto id = node.find("$id"); id != node.end() && id->is_number_integer())
                byId.emplace(id->get<std::int64_t>(), &node);
            for (const auto& [key, value] : node.items())
                if (!Index(value, depth + 1))
                    return false;
        } else if (node.is_array()) {
            for (const Json& value : node)
                if (!Index(value, depth + 1))
                    return false;
        }
        return true;
    }

    // The object a member holds, followed through one {"$ref": id}.
    const Json* Resolve(const Json& v, const std::string& path)
    {
        // One step is enough: an indexed object has an "$id", so it can't itself be an object
        // whose single member is "$ref". An object with "$ref" and other members is treated as a
        // plain object.
        if (v.is_object() && v.size() == 1 && v.contains("$ref")) {
            const Json& ref = v["$ref"];
            // A reference that is not a whole number takes the same way out as an unknown id.
            auto it = ref.is_number_integer() ? byId.find(ref.get<std::int64_t>()) : byId.end();
            if (it == byId.end()) {
                Fail(path, "refers to " + Shown(ref) + ", which no object of the dump has as its $id");
                return nullptr;
            }
            return it->second;
        }
        if (!v.is_object()) {
            Fail(path, "is " + Kind(v) + ", not an object");
            return nullptr;
        }
        return &v;
    }

    // The "members" of a class object: all the required ones, and no others than the optional ones.
    const Json* Members(const Json& object, const std::string& path, std::initializer_list<const char*> required,
                        std::initializer_list<const char*> optional = {})
    {
        // On success a caller may read each required name with (*m)["..."] unchecked; an optional
        // one still needs contains() first.
        auto members = object.find("members");
        if (members == object.end() || !members->is_object()) {
            Fail(path, "has no \"members\" object");
            return nullptr;
        }
        std::set<std::string> known;
        // Required names are checked before unknown ones, so a gun with "clips" in place of "clip"
        // is reported as "clip is missing", not as having an unknown field.
        for (const char* name : required) {
            known.insert(name);
            if (!members->contains(name)) {
                Fail(path + "." + name, "is missing");
                return nullptr;
            }
        }
        for (const char* name : optional)
            known.insert(name);
        for (const auto& [key, value] : members->items())
            if (!known.count(key)) {
                Fail(path + "." + key, "is not a field of this record");
                return nullptr;
            }
        return &*members;
    }

    // A record of one of the game's classes.
    const Json* Record(const Json& v, const char* className, const std::string& path)
    {
        const Json* object = Resolve(v, path);
        if (!object)
            return nullptr;
        auto cls = object->find("$class");
        // The two cases read, for instance, 'is an object without "$class", not a "GunData"' and
        // 'is a "LevelData", not a "GunData"'.
        if (cls == object->end() || !cls->is_string() || *cls != className) {
            Fail(path, "is " +
                           (cls == object->end() ? std::string("an object without \"$class\"") : "a " + Shown(*cls)) +
                           ", not a \"" + className + "\"");
            return nullptr;
        }
        // The library name may be left out, but when it is given it must be the game's.
        if (auto lib = object->find("$library"); lib != object->end() && *lib != GAME_LIBRARY_NAME) {
            Fail(path, "names the library " + Shown(*lib) + "; the game's records are in \"" +
                           std::string(GAME_LIBRARY_NAME) + "\"");
            return nullptr;
        }
        return object;
    }

    // The items of an array object, of exactly `length` when it is given.
    const Json* Items(const Json& v, const std::string& path, std::size_t length)
    {
        const Json* object = Resolve(v, path);
        if (!object)
            return nullptr;
        auto items = object->find("items");
        if (items == object->end() || !items->is_array()) {
            Fail(path, "is not an array (it has no \"items\" list)");
            return nullptr;
        }
        // A length of 0 turns this check off; ReadWallet passes it, as a wallet may hold any
        // number of pairs.
        if (length && items->size() != length) {
            Fail(path, "has " + std::to_string(items->size()) + " entries; the save holds " + std::to_string(length));
            return nullptr;
        }
        return &*items;
    }

    bool Bool(const Json& v, const std::string& path, bool& out)
    {
        if (!v.is_boolean())
            return Fail(path, "is " + Kind(v) + ", not a Boolean");
        out = v.get<bool>();
        return true;
    }

    bool Int(const Json& v, const std::string& path, int& out)
    {
        // 3 passes, but 3.0 does not: the parser stores a number written with a fraction or an
        // exponent as floating point.
        if (!v.is_number_integer())
            return Fail(path, "is " + Kind(v) + ", not an Int32");
        // The parser stores non-negative whole numbers as unsigned, and these are compared as
        // unsigned. Read as signed, 18446744073709551615 would wrap to -1 and seem to fit.
        const bool fits = v.is_number_unsigned()
                              ? v.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int32_t>::max())
                              : v.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                                    v.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
        if (!fits)
            return Fail(path, "is " + Shown(v) + ", outside the range of an Int32");
        out = static_cast<int>(v.get<std::int64_t>());
        return true;
    }

    // Whole numbers are accepted too, so 5 reads as 5.0.
    bool Float(const Json& v, const std::string& path, float& out)
    {
        // The dump spells the values JSON has no number for as these strings.
        if (v.is_string()) {
            const std::string& s = v.get_ref<const std::string&>();
            if (s == "NaN" || s == "Infinity" || s == "-Infinity") {
                out = s == "NaN" ? std::numeric_limits<float>::quiet_NaN()
                                 : (s[0] == '-' ? -1.0f : 1.0f) * std::numeric_limits<float>::infinity();
                return true;
            }
        }
        // Other strings end up here as well, so "1.5" in quotes is refused.
        if (!v.is_number())
            return Fail(path, "is " + Kind(v) + ", not a Single");
        const double d = v.get<double>();
        // Checked while still a double, because converting a value beyond float's range is
        // undefined. 1e39 is refused, while a value within range is rounded to a float.
        if (std::fabs(d) > FLT_MAX)
            return Fail(path, "is " + Shown(v) + ", outside the range of a Single");
        out = static_cast<float>(d);
        return true;
    }

    bool Text(const Json& v, const std::string& path, std::string& out)
    {
        if (!v.is_string())
            return Fail(path, "is " + Kind(v) + ", not a String");
        out = v.get<std::string>();
        return true;
    }

    bool ReadWallet(const Json& v, const std::string& path, StringIntDictionary& out)
    {
        const Json* dictionary = Resolve(v, path);
        if (!dictionary)
            return false;
        // The pairs are optional here and may also be null. Both are read as an empty wallet,
        // which then fails on the keys required further down.
        const Json* m = Members(*dictionary, path, {"Version", "Comparer", "HashSize"}, {"KeyValuePairs"});
        if (!m)
            return false;
        int unused = 0;
        // Resolve is called for its check alone: the comparer has to be an object or a reference
        // to one, and its contents are not looked at.
        if (!Int((*m)["Version"], path + ".Version", unused) || !Int((*m)["HashSize"], path + ".HashSize", unused) ||
            !Resolve((*m)["Comparer"], path + ".Comparer"))
            return false;
        StringIntDictionary wallet;
        if (m->contains("KeyValuePairs") && !(*m)["KeyValuePairs"].is_null()) {
            const Json* pairs = Items((*m)["KeyValuePairs"], path + ".KeyValuePairs", 0);
            if (!pairs)
                return false;
            for (std::size_t i = 0; i < pairs->size(); ++i) {
                // The index follows the wallet's own path, as in
                // "GameData.playerData.playerDataDic[1].value", without naming the list in
                // between.
                const std::string pairPath = path + "[" + std::to_string(i) + "]";
                // Pairs go through Resolve and not Record, so their class name is not checked.
                const Json* pair = Resolve((*pairs)[i], pairPath);
                const Json* pm = pair ? Members(*pair, pairPath, {"key", "value"}) : nullptr;
                std::string key;
                int value = 0;
                if (!pm || !Text((*pm)["key"], pairPath + ".key", key) ||
                    !Int((*pm)["value"], pairPath + ".value", value))
                    return false;
                // Add returns false for a key the wallet already holds, so a repeated key is an
                // error and does not replace the earlier value.
                if (!wallet.Add(key, value))
                    return Fail(path, "has the key \"" + key + "\" twice");
            }
        }
        // The game reads a save without one of its three keys as damaged.
        for (const auto& [key, value] : PlayerData(0, 0, 0).playerDataDic)
            if (!wallet.ContainsKey(key))
                return Fail(path, "has no \"" + key + "\"; every save holds \"balance\", \"brick\" and \"wins\"");
        // Keys beyond the three required ones are kept. The wallet is handed over only now, so a
        // failure above leaves `out` alone.
        out = std::move(wallet);
        return true;
    }

    bool ReadPlayer(const Json& v, PlayerData& p)
    {
        const std::string path = "GameData.playerData";
        const Json* object = Record(v, "PlayerData", path);
        const Json* m =
            object ? Members(*object, path, {"selectedWeapon", "selectedCharacter", "playerDataDic"}) : nullptr;
        // The && chain stops at the first failure: a null `m` is never dereferenced, and the
        // fields are checked in the order written.
        return m && Int((*m)["selectedWeapon"], path + ".selectedWeapon", p.selectedWeapon) &&
               Int((*m)["selectedCharacter"], path + ".selectedCharacter", p.selectedCharacter) &&
               ReadWallet((*m)["playerDataDic"], path + ".playerDataDic", p.playerDataDic);
    }

    bool ReadCharacter(const Json& v, const std::string& path, CharacterData& c)
    {
        const Json* object = Record(v, "CharacterData", path);
        const Json* m =
            object ? Members(*object, path, {"name", "cashPrice", "unlocked", "bought", "speed", "damage", "health"})
                   : nullptr;
        // Fields are written straight into `c`, so a failure midway leaves it half filled. That
        // does no harm, as it belongs to the local GameData that ReadGameData then drops.
        return m && Text((*m)["name"], path + ".name", c.name) &&
               Int((*m)["cashPrice"], path + ".cashPrice", c.cashPrice) &&
               Bool((*m)["unlocked"], path + ".unlocked", c.unlocked) &&
               Bool((*m)["bought"], path + ".bought", c.bought) && Float((*m)["speed"], path + ".speed", c.speed) &&
               Float((*m)["damage"], path + ".damage", c.damage) && Float((*m)["health"], path + ".health", c.health);
    }

    bool ReadGun(const Json& v, const std::string& path, GunData& g)
    {
        const Json* object = Record(v, "GunData", path);
        const Json* m =
            object
                ? Members(*object, path,
                          {"name", "cashPrice", "bought", "damage", "clip", "fireRate", "selectedTexture", "textures"})
                : nullptr;
        if (!m || !Text((*m)["name"], path + ".name", g.name) ||
            !Int((*m)["cashPrice"], path + ".cashPrice", g.cashPrice) ||
            !Bool((*m)["bought"], path + ".bought", g.bought) || !Float((*m)["damage"], path + ".damage", g.damage) ||
            !Int((*m)["clip"], path + ".clip", g.clip) || !Float((*m)["fireRate"], path + ".fireRate", g.fireRate) ||
            !Int((*m)["selectedTexture"], path + ".selectedTexture", g.selectedTexture))
            return false;
        // The expected count is taken from the record's own `textures`, so the loop below stays
        // within both lists.
        const Json* skins = Items((*m)["textures"], path + ".textures", g.textures.size());
        if (!skins)
            return false;
        for (std::size_t i = 0; i < g.textures.size(); ++i)
            if (!Int((*skins)[i], path + ".textures[" + std::to_string(i) + "]", g.textures[i]))
                return false;
        return true;
    }

    bool ReadLevel(const Json& v, const std::string& path, LevelData& l)
    {
        const Json* object = Record(v, "LevelData", path);
        const Json* m = object ? Members(*object, path, {"unlocked", "cleared"}) : nullptr;
        return m && Bool((*m)["unlocked"], path + ".unlocked", l.unlocked) &&
               Bool((*m)["cleared"], path + ".cleared", l.cleared);
    }

    // Reads an array of records with the given member function. N is deduced from the target
    // array, so the number of entries demanded follows GameData's declaration, and element 2 is
    // reported as, say, "GameData.gunsData[2]".
    template <class T, std::size_t N>
    bool ReadRecords(const Json& v, const std::string& path, std::array<T, N>& out,
                     bool (Reader::*readOne)(const Json&, const std::string&, T&))
    {
        const Json* items = Items(v, path, N);
        if (!items)
            return false;
        for (std::size_t i = 0; i < N; ++i)
            if (!(this->*readOne)((*items)[i], path + "[" + std::to_string(i) + "]", out[i]))
                return false;
        return true;
    }

    bool ReadGameData(const Json& root, GameData& out)
    {
        const Json* m =
            Members(root, "GameData",
                    {"playerData", "characterData", "gunsData", "levels", "gameSound", "removeAds", "gameInit"});
        // Reading goes into this local, which is moved to `out` once the last field has passed.
        GameData data;
        if (!m || !ReadPlayer((*m)["playerData"], data.playerData) ||
            !ReadRecords((*m)["characterData"], "GameData.characterData", data.characterData, &Reader::ReadCharacter) ||
            !ReadRecords((*m)["gunsData"], "GameData.gunsData", data.gunsData, &Reader::ReadGun) ||
            !ReadRecords((*m)["levels"], "GameData.levels", data.levels, &Reader::ReadLevel) ||
            !Bool((*m)["gameSound"], "GameData.gameSound", data.gameSound) ||
            !Bool((*m)["removeAds"], "GameData.removeAds", data.removeAds) ||
            !Bool((*m)["gameInit"], "GameData.gameInit", data.gameInit))
            return false;
        out = std::move(data);
        return true;
    }

    // Points into the parsed document, which therefore has to outlive the Reader and stay
    // unchanged while it is in use.
    std::unordered_map<std::int64_t, const Json*> byId;
};

}  // namespace

bool GameDataFromJson(std::string_view text, GameData& out, std::string& error)
{
    try {
        // Parsing throws on malformed or empty text, which the catch below turns into a message.
        // `doc` is declared before `reader`, so it is destroyed after it and the index's pointers
        // stay valid.
        const Json doc = Json::parse(text);
        Reader reader;
        if (reader.Run(doc, out))
            return true;
        // Reached when the text is valid JSON but does not fit the records; the reason then begins
        // with a field's path or "the document".
        error = reader.error;
        return false;
    } catch (const std::exception& e) {
        // The parser names the line and column of the fault.
        error = std::string("not JSON: ") + e.what();
        return false;
    }
}
