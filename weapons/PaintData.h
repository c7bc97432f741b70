#pragma once
// A shooter's paint palette: every shot carries the colour at `currentColor`. The player's
// sits on its firing controller, each AI's on its shooting component; paint stations move
// the player's index.

#include <vector>

#include "engine/core/Math.h"

struct PaintData
{
    int currentColor = 0;       // index into `colors`
    std::vector<Color> colors;  // RGBA

    // The colour in use. An index outside the palette (a station set for a longer palette,
    // an empty palette) reads as white rather than past the list.
    Color Current() const
    {
        if (currentColor < 0 || currentColor >= static_cast<int>(colors.size()))
            return Color::White;
        return colors[static_cast<size_t>(currentColor)];
    }
    bool InRange() const { return currentColor >= 0 && currentColor < static_cast<int>(colors.size()); }
};
