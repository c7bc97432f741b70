#pragma once
// The level table and asset list: a read-only record loaded by name ("resources")
// on first use and kept for the whole run.

#include <string>
#include <vector>

#include "engine/core/Assets.h"

// One row of the level table.
struct Levels
{
    std::string levelName;   // designer's label
    std::string sceneName;   // scene loaded for the level
    float levelTime = 0.0f;  // countdown of its timed objectives, in seconds
    int cashReward = 0;      // paid on completion
};

// The skin pictures (shop buttons) and main textures of one gun, by skin index 0..2.
struct GunSkin
{
    std::string gunName;
    std::vector<std::string> uiImages;
    std::vector<std::string> textures;
};

class RuntimeResources
{
public:
    static constexpr const char* RESOURCE_NAME = "resources";

    std::vector<Levels> levels;
    std::vector<TemplateRef> playerCharacters;  // player bodies, by character index
    std::vector<std::string> characterImages;   // portraits, by character index
    std::vector<TemplateRef> AICharacters;
    std::vector<GunSkin> gunSkins;  // by gun index

    // The cached table; none (with "There is no resouce manager in the resources folder"
    // logged) when it cannot be loaded, and the next call tries again.
    static RuntimeResources* Instance();
    // The row of a level index, or none when the index is outside the table.
    const Levels* Level(int index) const;
};

void RegisterRuntimeResourcesTypes();
