#pragma once
// Steps of a melee attack sequence, kept as data for the attack animations.

#include <string>
#include <vector>

struct Attack
{
    float time = 0.0f;  // seconds
    bool launchInput = false;
    bool knockInput = false;
    bool punchInput = false;
    bool kickInput = false;
};

struct AttackStrings
{
    std::string name;
    std::vector<Attack> attacks;
};
