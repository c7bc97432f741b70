#pragma once
// The item record every interactable carries, and its kinds.

#include <string>

#include "engine/core/Math.h"

class Texture;

enum class ItemType
{
    Weapon = 0,
    HealthPack = 1,
    Consumable = 2,
    Ammo = 3,
    Other = 4,
};

struct Item
{
    ItemType type = ItemType::Weapon;
    std::string itemID;  // compared by collection objectives; a consumable's stored value
    Color idColor = Color::White;
    Texture* image = nullptr;
    int itemIndex = 0;
};
