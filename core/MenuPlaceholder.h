#pragma once
// Stands in for the menus until they exist: the scene a mission's "main menu" button loads
// holds one, and its button goes back to the level the player left.

#include <string>

#include "engine/core/Component.h"

class MenuPlaceholder : public Component
{
public:
    // Loaded when no level was left in this run (the scene was opened by itself).
    std::string fallbackScene;

    // The level scene left last, else the selected level's scene, else fallbackScene.
    void BackToLevel();
};
