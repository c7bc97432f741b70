#pragma once
// Input names and animation parameter ids shared by the characters' components; made on
// first use, the ids hashed once.

#include <string>

struct Statics
{
    std::string horizontalMouse = "Mouse X";
    std::string verticalMouse = "Mouse Y";
    std::string horizontal = "Horizontal";
    std::string vertical = "Vertical";
    std::string fire1 = "Fire1";
    std::string fire2 = "Fire2";
    std::string fire3 = "Fire3";
    int horizontalHash = 0;
    int verticalHash = 0;
    int guardHash = 0;
    int onGroundHash = 0;

    static const Statics& Instance();

private:
    Statics();
};
