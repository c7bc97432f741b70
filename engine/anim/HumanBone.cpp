/*
 * Maps bones to the object names of a figure and back, through one table that the enum's values
 * index.
 */
#include "engine/anim/HumanBone.h"

namespace
{
// Must stay in the order of HumanBone: value 3 has to land on LeftUpperArm.
const char* const BONE_NAMES[HUMAN_BONE_COUNT] = {
    "Hips",          "Spine",        "Head",         "LeftUpperArm",  "LeftLowerArm",  "RightUpperArm",
    "RightLowerArm", "LeftUpperLeg", "LeftLowerLeg", "RightUpperLeg", "RightLowerLeg",
};
}

const char* HumanBoneName(HumanBone bone)
{
    const int i = static_cast<int>(bone);
    return i >= 0 && i < HUMAN_BONE_COUNT ? BONE_NAMES[i] : "";
}

HumanBone HumanBoneFromName(std::string_view name)
{
    for (int i = 0; i < HUMAN_BONE_COUNT; ++i)
        if (name == BONE_NAMES[i])
            return static_cast<HumanBone>(i);
    return HumanBone::Count;
}
