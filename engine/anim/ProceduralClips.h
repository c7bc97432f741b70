#pragma once
// The game's procedural animation: each clip kind turns a normalised time (and the
// controller's parameters) into bone rotations relative to the figure's rest pose.

#include "engine/anim/AnimatorController.h"

// Bone rotations relative to rest, with the bones a clip writes; unwritten bones keep
// whatever lies beneath them.
struct Pose
{
    Quaternion rotation[HUMAN_BONE_COUNT];
    unsigned written = 0;
    Vector3 hipsOffset;  // metres, in the hips' parent space
    bool hipsWritten = false;

    void Clear()
    {
        for (Quaternion& q : rotation)
            q = Quaternion::Identity();
        written = 0;
        hipsOffset = {};
        hipsWritten = false;
    }
};

namespace ProceduralClips
{
// `time` is the state's normalised time (whole loops included), `params` the animator's
// current float values by parameter index (count entries).
void Evaluate(const AnimatorStateDef& state, float time, const float* params, int count, Pose& out);
}  // namespace ProceduralClips
