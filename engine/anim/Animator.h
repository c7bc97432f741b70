#pragma once
// The animation controller of a character (or of any animated object): named
// parameters, states on layers with cross-fades and layer weights, procedural poses
// of the humanoid bones found below it by name, a look-at pass after the pose that
// sends "OnAnimatorIK" (layer index) to the object's components, state behaviours
// and animation events. Evaluated once a frame after the game's Update, before AfterUpdate.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/anim/HumanBone.h"
#include "engine/anim/ProceduralClips.h"
#include "engine/anim/StateMachineBehaviour.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

class GameObject;

// Progress of a cross-fade on one layer.
struct AnimatorTransitionInfo
{
    bool active = false;
    float normalizedTime = 0.0f;  // 0 at the start of the fade, 1 at its end
    float duration = 0.0f;        // seconds
};

class Animator : public Component
{
public:
    static constexpr int StringToHash(std::string_view name) { return AnimatorNameHash(name); }

    std::string controller;  // assets/animation/NAME.json
    float speed = 1.0f;      // playback factor of every state

    // Controller given by code instead of by name; rebinds the parameters and states.
    // Not from inside a behaviour or an event of this animator (logged and ignored).
    void SetController(std::shared_ptr<const AnimatorController> definition);
    const AnimatorController* Controller() const { return definition.get(); }

    // Parameters. A name or id the controller does not have is logged once and ignored.
    void SetFloat(int id, float value);
    void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value); }
    // Moves towards `value` as a critically damped spring with `dampTime` seconds of smoothing.
    void SetFloat(int id, float value, float dampTime, float deltaTime);
    void SetFloat(std::string_view name, float value, float dampTime, float deltaTime)
    {
        SetFloat(StringToHash(name), value, dampTime, deltaTime);
    }
    float GetFloat(int id) const;
    float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }
    void SetBool(int id, bool value);
    void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value); }
    bool GetBool(int id) const;
    bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
    void SetInteger(int id, int value);
    void SetInteger(std::string_view name, int value) { SetInteger(StringToHash(name), value); }
    int GetInteger(int id) const;
    int GetInteger(std::string_view name) const { return GetInteger(StringToHash(name)); }
    // Stays set until a transition that tests it fires (or ResetTrigger).
    void SetTrigger(int id);
    void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
    void ResetTrigger(int id);
    void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
    bool HasParameter(int id) const;

    // States. Layer -1 means the first layer that has a state of that name. The change
    // happens at the next evaluation, which also fires the state behaviours.
    void Play(std::string_view state, int layer = -1, float normalizedTime = 0.0f);
    void Play(int stateHash, int layer = -1, float normalizedTime = 0.0f);
    // Fades over `normalizedTransitionDuration` of the current state's length.
    void CrossFade(std::string_view state, float normalizedTransitionDuration, int layer = -1,
                   float normalizedTimeOffset = 0.0f);
    void CrossFade(int stateHash, float normalizedTransitionDuration, int layer = -1,
                   float normalizedTimeOffset = 0.0f);
    void CrossFadeInFixedTime(std::string_view state, float seconds, int layer = -1, float normalizedTimeOffset = 0.0f);
    // During a fade the current state is the one being left and the next one the one entered.
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    AnimatorTransitionInfo GetAnimatorTransitionInfo(int layer) const;
    // Clips the current state plays: 1, or 0 for a state that moves nothing.
    int GetCurrentAnimatorClipInfoCount(int layer) const;

    int LayerCount() const { return static_cast<int>(layers.size()); }
    int GetLayerIndex(std::string_view name) const;
    void SetLayerWeight(int layer, float weight);
    float GetLayerWeight(int layer) const;

    // The bone's object below this one, or nullptr when the figure has none.
    GameObject* GetBoneTransform(HumanBone bone);
    // Finds the bones again (after the figure below was rebuilt) and takes their rest pose.
    void Rebind();

    // Look-at goal, for receivers of "OnAnimatorIK"; both are cleared before each pass.
    void SetLookAtPosition(Vector3 position);
    void SetLookAtWeight(float weight, float bodyWeight = 0.0f, float headWeight = 1.0f, float eyesWeight = 0.0f,
                         float clampWeight = 0.5f);

    // First behaviour of type T on any state.
    template <class T>
    T* GetBehaviour() const
    {
        for (const BehaviourSlot& b : behaviours)
            if (T* t = dynamic_cast<T*>(b.behaviour.get()))
                return t;
        return nullptr;
    }
    // Attaches a behaviour to a state from code (for example a StateCallbacks).
    void AddStateBehaviour(int layer, std::string_view state, std::unique_ptr<StateMachineBehaviour> behaviour);

    // One evaluation: transitions, time, pose, look-at pass, behaviours and events.
    void Evaluate(float dt);

protected:
    void OnAlive() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    struct Param
    {
        int id = 0;
        AnimatorParameterType type = AnimatorParameterType::Float;
        float value = 0.0f;     // floats; ints and bools as numbers too
        float velocity = 0.0f;  // of the damped SetFloat
    };
    struct Request
    {
        bool pending = false;
        int state = -1;
        float duration = 0.0f;
        bool fixed = false;
        float offset = 0.0f;
    };
    struct LayerState
    {
        float weight = 0.0f;
        int current = -1;   // the state entered last
        float time = 0.0f;  // its normalised time
        int previous = -1;  // the state being faded out
        float previousTime = 0.0f;
        float fadeElapsed = 0.0f;  // seconds
        float fadeDuration = 0.0f;
        bool fading = false;
        Request request;
        bool justEntered = false;  // events at the entry time still due
    };
    struct BehaviourSlot
    {
        int layer = 0;
        int state = 0;
        std::unique_ptr<StateMachineBehaviour> behaviour;
    };

    bool Ready() const { return definition && !layers.empty(); }
    void EnsureController();
    Param* FindParam(int id, AnimatorParameterType type, const char* op);
    const Param* FindParam(int id) const;
    int ResolveLayer(int stateHash, int layer, const char* op) const;
    void Queue(int stateHash, int layer, float duration, bool fixed, float offset, const char* op);
    void WarnOnce(int id, const char* text) const;
    void EnsureBound();
    void BuildRuntime();
    void UpdateLayer(int index, float dt);
    bool ConditionsHold(const StateTransition& t) const;
    void ConsumeTriggers(const StateTransition& t);
    void Start(int index, int state, float seconds, float offset);
    void FinishFade(int index);
    void Notify(int layer, int state, float time, int which);
    void FireEvents(int layer, int state, float from, float to);
    void BuildPose();
    void ApplyKeys(const AnimatorStateDef& state, float time);
    void LookAtPass();
    AnimatorStateInfo Info(int layer, int state, float time) const;

    std::shared_ptr<const AnimatorController> definition;
    std::string loadedName;  // the `controller` name last loaded (or tried)
    std::vector<Param> params;
    std::vector<float> floatScratch;  // parameter values handed to the clips
    std::vector<LayerState> layers;
    std::vector<BehaviourSlot> behaviours;

    bool bound = false;
    bool evaluatedOnce = false;
    Handle<GameObject> boneHandles[HUMAN_BONE_COUNT];
    Quaternion restRotation[HUMAN_BONE_COUNT];
    Vector3 restHips;
    unsigned boundMask = 0;
    Pose pose, layerPose, fromPose;

    Vector3 lookAtPosition;
    float lookAtWeight = 0.0f, lookAtBody = 0.0f, lookAtHead = 1.0f, lookAtClamp = 0.5f;
    bool evaluating = false;
    mutable int warned[8] = {};
    mutable int warnedCount = 0;
};
