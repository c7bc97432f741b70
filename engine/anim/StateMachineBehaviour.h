#pragma once
// Behaviour attached to a state of an animator controller: told when the state is
// entered, each frame while it is current, and when it is left. Data names its type
// and fields ({"type": "ChangeStateBool", "name": "busy", "state": true}); each
// Animator gets its own instances.
//
//   StateBehaviours::Register<ChangeStateBool>("ChangeStateBool").Field("name", &ChangeStateBool::name);

#include <functional>
#include <memory>
#include <string_view>

#include "engine/core/TypeRegistry.h"

class Animator;

struct AnimatorStateInfo
{
    int shortNameHash = 0;        // Animator::StringToHash of the state's name
    int nameHash = 0;             // the same: states have no paths here
    float normalizedTime = 0.0f;  // whole loops plus the fraction of the current one
    float length = 0.0f;          // seconds of one loop at the state's speed
    float speed = 1.0f;
    bool loop = false;
    bool valid = false;  // false: no such layer or no controller

    bool IsName(std::string_view name) const;
};

class StateMachineBehaviour
{
public:
    virtual ~StateMachineBehaviour() = default;
    virtual void OnStateEnter(Animator& animator, const AnimatorStateInfo& state, int layerIndex) {}
    virtual void OnStateUpdate(Animator& animator, const AnimatorStateInfo& state, int layerIndex) {}
    virtual void OnStateExit(Animator& animator, const AnimatorStateInfo& state, int layerIndex) {}
};

// Calls code hands in for a state, as a behaviour.
class StateCallbacks : public StateMachineBehaviour
{
public:
    std::function<void(Animator&, const AnimatorStateInfo&, int)> entered;
    std::function<void(Animator&, const AnimatorStateInfo&, int)> left;

    void OnStateEnter(Animator& a, const AnimatorStateInfo& s, int layer) override
    {
        if (entered)
            entered(a, s, layer);
    }
    void OnStateExit(Animator& a, const AnimatorStateInfo& s, int layer) override
    {
        if (left)
            left(a, s, layer);
    }
};

namespace StateBehaviours
{
// Makes one; `self` receives the address of the whole object, for its fields.
using Factory = std::unique_ptr<StateMachineBehaviour> (*)(void*& self);
void AddFactory(const char* name, Factory factory, const TypeInfo* type);
// A new behaviour of the registered type with its fields read from data; nullptr
// (logged against `where`) when the type is unknown.
std::unique_ptr<StateMachineBehaviour> Create(std::string_view type, const Json& fields, const std::string& where);

template <class T>
TypeBuilder<T> Register(const char* name)
{
    static_assert(std::is_base_of_v<StateMachineBehaviour, T>);
    TypeBuilder<T> builder = RegisterRecord<T>(name);
    AddFactory(
        name,
        [](void*& self) {
            T* t = new T();
            self = t;
            return std::unique_ptr<StateMachineBehaviour>(t);
        },
        &TypeOf<T>());
    return builder;
}
}  // namespace StateBehaviours
