/*
 * Runs the state machines of a controller and turns their states into bone rotations.
 * EnsureController loads the shared definition, and BuildRuntime makes this animator's own
 * parameters, layers and behaviours from it. Callers set parameters or queue a state; the layers
 * take these up in Evaluate, which steps them one by one in UpdateLayer, blends them in BuildPose
 * and then turns spine and head in LookAtPass. Events, behaviours and the IK message run game code
 * in the midst of this, so IsAlive is asked again between steps and SetController refuses while an
 * evaluation runs.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimMessages.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace
{
constexpr int NOTIFY_ENTER = 0;
constexpr int NOTIFY_UPDATE = 1;
constexpr int NOTIFY_EXIT = 2;
// Caps how often one looping event is sent in one evaluation, so a long frame over a very short
// loop cannot flood the object with messages.
constexpr int MAX_EVENT_LOOPS_PER_FRAME = 4;

// Share of the look-at turn taken by the chest at full body weight; the head does the rest.
constexpr float SPINE_SHARE = 0.6f;

// Searches depth first with the root included, so of two objects with the same name the one met
// first in child order wins.
GameObject* FindNamed(GameObject& root, const char* name)
{
    if (root.Name() == name)
        return &root;
    for (GameObject* child : root.Children())
        if (GameObject* found = FindNamed(*child, name))
            return found;
    return nullptr;
}

// Change of normalized time per second: a state 4 s long at speed 2 gives 0.5, half a loop each
// second. A negative speed runs it backwards.
float StateRate(const AnimatorStateDef& s)
{
    return s.speed / s.length;
}
}  // namespace

void Animator::OnAlive()
{
    EnsureController();
}

// Code may name the controller after the component came alive: it is loaded when seen.
void Animator::EnsureController()
{
    if (controller.empty() || controller == loadedName)
        return;
    // Noted before the load, so a name that fails is tried and warned about once, not every frame.
    // After a failure the definition in use before stays.
    loadedName = controller;
    auto loaded = AnimatorController::Load(controller);
    if (!loaded) {
        Log::Warning("Animator on '%s': controller '%s' could not be loaded; it animates nothing",
                     Owner().Name().c_str(), controller.c_str());
        return;
    }
    definition = std::move(loaded);
    BuildRuntime();
}

void Animator::OnEnabled()
{
    GetWorld().System<AnimationSystem>().Add(this);
}

void Animator::OnDisabled()
{
    if (AnimationSystem* s = GetWorld().FindSystem<AnimationSystem>())
        s->Remove(this);
}

void Animator::OnDestroyed()
{
    // OnDisabled may already have run; Remove ignores an animator that is not in the list, so a
    // second call changes nothing.
    OnDisabled();
}

void Animator::SetController(std::shared_ptr<const AnimatorController> value)
{
    // The evaluation holds references into the definition and the layers, which BuildRuntime would
    // clear under it.
    if (evaluating) {
        Log::Warning("Animator on '%s': the controller cannot change during its own evaluation",
                     Owner().Name().c_str());
        return;
    }
    definition = std::move(value);
    BuildRuntime();
}

// Starts over from the definition's defaults: parameter values, layer weights, running states and
// behaviours added by code are all dropped. Without a definition the lists stay empty.
void Animator::BuildRuntime()
{
    params.clear();
    layers.clear();
    behaviours.clear();
    floatScratch.clear();
    warnedCount = 0;
    if (!definition)
        return;
    // The order must stay that of the definition, because transition conditions find their
    // parameter by its index in this list.
    for (const AnimatorParameterDef& d : definition->parameters) {
        Param p;
        p.id = d.id;
        p.type = d.type;
        switch (d.type) {
        case AnimatorParameterType::Float: p.value = d.defaultFloat; break;
        // All parameter types share one float, so an int is held exactly only up to 16777216
        // either way.
        case AnimatorParameterType::Int: p.value = static_cast<float>(d.defaultInt); break;
        case AnimatorParameterType::Bool: p.value = d.defaultBool ? 1.0f : 0.0f; break;
        case AnimatorParameterType::Trigger: p.value = 0.0f; break;
        }
        params.push_back(p);
    }
    floatScratch.resize(params.size());
    layers.resize(definition->layers.size());
    for (size_t i = 0; i < layers.size(); ++i) {
        const AnimatorLayerDef& def = definition->layers[i];
        LayerState& l = layers[i];
        l.weight = i == 0 ? 1.0f : def.defaultWeight;
        // The default state is entered at the first evaluation, which tells its behaviours.
        l.request = {true, def.defaultState, 0.0f, true, 0.0f};
        for (size_t s = 0; s < def.states.size(); ++s)
            for (const BehaviourSpec& spec : def.states[s].behaviours) {
                const std::string where = definition->name + ": state '" + def.states[s].name + "'";
                // A behaviour that cannot be made is left out, and its state plays without it.
                if (auto b = StateBehaviours::Create(spec.type, spec.fields, where))
                    behaviours.push_back({static_cast<int>(i), static_cast<int>(s), std::move(b)});
            }
    }
}

// Looks the state up in the present definition, so the controller must be loaded first. The
// animator owns the behaviour until BuildRuntime clears the list. One added to a state already
// entered gets its updates, but no OnStateEnter until the state is entered again.
void Animator::AddStateBehaviour(int layer, std::string_view state, std::unique_ptr<StateMachineBehaviour> behaviour)
{
    const int s = definition ? definition->FindState(layer, StringToHash(state)) : -1;
    if (s < 0 || !behaviour) {
        Log::Warning("Animator on '%s': no state '%.*s' on layer %d for a behaviour", Owner().Name().c_str(),
                     int(state.size()), state.data(), layer);
        return;
    }
    behaviours.push_back({layer, s, std::move(behaviour)});
}

// Takes the bones' present local pose as the rest pose, on which BuildPose puts its turns. It
// therefore has to run while the figure stands at rest: after a pose was written, that pose would
// become part of the rest.
void Animator::Rebind()
{
    boundMask = 0;
    for (int b = 0; b < HUMAN_BONE_COUNT; ++b) {
        GameObject* bone = FindNamed(Owner(), HumanBoneName(static_cast<HumanBone>(b)));
        // The search begins at the owner, so an owner that bears a bone's name would be found as
        // that bone, and the pose would then turn the whole object.
        if (bone == &Owner())
            bone = nullptr;
        boneHandles[b] = bone;
        restRotation[b] = bone ? bone->LocalRotation() : Quaternion::Identity();
        if (bone)
            boundMask |= 1u << b;
    }
    // Bone 0 is the hips, the one bone whose position is animated as well, so its rest position is
    // kept too.
    const GameObject* hips = boneHandles[0].Get();
    restHips = hips ? hips->LocalPosition() : Vector3{};
    bound = true;
}

void Animator::EnsureBound()
{
    // A figure may build its bones after someone first asked for one: look once more
    // when the first evaluation comes and nothing was found before.
    if (!bound || (boundMask == 0 && !evaluatedOnce))
        Rebind();
}

// Binds on first use, so bones can be asked for before the first evaluation. Gives null for a
// value out of range or a bone that was not found.
GameObject* Animator::GetBoneTransform(HumanBone bone)
{
    const int b = static_cast<int>(bone);
    if (b < 0 || b >= HUMAN_BONE_COUNT)
        return nullptr;
    EnsureBound();
    return boneHandles[b].Get();
}

// Remembers ids, not texts: a second complaint about the same id stays silent even if it is a
// different one. The list has room for eight ids, later ones warn each time, and BuildRuntime
// empties it.
void Animator::WarnOnce(int id, const char* text) const
{
    for (int i = 0; i < warnedCount; ++i)
        if (warned[i] == id)
            return;
    if (warnedCount < 8)
        warned[warnedCount++] = id;
    Log::Warning("Animator on '%s': %s (id %d)", Owner().Name().c_str(), text, id);
}

const Animator::Param* Animator::FindParam(int id) const
{
    for (const Param& p : params)
        if (p.id == id)
            return &p;
    return nullptr;
}

// The lookup of the setters. Unlike the const one, which the getters use and which stays silent,
// it also wants the type to match, and it warns and gives null otherwise, so that the setter does
// nothing.
Animator::Param* Animator::FindParam(int id, AnimatorParameterType type, const char* op)
{
    for (Param& p : params)
        if (p.id == id) {
            if (p.type != type) {
                WarnOnce(id, op);
                return nullptr;
            }
            return &p;
        }
    WarnOnce(id, definition ? "no parameter with that name" : "no controller to take a parameter");
    return nullptr;
}

void Animator::SetFloat(int id, float value)
{
    if (Param* p = FindParam(id, AnimatorParameterType::Float, "parameter is not a float")) {
        p->value = value;
        // A jump ends the damped motion; with the old velocity kept, the next damped call would
        // carry on in the former direction.
        p->velocity = 0.0f;
    }
}

void Animator::SetFloat(int id, float value, float dampTime, float deltaTime)
{
    Param* p = FindParam(id, AnimatorParameterType::Float, "parameter is not a float");
    if (!p)
        return;
    // Negated so that a damp time that is no number also sets the value at once, as zero and below
    // do.
    if (!(dampTime > 0.0f)) {
        p->value = value;
        p->velocity = 0.0f;
        return;
    }
    // The velocity is kept in the parameter from call to call, so the value nears its target over
    // many calls; the caller repeats this each frame.
    p->value = Mathf::SmoothDamp(p->value, value, p->velocity, dampTime, std::max(0.0f, deltaTime));
}

float Animator::GetFloat(int id) const
{
    const Param* p = FindParam(id);
    return p ? p->value : 0.0f;
}

void Animator::SetBool(int id, bool value)
{
    if (Param* p = FindParam(id, AnimatorParameterType::Bool, "parameter is not a bool"))
        p->value = value ? 1.0f : 0.0f;
}

bool Animator::GetBool(int id) const
{
    const Param* p = FindParam(id);
    return p && p->value != 0.0f;
}

void Animator::SetInteger(int id, int value)
{
    if (Param* p = FindParam(id, AnimatorParameterType::Int, "parameter is not an int"))
        p->value = static_cast<float>(value);
}

int Animator::GetInteger(int id) const
{
    const Param* p = FindParam(id);
    return p ? static_cast<int>(p->value) : 0;
}

void Animator::SetTrigger(int id)
{
    // Stays set until a transition that tests it is taken or ResetTrigger clears it. Setting it
    // twice before that counts as once.
    if (Param* p = FindParam(id, AnimatorParameterType::Trigger, "parameter is not a trigger"))
        p->value = 1.0f;
}

void Animator::ResetTrigger(int id)
{
    if (Param* p = FindParam(id, AnimatorParameterType::Trigger, "parameter is not a trigger"))
        p->value = 0.0f;
}

bool Animator::HasParameter(int id) const
{
    return FindParam(id) != nullptr;
}

int Animator::ResolveLayer(int stateHash, int layer, const char* op) const
{
    if (!Ready()) {
        WarnOnce(stateHash, "no controller to play a state");
        return -1;
    }
    // A negative layer asks for the first layer that has the state; any other layer must hold the
    // state itself.
    if (layer < 0) {
        for (int i = 0; i < LayerCount(); ++i)
            if (definition->FindState(i, stateHash) >= 0)
                return i;
    } else if (layer < LayerCount() && definition->FindState(layer, stateHash) >= 0) {
        return layer;
    }
    WarnOnce(stateHash, op);
    return -1;
}

// Only notes the wish; UpdateLayer starts the state at the next evaluation. Each layer has a
// single slot, so a later call in the same frame replaces the earlier one, and a call before the
// first evaluation replaces the entry into the default state.
void Animator::Queue(int stateHash, int layer, float duration, bool fixed, float offset, const char* op)
{
    const int l = ResolveLayer(stateHash, layer, op);
    if (l < 0)
        return;
    layers[l].request = {true, definition->FindState(l, stateHash), std::max(0.0f, duration), fixed, offset};
}

void Animator::Play(std::string_view state, int layer, float normalizedTime)
{
    Play(StringToHash(state), layer, normalizedTime);
}

void Animator::Play(int stateHash, int layer, float normalizedTime)
{
    // A fixed duration of zero makes a hard cut, with normalizedTime as the place in the state to
    // start from.
    Queue(stateHash, layer, 0.0f, true, normalizedTime, "Play: no state of that name");
}

void Animator::CrossFade(std::string_view state, float duration, int layer, float offset)
{
    CrossFade(StringToHash(state), duration, layer, offset);
}

void Animator::CrossFade(int stateHash, float duration, int layer, float offset)
{
    // Not fixed: the duration is a share of the playing state's length, which UpdateLayer turns
    // into seconds when it takes the request.
    Queue(stateHash, layer, duration, false, offset, "CrossFade: no state of that name");
}

void Animator::CrossFadeInFixedTime(std::string_view state, float seconds, int layer, float offset)
{
    Queue(StringToHash(state), layer, seconds, true, offset, "CrossFade: no state of that name");
}

AnimatorStateInfo Animator::Info(int layer, int state, float time) const
{
    AnimatorStateInfo info;
    if (!Ready() || layer < 0 || layer >= LayerCount() || state < 0)
        return info;
    const AnimatorStateDef& s = definition->layers[layer].states[state];
    info.shortNameHash = info.nameHash = s.hash;
    info.normalizedTime = time;
    info.speed = s.speed;
    // The length as played: 2 s at speed 2 gives 1 s. A state at speed zero reports its plain
    // length, which avoids dividing by zero.
    info.length = s.speed != 0.0f ? s.length / std::fabs(s.speed) : s.length;
    info.loop = s.loop;
    info.valid = true;
    return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const
{
    if (layer < 0 || layer >= LayerCount())
        return {};
    const LayerState& l = layers[layer];
    // In a fade, l.current already holds the state being entered, yet callers are given the one
    // being left as the current state until the fade ends.
    return l.fading ? Info(layer, l.previous, l.previousTime) : Info(layer, l.current, l.time);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const
{
    if (layer < 0 || layer >= LayerCount() || !layers[layer].fading)
        return {};
    return Info(layer, layers[layer].current, layers[layer].time);
}

bool Animator::IsInTransition(int layer) const
{
    return layer >= 0 && layer < LayerCount() && layers[layer].fading;
}

AnimatorTransitionInfo Animator::GetAnimatorTransitionInfo(int layer) const
{
    AnimatorTransitionInfo t;
    if (!IsInTransition(layer))
        return t;
    const LayerState& l = layers[layer];
    t.active = true;
    t.duration = l.fadeDuration;
    // The division holds because Start sets fading only along with a duration above zero.
    t.normalizedTime = Mathf::Clamp01(l.fadeElapsed / l.fadeDuration);
    return t;
}

int Animator::GetCurrentAnimatorClipInfoCount(int layer) const
{
    const AnimatorStateInfo info = GetCurrentAnimatorStateInfo(layer);
    if (!info.valid)
        return 0;
    const LayerState& l = layers[layer];
    // A valid info means that the layer and this state index exist, so the definition can be
    // indexed without further tests.
    const int state = l.fading ? l.previous : l.current;
    return definition->layers[layer].states[state].clip.kind == ClipKind::None ? 0 : 1;
}

int Animator::GetLayerIndex(std::string_view name) const
{
    if (!definition)
        return -1;
    for (int i = 0; i < LayerCount(); ++i)
        if (definition->layers[i].name == name)
            return i;
    return -1;
}

void Animator::SetLayerWeight(int layer, float weight)
{
    if (layer < 0 || layer >= LayerCount()) {
        WarnOnce(layer, "SetLayerWeight: no such layer");
        return;
    }
    layers[layer].weight = Mathf::Clamp01(weight);
}

float Animator::GetLayerWeight(int layer) const
{
    return layer >= 0 && layer < LayerCount() ? layers[layer].weight : 0.0f;
}

void Animator::SetLookAtPosition(Vector3 position)
{
    lookAtPosition = position;
}

void Animator::SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight, float clampWeight)
{
    // LookAtPass zeroes this weight before it sends the IK message, so it counts only when set in
    // answer to that message, frame by frame. The position and the other weights stay as last set.
    lookAtWeight = Mathf::Clamp01(weight);
    lookAtBody = Mathf::Clamp01(bodyWeight);
    lookAtHead = Mathf::Clamp01(headWeight);
    lookAtClamp = Mathf::Clamp01(clampWeight);
}

void Animator::Evaluate(float dt)
{
    EnsureController();
    if (!Ready() || !IsAlive())
        return;
    EnsureBound();
    evaluatedOnce = true;
    // A negative dt counts as zero. The speed scales state times and fades alike, so a speed of
    // zero freezes both.
    const float scaled = std::max(0.0f, dt) * speed;
    evaluating = true;
    for (int i = 0; i < LayerCount(); ++i) {
        UpdateLayer(i, scaled);
        // An event or behaviour may have destroyed the object.
        if (!IsAlive()) {
            evaluating = false;
            return;
        }
    }
    // The layers are all stepped before the pose is made, so it is built from the parameters as
    // the last event or behaviour left them.
    BuildPose();
    LookAtPass();
    evaluating = false;
}

// All conditions must hold. An empty list holds too, which leaves the decision to the exit time
// alone, if there is one.
bool Animator::ConditionsHold(const StateTransition& t) const
{
    for (const TransitionCondition& c : t.conditions) {
        // An index below zero stands for no parameter; it blocks the transition, where reading on
        // would index outside the list.
        if (c.parameter < 0)
            return false;
        const float v = params[c.parameter].value;
        bool ok = false;
        switch (c.mode) {
        case ConditionMode::If: ok = v != 0.0f; break;
        case ConditionMode::IfNot: ok = v == 0.0f; break;
        case ConditionMode::Greater: ok = v > c.threshold; break;
        case ConditionMode::Less: ok = v < c.threshold; break;
        case ConditionMode::Equals: ok = v == c.threshold; break;
        case ConditionMode::NotEqual: ok = v != c.threshold; break;
        }
        if (!ok)
            return false;
    }
    return true;
}

void Animator::ConsumeTriggers(const StateTransition& t)
{
    for (const TransitionCondition& c : t.conditions)
        if (c.parameter >= 0 && params[c.parameter].type == AnimatorParameterType::Trigger)
            params[c.parameter].value = 0.0f;
}

void Animator::Notify(int layer, int state, float time, int which)
{
    const AnimatorStateInfo info = Info(layer, state, time);
    // Behaviours may add behaviours of their own: walk the list as it stood.
    const size_t count = behaviours.size();
    for (size_t i = 0; i < count && i < behaviours.size(); ++i) {
        // Behaviours are reached through pointers, so the one being called stays in place even if
        // it adds another and the vector moves its slots. The reference itself is not used after
        // the call.
        BehaviourSlot& b = behaviours[i];
        if (b.layer != layer || b.state != state)
            continue;
        if (which == NOTIFY_ENTER)
            b.behaviour->OnStateEnter(*this, info, layer);
        else if (which == NOTIFY_UPDATE)
            b.behaviour->OnStateUpdate(*this, info, layer);
        else
            b.behaviour->OnStateExit(*this, info, layer);
    }
}

// Enters a state and tells the behaviours, exits before the enter. A cut from A to B sends A's
// exit, then B's enter; a fade of 0.3 s sends B's enter now and A's exit from FinishFade once the
// 0.3 s have passed.
void Animator::Start(int index, int state, float seconds, float offset)
{
    LayerState& l = layers[index];
    if (l.fading) {
        // A fade interrupted by another: the oldest state is dropped at once.
        const int dropped = l.previous;
        const float droppedTime = l.previousTime;
        // Cleared before the call, so a behaviour that asks the animator no longer sees the
        // dropped state.
        l.fading = false;
        l.previous = -1;
        Notify(index, dropped, droppedTime, NOTIFY_EXIT);
    }
    const int left = l.current;
    const float leftTime = l.time;
    // On the first entry there is no state to leave, so nothing fades and no exit is sent,
    // whatever duration was asked for.
    if (left >= 0 && seconds > 0.0f) {
        l.previous = left;
        l.previousTime = leftTime;
        l.fading = true;
        l.fadeElapsed = 0.0f;
        l.fadeDuration = seconds;
    }
    l.current = state;
    l.time = offset;
    l.justEntered = true;
    if (left >= 0 && !l.fading)
        Notify(index, left, leftTime, NOTIFY_EXIT);
    Notify(index, state, offset, NOTIFY_ENTER);
}

// Copies the state and time out and ends the fade first, so that in OnStateExit the animator
// already reports the new state as the current one.
void Animator::FinishFade(int index)
{
    LayerState& l = layers[index];
    const int left = l.previous;
    const float leftTime = l.previousTime;
    l.fading = false;
    l.previous = -1;
    Notify(index, left, leftTime, NOTIFY_EXIT);
}

void Animator::UpdateLayer(int index, float dt)
{
    const AnimatorLayerDef& def = definition->layers[index];
    LayerState& l = layers[index];

    if (l.request.pending) {
        // Copied and cleared before Start, whose notices may queue another request; that one then
        // waits for the next evaluation instead of being wiped.
        const Request r = l.request;
        l.request.pending = false;
        float seconds = r.duration;
        if (!r.fixed && l.current >= 0) {
            const AnimatorStateDef& from = def.states[l.current];
            // A share of the time the state takes as played: 3 s at speed 1.5 lasts 2 s, so a
            // duration of 0.25 becomes 0.5 s.
            seconds = r.duration * (from.speed != 0.0f ? from.length / std::fabs(from.speed) : from.length);
        }
        Start(index, r.state, seconds, r.offset);
    } else if (!l.fading && l.current >= 0) {
        // Transitions are tested only while no fade runs; a fade can be cut short by a request
        // alone. The duration is worked out as for a request.
        auto seconds = [&](const StateTransition& t) {
            if (t.fixedDuration)
                return t.duration;
            const AnimatorStateDef& from = def.states[l.current];
            return t.duration * (from.speed != 0.0f ? from.length / std::fabs(from.speed) : from.length);
        };
        // Transitions from any state come before the state's own, and in both lists the first that
        // fits wins, so their order is their rank. One that leads to the playing state needs
        // canTransitionToSelf, or it would restart that state for as long as its conditions hold.
        const StateTransition* chosen = nullptr;
        for (const StateTransition& t : def.anyState)
            if ((t.destination != l.current || t.canTransitionToSelf) && ConditionsHold(t)) {
                chosen = &t;
                break;
            }
        if (!chosen) {
            const AnimatorStateDef& cur = def.states[l.current];
            for (const StateTransition& t : cur.transitions) {
                if (t.hasExitTime) {
                    // In a loop, an exit time below 1 is tested against each round: with 0.8, a
                    // time of 3.4 gives 0.4 and waits, while 3.85 gives 0.85 and passes. An exit
                    // time of 1 or more counts whole rounds, so the time is used as it is.
                    const float progress = cur.loop && t.exitTime < 1.0f ? l.time - std::floor(l.time) : l.time;
                    if (progress < t.exitTime)
                        continue;
                }
                if (ConditionsHold(t)) {
                    chosen = &t;
                    break;
                }
            }
        }
        if (chosen) {
            // Before Start, so that a trigger set again by an exit or enter behaviour is kept for
            // the next transition.
            ConsumeTriggers(*chosen);
            // The duration is worked out as an argument, while l.current is still the state being
            // left; Start changes it.
            Start(index, chosen->destination, seconds(*chosen), chosen->offset);
        }
    }
    if (l.current < 0)
        return;

    const AnimatorStateDef& cur = def.states[l.current];
    const float from = l.time;
    l.time += dt * StateRate(cur);
    if (l.fading) {
        // The state being left plays on at its own rate, so the fade blends two moving poses.
        l.previousTime += dt * StateRate(def.states[l.previous]);
        l.fadeElapsed += dt;
    }
    // The event window leaves out its start, so that an event on the border of two frames is sent
    // once. On the entry frame the start is moved back by 1e-6, or an event right at the entry
    // offset, such as 0, would be missed.
    const bool inclusive = l.justEntered;
    l.justEntered = false;
    const int state = l.current;
    if (!cur.events.empty())
        FireEvents(index, state, inclusive ? from - 1e-6f : from, l.time);
    if (!IsAlive())
        return;
    // Comes before the update notice, so the old state's exit is sent ahead of the new state's
    // update in the frame that ends the fade.
    if (l.fading && l.fadeElapsed >= l.fadeDuration)
        FinishFade(index);
    if (layers[index].current == state)
        Notify(index, state, layers[index].time, NOTIFY_UPDATE);
}

void Animator::FireEvents(int layer, int state, float from, float to)
{
    // A state that stands still or runs backwards sends no events.
    if (!(to > from))
        return;
    const AnimatorStateDef& s = definition->layers[layer].states[state];
    for (const AnimationEventDef& e : s.events) {
        if (!s.loop) {
            if (e.time > from && e.time <= to)
                Owner().SendMessage(e.message);
        } else {
            // One call per loop whose event time lies in (from, to].
            int k = static_cast<int>(std::floor(from - e.time)) + 1;
            // With from 0.9, to 2.3 and an event at 0.25, k starts at floor(0.65) + 1 = 1, so
            // messages go out for 1.25 and 2.25, and 3.25 ends the loop.
            for (int n = 0; n < MAX_EVENT_LOOPS_PER_FRAME && k + e.time <= to; ++n, ++k)
                Owner().SendMessage(e.message);
        }
        if (!IsAlive())
            return;
    }
}

void Animator::ApplyKeys(const AnimatorStateDef& state, float time)
{
    const ClipDef& c = state.clip;
    GameObject* target = c.path.empty() ? &Owner() : Owner().FindChild(c.path);
    if (!target) {
        Log::WarningOnce(this, "Animator on '%s': state '%s' keys the child '%s', which it lacks",
                         Owner().Name().c_str(), state.name.c_str(), c.path.c_str());
        return;
    }
    // Keys are timed in seconds. For a loop the whole rounds are taken off: time 2.25 at a length
    // of 4 s is 9 - 8 = 1 s.
    float seconds = time * state.length;
    if (state.loop)
        seconds -= std::floor(time) * state.length;
    // The last value stands unless an earlier key applies, so a time past the end holds it, and a
    // time before the first key holds the first. The clip must have at least one key.
    Vector3 v = c.keys.back().value;
    if (seconds <= c.keys.front().time) {
        v = c.keys.front().value;
    } else {
        for (size_t i = 1; i < c.keys.size(); ++i)
            if (seconds <= c.keys[i].time) {
                const ClipKey& a = c.keys[i - 1];
                const ClipKey& b = c.keys[i];
                const float span = b.time - a.time;
                // With keys at 1 s and 3 s, 1.5 s gives a quarter of the way. Two keys at the same
                // time would divide by zero, so the later one is taken.
                v = Vector3::Lerp(a.value, b.value, span > 0.0f ? (seconds - a.time) / span : 1.0f);
                break;
            }
    }
    switch (c.property) {
    case KeyProperty::Position: target->SetLocalPosition(v); break;
    // The angles are blended as plain numbers and only then made a rotation, so keys of 0 and 350
    // degrees turn the long way round.
    case KeyProperty::Rotation: target->SetLocalRotation(Quaternion::Euler(v)); break;
    case KeyProperty::Scale: target->SetLocalScale(v); break;
    }
}

// Stacks the layers from the base up into one pose, then writes it to the bones. Each layer is
// faded between its own two states first and then laid over the result so far by its weight.
void Animator::BuildPose()
{
    for (size_t i = 0; i < params.size(); ++i)
        floatScratch[i] = params[i].value;
    const int count = static_cast<int>(floatScratch.size());
    pose.Clear();
    for (int i = 0; i < LayerCount(); ++i) {
        const LayerState& l = layers[i];
        if (l.current < 0)
            continue;
        const AnimatorLayerDef& def = definition->layers[i];
        // The base layer counts in full whatever SetLayerWeight stored for it; there is nothing
        // beneath it to show through.
        const float w = i == 0 ? 1.0f : l.weight;
        if (w <= 0.0f)
            continue;
        const AnimatorStateDef& cur = def.states[l.current];
        // Key clips go straight to their object, outside the blending: neither weight nor fade
        // softens them, and they work on an object without bones.
        if (cur.clip.kind == ClipKind::Keys)
            ApplyKeys(cur, l.time);
        if (boundMask == 0)
            continue;
        ProceduralClips::Evaluate(cur, l.time, floatScratch.data(), count, layerPose);
        float f = 1.0f;
        if (l.fading) {
            ProceduralClips::Evaluate(def.states[l.previous], l.previousTime, floatScratch.data(), count, fromPose);
            f = Mathf::Clamp01(l.fadeElapsed / l.fadeDuration);
        }
        const unsigned mask = def.boneMask & boundMask;
        for (int b = 0; b < HUMAN_BONE_COUNT; ++b) {
            if (!(mask & (1u << b)))
                continue;
            // What the lower layers made of this bone. It stands in wherever a clip does not write
            // the bone, so an arm clip leaves the legs as they were.
            const Quaternion under = pose.rotation[b];
            Quaternion target = (layerPose.written & (1u << b)) ? layerPose.rotation[b] : under;
            if (l.fading) {
                // With f at 0.25 the bone is a quarter of the way from the old state to the new; a
                // layer weight of 0.5 then moves it half the way from the lower layers to that.
                const Quaternion source = (fromPose.written & (1u << b)) ? fromPose.rotation[b] : under;
                target = Quaternion::Slerp(source, target, f);
            }
            // A full-weight layer replaces what is under it; most layers are, and a slerp per bone adds up.
            pose.rotation[b] = w >= 1.0f ? target : Quaternion::Slerp(under, target, w);
        }
        // The offset follows the same two steps, and only for a layer whose mask includes the
        // hips, so an upper-body layer cannot shift the figure.
        if (mask & BoneBit(HumanBone::Hips)) {
            const Vector3 under = pose.hipsOffset;
            Vector3 target = layerPose.hipsWritten ? layerPose.hipsOffset : under;
            if (l.fading)
                target = Vector3::Lerp(fromPose.hipsWritten ? fromPose.hipsOffset : under, target, f);
            pose.hipsOffset = w >= 1.0f ? target : Vector3::Lerp(under, target, w);
        }
    }
    // Written from the stored rest rotation each frame, not from the bone's present one, so turns
    // do not add up over time.
    for (int b = 0; b < HUMAN_BONE_COUNT; ++b)
        if (GameObject* bone = boneHandles[b].Get())
            bone->SetLocalRotation(restRotation[b] * pose.rotation[b]);
    if (GameObject* hips = boneHandles[0].Get())
        hips->SetLocalPosition(restHips + pose.hipsOffset);
}

// Runs after BuildPose because it turns the bones from the pose just written; done earlier, its
// turns would be overwritten.
void Animator::LookAtPass()
{
    lookAtWeight = 0.0f;
    for (int i = 0; i < LayerCount(); ++i) {
        if (!definition->layers[i].ikPass)
            continue;
        // Sent for each layer with the IK pass on; if several answers set the look-at, the last
        // one counts for the whole figure.
        Owner().SendOptionalMessage(MSG_ON_ANIMATOR_IK, i);
        if (!IsAlive())
            return;
    }
    if (lookAtWeight <= 0.0f)
        return;
    // The widest turn allowed, in degrees: a clamp of 0 allows 180, 0.5 allows 90, and 1 allows
    // none.
    const float maxAngle = 180.0f * (1.0f - lookAtClamp);
    auto turn = [&](GameObject* bone, float amount) {
        if (!bone || amount <= 0.0f)
            return;
        const Vector3 to = lookAtPosition - bone->Position();
        // A target at the bone itself gives no direction to turn to.
        if (to.SqrMagnitude() < 1e-8f)
            return;
        const Quaternion full = Quaternion::FromToRotation(bone->Forward(), to);
        // The limit comes before the share: a target 120 degrees off with a limit of 90 and an
        // amount of 0.5 turns the bone by 45 degrees.
        const Quaternion limited = Quaternion::RotateTowards(Quaternion::Identity(), full, maxAngle);
        bone->SetRotation(Quaternion::Slerp(Quaternion::Identity(), limited, amount) * bone->Rotation());
    };
    // The spine goes first, since turning it carries along a head that hangs below it; the head
    // then measures its turn from where that left it. Full weight with a body weight of 0.5 gives
    // the spine 0.3 of the turn.
    turn(boneHandles[static_cast<int>(HumanBone::Spine)].Get(), lookAtWeight * lookAtBody * SPINE_SHARE);
    turn(boneHandles[static_cast<int>(HumanBone::Head)].Get(), lookAtWeight * lookAtHead);
}
