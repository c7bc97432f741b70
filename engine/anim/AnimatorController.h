#pragma once
// A controller definition read from assets/animation/NAME.json: parameters, layers
// with their states (each with a procedural clip), transitions with conditions,
// animation events and state behaviours. Shared read-only by every Animator using it.
//
// {
//   "parameters": [{"name": "Vertical", "type": "float", "default": 0}, {"name": "reload", "type": "trigger"}],
//   "layers": [{
//     "name": "Base", "weight": 1, "mask": "full" | "upperBody" | ["Spine", "Head"], "ikPass": true,
//     "defaultState": "Locomotion",
//     "anyState": [transition...],
//     "states": [{
//       "name": "Locomotion", "length": 1.0, "speed": 1.0, "loop": true,
//       "clip": {"kind": "locomotion", "x": "Horizontal", "y": "Vertical"},
//       "events": [{"time": 0.5, "function": "FootStep"}],
//       "behaviours": [{"type": "ChangeStateBool", "name": "busy", "state": true}],
//       "transitions": [{"to": "Falling", "duration": 0.1, "fixedDuration": false, "exitTime": 0.9,
//                        "offset": 0, "conditions": [{"parameter": "OnGround", "mode": "ifNot"}]}]
//     }]
//   }]
// }
// Clip kinds: "none", "idle", "locomotion", "fall", "deathFall", "fire", "reload", "aim",
// "pose" ({"bones": {"RightUpperArm": [x, y, z] degrees}, "hips": [x, y, z] metres}) and
// "keys" (keyframes of one child object: {"path": "", "property": "scale" | "position" |
// "rotation", "keys": [[seconds, [x, y, z]], ...]}).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/HumanBone.h"
#include "engine/core/Ids.h"
#include "engine/core/Math.h"

// Stable 32-bit hash of a parameter or state name (FNV-1a); Animator::StringToHash.
constexpr int AnimatorNameHash(std::string_view s)
{
    uint32_t h = 2166136261u;
    for (char c : s) {
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

enum class AnimatorParameterType
{
    Float,
    Int,
    Bool,
    Trigger
};

struct AnimatorParameterDef
{
    std::string name;
    int id = 0;  // Animator::StringToHash(name)
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0.0f;
    int defaultInt = 0;
    bool defaultBool = false;
};

enum class ConditionMode
{
    If,
    IfNot,
    Greater,
    Less,
    Equals,
    NotEqual
};

struct TransitionCondition
{
    int parameter = -1;  // index into the controller's parameters
    ConditionMode mode = ConditionMode::If;
    float threshold = 0.0f;
};

struct StateTransition
{
    int destination = -1;   // state index in the layer
    float duration = 0.1f;  // of the source state's length, or seconds when fixedDuration
    bool fixedDuration = false;
    bool hasExitTime = false;
    float exitTime = 1.0f;             // normalised time of the source state
    float offset = 0.0f;               // normalised start time of the destination
    bool canTransitionToSelf = false;  // any-state transitions only
    std::vector<TransitionCondition> conditions;
};

enum class ClipKind
{
    None,
    Idle,
    Locomotion,
    Fall,
    DeathFall,
    Fire,
    Reload,
    Aim,
    Pose,
    Keys
};
enum class KeyProperty
{
    Position,
    Rotation,
    Scale
};

struct ClipKey
{
    float time = 0.0f;  // seconds
    Vector3 value;
};

struct ClipDef
{
    ClipKind kind = ClipKind::None;
    int xParam = -1;  // locomotion: sideways input parameter (index)
    int yParam = -1;  // locomotion: forward input parameter (index)
    float amplitude = 1.0f;
    // "pose"
    Vector3 boneEuler[HUMAN_BONE_COUNT];
    unsigned boneMask = 0;
    Vector3 hipsOffset;
    bool hasHipsOffset = false;
    // "keys"
    std::string path;
    KeyProperty property = KeyProperty::Scale;
    std::vector<ClipKey> keys;
};

struct AnimationEventDef
{
    float time = 0.0f;  // normalised, 0..1 of one loop
    std::string function;
    MessageId message;  // names `function`; filled once the controller is complete
};

struct BehaviourSpec
{
    std::string type;
    nlohmann::json fields;
};

struct AnimatorStateDef
{
    std::string name;
    int hash = 0;
    ClipDef clip;
    float length = 1.0f;  // seconds of one loop at speed 1
    float speed = 1.0f;
    bool loop = true;
    std::vector<StateTransition> transitions;
    std::vector<AnimationEventDef> events;
    std::vector<BehaviourSpec> behaviours;
};

struct AnimatorLayerDef
{
    std::string name;
    float defaultWeight = 1.0f;
    unsigned boneMask = ALL_BONES;
    bool ikPass = false;
    int defaultState = 0;
    std::vector<AnimatorStateDef> states;
    std::vector<StateTransition> anyState;
};

class AnimatorController
{
public:
    AnimatorController() = default;
    AnimatorController(const AnimatorController&) = delete;
    AnimatorController& operator=(const AnimatorController&) = delete;

    // Cached by name; a missing or broken file logs why and yields nullptr.
    static std::shared_ptr<const AnimatorController> Load(std::string_view name);
    // Builds one from data; problems are logged against `label` and the faulty parts skipped.
    static std::shared_ptr<AnimatorController> FromJson(const nlohmann::json& data, const std::string& label);
    static std::shared_ptr<AnimatorController> FromText(std::string_view text, const std::string& label);
    static void ClearCache();

    int FindParameter(int id) const;
    int FindState(int layer, int hash) const;

    std::string name;
    std::vector<AnimatorParameterDef> parameters;
    std::vector<AnimatorLayerDef> layers;
};
