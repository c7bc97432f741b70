/*
 * Makes two animation components known to scene data by name and describes an Animator's live
 * state as Json. Registration ties field names to members and hands over DumpAnimator for the
 * state dump. DumpAnimator takes names from the controller and values from the animator's const
 * getters, so it leaves the animator as it was.
 */
#include "engine/anim/AnimTypes.h"

#include "engine/anim/Animator.h"
#include "engine/anim/LocomotionFeed.h"
#include "engine/core/Serialization.h"

namespace
{
Json StateName(const AnimatorController& controller, int layer, const AnimatorStateInfo& info)
{
    if (!info.valid)
        return nullptr;
    // The info carries only a hash, so the name is looked up in the controller again; a hash the
    // layer lacks gives null, as does a layer with no state yet.
    const int state = controller.FindState(layer, info.shortNameHash);
    return state >= 0 ? Json(controller.layers[layer].states[state].name) : Json(nullptr);
}

// Parameters by name with their values, and each layer's weight and state (both states
// while it fades), as the pose of this frame was made from them.
void DumpAnimator(const Animator& a, Json& out)
{
    // Both are made before the controller is tested, so an animator without one still dumps an
    // empty object and an empty array.
    Json params = Json::object();
    Json layers = Json::array();
    if (const AnimatorController* c = a.Controller()) {
        for (const AnimatorParameterDef& p : c->parameters) {
            switch (p.type) {
            case AnimatorParameterType::Float: params[p.name] = a.GetFloat(p.id); break;
            case AnimatorParameterType::Int: params[p.name] = a.GetInteger(p.id); break;
            // A trigger is stored as zero or one like a bool; true here means set and not yet used
            // up.
            case AnimatorParameterType::Bool:
            case AnimatorParameterType::Trigger: params[p.name] = a.GetBool(p.id); break;
            }
        }
        for (int i = 0; i < a.LayerCount() && i < static_cast<int>(c->layers.size()); ++i) {
            const AnimatorStateInfo current = a.GetCurrentAnimatorStateInfo(i);
            Json layer = Json::object();
            layer["name"] = c->layers[i].name;
            layer["weight"] = a.GetLayerWeight(i);
            // In a fade this is the state being left; the one being entered goes under nextState.
            layer["state"] = StateName(*c, i, current);
            layer["normalizedTime"] = current.normalizedTime;
            if (a.IsInTransition(i)) {
                layer["nextState"] = StateName(*c, i, a.GetNextAnimatorStateInfo(i));
                layer["transition"] = a.GetAnimatorTransitionInfo(i).normalizedTime;
            } else {
                layer["nextState"] = nullptr;
            }
            layers.push_back(std::move(layer));
        }
    }
    out["parameters"] = std::move(params);
    out["layers"] = std::move(layers);
}
}  // namespace

void RegisterAnimTypes()
{
    RegisterComponent<Animator>("Animator")
        .Field("controller", &Animator::controller)
        .Field("speed", &Animator::speed)
        .DumpState(DumpAnimator)
        .Method("Play", [](Animator& a, std::string_view state) { a.Play(state); })
        .Method<std::string_view>("SetTrigger", &Animator::SetTrigger);
    RegisterComponent<LocomotionFeed>("LocomotionFeed")
        .Field("fullSpeed", &LocomotionFeed::fullSpeed)
        .Field("dampTime", &LocomotionFeed::dampTime);
}
