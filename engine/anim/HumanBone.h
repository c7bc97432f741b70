#pragma once
// The bones of the game's humanoid figures, found by these exact object names under
// the animated object: Hips -> Spine -> Head and arms; Hips -> legs.

#include <string_view>

enum class HumanBone : int
{
    Hips,
    Spine,
    Head,
    LeftUpperArm,
    LeftLowerArm,
    RightUpperArm,
    RightLowerArm,
    LeftUpperLeg,
    LeftLowerLeg,
    RightUpperLeg,
    RightLowerLeg,
    Count
};

inline constexpr int HUMAN_BONE_COUNT = static_cast<int>(HumanBone::Count);

// The object name of a bone ("Hips", "LeftUpperArm", ...).
const char* HumanBoneName(HumanBone bone);
// The bone of that object name, or HumanBone::Count when it names none.
HumanBone HumanBoneFromName(std::string_view name);

// Bit sets of bones, for layer masks.
inline constexpr unsigned BoneBit(HumanBone b)
{
    return 1u << static_cast<int>(b);
}
inline constexpr unsigned ALL_BONES = (1u << HUMAN_BONE_COUNT) - 1u;
inline constexpr unsigned UPPER_BODY_BONES = BoneBit(HumanBone::Spine) | BoneBit(HumanBone::Head) |
                                             BoneBit(HumanBone::LeftUpperArm) | BoneBit(HumanBone::LeftLowerArm) |
                                             BoneBit(HumanBone::RightUpperArm) | BoneBit(HumanBone::RightLowerArm);
