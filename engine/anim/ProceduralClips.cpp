/*
 * Evaluate clears the pose, folds the state's time into a phase and hands it to the function for
 * the clip's kind. Those functions write bones through Set and SetHips, which also mark what was
 * written, so a caller can tell a bone held at rest from one left alone. Nothing is kept between
 * calls: the pose follows from the state, the time and the parameters.
 */
#include "engine/anim/ProceduralClips.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float TWO_PI = 2.0f * Mathf::PI;

// Marks the bone even when the angles are all zero; that is how a clip claims a bone and holds it
// at rest.
void Set(Pose& p, HumanBone b, float x, float y = 0.0f, float z = 0.0f)
{
    p.rotation[static_cast<int>(b)] = Quaternion::Euler(x, y, z);
    p.written |= BoneBit(b);
}

void SetHips(Pose& p, Vector3 offset)
{
    p.hipsOffset = offset;
    p.hipsWritten = true;
}

// Time 2.25 gives 0.25 in a looping state, while one that does not loop stays at 1, its last pose.
float Phase(const AnimatorStateDef& s, float time)
{
    return s.loop ? time - std::floor(time) : Mathf::Clamp01(time);
}

float SmoothStep(float t)
{
    t = Mathf::Clamp01(t);
    return t * t * (3.0f - 2.0f * t);
}

// Standing still: a slow breath through the chest, arms hanging a little apart.
void Idle(Pose& p, float phase, float amount)
{
    const float s = std::sin(phase * TWO_PI);
    // Hips and legs do not move here but are still written, so a pose beneath does not show
    // through.
    Set(p, HumanBone::Hips, 0.0f);
    Set(p, HumanBone::Spine, 2.0f * s * amount);
    Set(p, HumanBone::Head, -1.5f * s * amount);
    // The two arms mirror each other in sign; at amount 1 they hang between 3.5 and 6.5 degrees
    // out from the body.
    Set(p, HumanBone::LeftUpperArm, 0.0f, 0.0f, -(5.0f + 1.5f * s) * amount);
    Set(p, HumanBone::RightUpperArm, 0.0f, 0.0f, (5.0f + 1.5f * s) * amount);
    Set(p, HumanBone::LeftLowerArm, -8.0f * amount);
    Set(p, HumanBone::RightLowerArm, -8.0f * amount);
    Set(p, HumanBone::LeftUpperLeg, 0.0f);
    Set(p, HumanBone::LeftLowerLeg, 0.0f);
    Set(p, HumanBone::RightUpperLeg, 0.0f);
    Set(p, HumanBone::RightLowerLeg, 0.0f);
    SetHips(p, {});
}

// Walk forward and back from the forward input, strafe from the sideways input; one
// stride cycle per loop. Negative x swings a hanging limb forward.
void Locomotion(Pose& p, float phase, float side, float forward, float amplitude)
{
    // Only this combined speed is capped at 1; side and forward go into the angles below as given.
    // Inputs 0.6 and 0.8 make exactly 1.
    const float speed = std::min(1.0f, std::sqrt(side * side + forward * forward));
    if (speed < 1e-4f) {
        Idle(p, phase, 1.0f - speed);
        return;
    }
    // Moving, the stride writes every bone the idle pose would, but the hips' turn.
    Set(p, HumanBone::Hips, 0.0f);
    const float a = phase * TWO_PI;
    const float s = std::sin(a);
    // This is the positive half of cos(a), the part of the cycle in which the left thigh swings
    // forward when walking ahead, so the knee bends to lift the foot. The other leg takes the
    // negative half, so the two never bend together.
    const float knee = std::max(0.0f, std::sin(a + 0.5f * Mathf::PI));
    const float kneeOther = std::max(0.0f, -std::sin(a + 0.5f * Mathf::PI));
    const float swing = 32.0f * amplitude;
    Set(p, HumanBone::LeftUpperLeg, -swing * forward * s, 0.0f, -14.0f * amplitude * side * s);
    Set(p, HumanBone::RightUpperLeg, swing * forward * s, 0.0f, 14.0f * amplitude * side * s);
    Set(p, HumanBone::LeftLowerLeg, 40.0f * amplitude * speed * knee);
    Set(p, HumanBone::RightLowerLeg, 40.0f * amplitude * speed * kneeOther);
    // Each arm swings against the leg of its own side, hence the opposite sign to the thighs
    // above.
    Set(p, HumanBone::LeftUpperArm, 24.0f * amplitude * forward * s, 0.0f, -5.0f - 8.0f * side * s);
    Set(p, HumanBone::RightUpperArm, -24.0f * amplitude * forward * s, 0.0f, 5.0f - 8.0f * side * s);
    Set(p, HumanBone::LeftLowerArm, -15.0f * speed);
    Set(p, HumanBone::RightLowerArm, -15.0f * speed);
    // Walking ahead leans the chest 5 degrees at full speed; backing up leans it the other way by
    // half as much, 2.5.
    Set(p, HumanBone::Spine, 5.0f * speed * (forward >= 0.0f ? 1.0f : -0.5f), 6.0f * forward * s, -3.0f * side);
    Set(p, HumanBone::Head, -3.0f * speed, -6.0f * forward * s);
    // The hips dip twice per stride, once for each step. At phase 0.25 and 0.75, where the legs
    // are widest apart, the offset is 0.025 * -2, so 5 cm down at full speed; at 0 and 0.5 it is
    // zero.
    SetHips(p, {0.0f, 0.025f * speed * (std::cos(2.0f * a) - 1.0f), 0.0f});
}

// In the air: arms thrown up and out, legs tucked and kicking a little.
void Fall(Pose& p, float phase)
{
    const float s = std::sin(phase * TWO_PI);
    Set(p, HumanBone::Hips, 0.0f);
    Set(p, HumanBone::Spine, -6.0f);
    Set(p, HumanBone::Head, -8.0f);
    Set(p, HumanBone::LeftUpperArm, -10.0f, 0.0f, -105.0f + 10.0f * s);
    Set(p, HumanBone::RightUpperArm, -10.0f, 0.0f, 105.0f - 10.0f * s);
    Set(p, HumanBone::LeftLowerArm, -20.0f);
    Set(p, HumanBone::RightLowerArm, -20.0f);
    Set(p, HumanBone::LeftUpperLeg, -25.0f + 12.0f * s);
    Set(p, HumanBone::RightUpperLeg, -25.0f - 12.0f * s);
    Set(p, HumanBone::LeftLowerLeg, 45.0f);
    Set(p, HumanBone::RightLowerLeg, 45.0f);
    SetHips(p, {});
}

// Knocked out: the body tips over backwards and comes to rest lying on the ground.
void DeathFall(Pose& p, float t)
{
    // Terms in e last to the end and make up the lying pose; terms in bend are zero at both ends
    // and peak halfway, so they shape only the fall itself. The state must not loop, or the phase
    // returns to 0 and the body stands up again.
    const float e = SmoothStep(t);
    const float bend = std::sin(Mathf::PI * e);
    Set(p, HumanBone::Hips, -85.0f * e);
    Set(p, HumanBone::Spine, 10.0f * bend);
    Set(p, HumanBone::Head, 20.0f * bend - 10.0f * e);
    Set(p, HumanBone::LeftUpperArm, -30.0f * bend, 0.0f, -(8.0f + 62.0f * e));
    Set(p, HumanBone::RightUpperArm, -30.0f * bend, 0.0f, 8.0f + 62.0f * e);
    Set(p, HumanBone::LeftLowerArm, -20.0f * e);
    Set(p, HumanBone::RightLowerArm, -20.0f * e);
    Set(p, HumanBone::LeftUpperLeg, -35.0f * bend, 0.0f, -8.0f * e);
    Set(p, HumanBone::RightUpperLeg, -25.0f * bend, 0.0f, 8.0f * e);
    Set(p, HumanBone::LeftLowerLeg, 50.0f * bend);
    Set(p, HumanBone::RightLowerLeg, 40.0f * bend);
    SetHips(p, {0.0f, -0.78f * e, -0.35f * e});
}

// Both hands on a gun held forward at shoulder height; `kick` lifts it in recoil (0..1).
void HoldGun(Pose& p, float kick)
{
    // Hips and legs are left unwritten here and in Reload, so the legs can go on with the pose
    // beneath.
    Set(p, HumanBone::Spine, -3.0f * kick, 12.0f);
    Set(p, HumanBone::Head, 0.0f, -10.0f);
    Set(p, HumanBone::RightUpperArm, -84.0f + 14.0f * kick, -12.0f);
    Set(p, HumanBone::RightLowerArm, -6.0f - 12.0f * kick);
    Set(p, HumanBone::LeftUpperArm, -72.0f + 8.0f * kick, 28.0f);
    Set(p, HumanBone::LeftLowerArm, -32.0f, 20.0f);
}

// The right hand lowers the gun, the left goes to the belt for a magazine and back.
void Reload(Pose& p, float t)
{
    // Rises from 0 to 1 until t = 0.35, stays there until 0.55 and is back at 0 by 0.9. The left
    // upper arm's pitch thus goes from -62 to -7 degrees and back.
    const float down = SmoothStep(t / 0.35f) * (1.0f - SmoothStep((t - 0.55f) / 0.35f));
    Set(p, HumanBone::Spine, 8.0f, 8.0f);
    Set(p, HumanBone::Head, 16.0f, -6.0f);
    Set(p, HumanBone::RightUpperArm, -52.0f, -14.0f);
    Set(p, HumanBone::RightLowerArm, -42.0f, -18.0f);
    Set(p, HumanBone::LeftUpperArm, -62.0f + 55.0f * down, 24.0f * (1.0f - down), -6.0f * down);
    Set(p, HumanBone::LeftLowerArm, -38.0f + 20.0f * down);
}

void FixedPose(Pose& p, const ClipDef& c)
{
    // Bones outside the mask stay unmarked, so angles left at zero in the definition do not force
    // them to rest.
    for (int b = 0; b < HUMAN_BONE_COUNT; ++b)
        if (c.boneMask & (1u << b)) {
            p.rotation[b] = Quaternion::Euler(c.boneEuler[b]);
            p.written |= 1u << b;
        }
    if (c.hasHipsOffset)
        SetHips(p, c.hipsOffset);
}
}  // namespace

namespace ProceduralClips
{
void Evaluate(const AnimatorStateDef& state, float time, const float* params, int count, Pose& out)
{
    // The caller may pass in a used pose; bones this clip does not write must not keep old marks.
    out.Clear();
    const ClipDef& c = state.clip;
    const float phase = Phase(state, time);
    // An index of -1 or past the end reads as 0, so a locomotion clip with neither input set falls
    // back to the idle pose.
    auto param = [&](int i) { return i >= 0 && i < count ? params[i] : 0.0f; };
    switch (c.kind) {
    // Both leave the pose empty, with no bone marked; keyframes move a child object, not bones.
    case ClipKind::None:
    case ClipKind::Keys: break;
    case ClipKind::Idle: Idle(out, phase, c.amplitude); break;
    case ClipKind::Locomotion: Locomotion(out, phase, param(c.xParam), param(c.yParam), c.amplitude); break;
    case ClipKind::Fall: Fall(out, phase); break;
    case ClipKind::DeathFall: DeathFall(out, phase); break;
    case ClipKind::Fire: {
        // The kick starts at full strength and dies away over the first fifth of the clip: phase
        // 0.1 gives 0.5, squared to 0.25, and from 0.2 on it is zero.
        const float k = std::max(0.0f, 1.0f - phase / 0.2f);
        HoldGun(out, k * k * c.amplitude);
        break;
    }
    case ClipKind::Aim: HoldGun(out, 0.0f); break;
    case ClipKind::Reload: Reload(out, phase); break;
    case ClipKind::Pose: FixedPose(out, c); break;
    }
}
}  // namespace ProceduralClips
