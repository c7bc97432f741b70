#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

static_assert(sizeof(int) == 4, "the save file stores int fields as 32-bit Int32");

// The wallet: string keys to 32-bit ints, kept in insertion order, as the runtime's
// dictionary lists them in the save file ("balance", "brick", "wins" in a fresh file).
class StringIntDictionary
{
public:
    using Entry = std::pair<std::string, int>;

    int* Find(std::string_view key);
    const int* Find(std::string_view key) const;
    bool ContainsKey(std::string_view key) const { return Find(key) != nullptr; }

    // Appends a new key; false (and no change) when the key is already present.
    bool Add(std::string key, int value);
    // Overwrites the value of a present key, or appends the key.
    void Set(std::string key, int value);

    std::size_t Count() const { return entries.size(); }
    const std::vector<Entry>& Entries() const { return entries; }
    std::vector<Entry>::const_iterator begin() const { return entries.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries.end(); }

    bool operator==(const StringIntDictionary&) const = default;

private:
    std::vector<Entry> entries;
};

// The wallet and the last gun and character chosen in the shops.
struct PlayerData
{
    int selectedWeapon = 0;
    int selectedCharacter = 0;
    StringIntDictionary playerDataDic;

    PlayerData(int bal, int bri, int wins);

    bool operator==(const PlayerData&) const = default;
};

// One purchasable character; speed, damage and health go to the player character at level start.
struct CharacterData
{
    std::string name;
    int cashPrice = 0;
    bool unlocked = false;
    bool bought = false;
    float speed = 0.0f;
    float damage = 0.0f;
    float health = 0.0f;

    CharacterData(std::string gunName, bool unlocked, bool bought, int cash, float spd, float dmg, float hlth);

    bool operator==(const CharacterData&) const = default;
};

// One purchasable gun with its three skins; damage, clip and fireRate are shop display values.
struct GunData
{
    static constexpr std::size_t SKIN_COUNT = 3;

    std::string name;
    int cashPrice = 0;
    bool bought = false;
    float damage = 0.0f;
    int clip = 0;
    float fireRate = 0.0f;
    int selectedTexture = 0;                 // skin in use, 0..2
    std::array<int, SKIN_COUNT> textures{};  // 1 = skin owned; skin 0 always is

    GunData(std::string gunName, bool bought, int cash, float dmg, int clipSize, float fireRate);

    bool operator==(const GunData&) const = default;
};

// Progress on one level of the level table.
struct LevelData
{
    bool unlocked = false;
    bool cleared = false;

    LevelData(bool unlock, bool cleared);

    bool operator==(const LevelData&) const = default;
};

// All of the player's progress; the root of the save file "RaceGameData".
// The constructor builds the default graph written on first start.
struct GameData
{
    static constexpr std::size_t CHARACTER_COUNT = 6;
    static constexpr std::size_t GUN_COUNT = 5;
    static constexpr std::size_t LEVEL_COUNT = 10;

    PlayerData playerData;
    std::array<CharacterData, CHARACTER_COUNT> characterData;
    std::array<GunData, GUN_COUNT> gunsData;
    std::array<LevelData, LEVEL_COUNT> levels;
    bool gameSound = true;
    bool removeAds = false;
    bool gameInit = false;

    GameData();

    bool operator==(const GameData&) const = default;
};
