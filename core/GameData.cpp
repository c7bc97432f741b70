/*
 * Implements the wallet's lookup and builds the default progress. Add and Set both search with
 * Find before they append, which keeps each key unique and leaves existing entries in place. The
 * GameData constructor assembles the nested records into one graph, which DataHandler uses until a
 * saved one replaces it.
 */
#include "core/GameData.h"

#include <algorithm>

// The pointer goes straight into the vector, so it holds only until an Add or Set appends and may
// reallocate.
int* StringIntDictionary::Find(std::string_view key)
{
    auto it = std::find_if(entries.begin(), entries.end(), [key](const Entry& e) { return e.first == key; });
    return it == entries.end() ? nullptr : &it->second;
}

const int* StringIntDictionary::Find(std::string_view key) const
{
    auto it = std::find_if(entries.begin(), entries.end(), [key](const Entry& e) { return e.first == key; });
    return it == entries.end() ? nullptr : &it->second;
}

bool StringIntDictionary::Add(std::string key, int value)
{
    if (ContainsKey(key))
        return false;
    entries.emplace_back(std::move(key), value);
    return true;
}

void StringIntDictionary::Set(std::string key, int value)
{
    if (int* present = Find(key))
        *present = value;
    else
        entries.emplace_back(std::move(key), value);
}

// Insertion order counts, since the defaulted comparison goes through the entries in sequence: the
// same keys added in another order compare unequal.
PlayerData::PlayerData(int bal, int bri, int wins)
{
    playerDataDic.Add("balance", bal);
    playerDataDic.Add("brick", bri);
    playerDataDic.Add("wins", wins);
}

CharacterData::CharacterData(std::string gunName, bool unlocked, bool bought, int cash, float spd, float dmg,
                             float hlth)
    : name(std::move(gunName)),
      cashPrice(cash),
      unlocked(unlocked),
      bought(bought),
      speed(spd),
      damage(dmg),
      health(hlth)
{}

GunData::GunData(std::string gunName, bool bought, int cash, float dmg, int clipSize, float fireRate)
    : name(std::move(gunName)), cashPrice(cash), bought(bought), damage(dmg), clip(clipSize), fireRate(fireRate)
{
    // The other skins keep the 0 from the member's initialiser, so a new gun has {1, 0, 0}.
    textures[0] = 1;
}

LevelData::LevelData(bool unlock, bool cleared) : unlocked(unlock), cleared(cleared) {}

// Only the first character, gun and level start out available. Each array must list its full
// declared count, since the records have no default constructor to fill a gap.
GameData::GameData()
    : playerData(200, 0, 0),
      characterData{
          CharacterData("Cool Yorn", true, true, 0, 1.7f, 1.0f, 100.0f),
          CharacterData("Jacob", false, false, 500, 2.0f, 1.0f, 120.0f),
          CharacterData("Nibu", false, false, 1000, 2.1f, 1.3f, 120.0f),
          CharacterData("Chang", false, false, 1500, 2.1f, 1.5f, 140.0f),
          CharacterData("Bruce", false, false, 2000, 2.3f, 1.7f, 170.0f),
          CharacterData("Sacred Billy", false, false, 2300, 2.3f, 2.0f, 190.0f),
      },
      gunsData{
          GunData("Deagle", true, 200, 20.0f, 50, 0.5f),   GunData("G36", false, 500, 3.0f, 140, 0.2f),
          GunData("ACR", false, 1300, 7.0f, 90, 0.3f),     GunData("M4", false, 2000, 5.0f, 150, 0.25f),
          GunData("Sniper", false, 2500, 60.0f, 20, 0.8f),
      },
      levels{
          LevelData(true, false),  LevelData(false, false), LevelData(false, false), LevelData(false, false),
          LevelData(false, false), LevelData(false, false), LevelData(false, false), LevelData(false, false),
          LevelData(false, false), LevelData(false, false),
      },
      gameSound(true),
      removeAds(false),
      gameInit(false)
{}
