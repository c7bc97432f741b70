#include "hud/PopupText.h"

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/ui/Text.h"
#include "hud/PopupTextPool.h"

namespace
{
constexpr MessageId OP_POPUP_BACK_TO_POOL("PopupBackToPool");
constexpr int FONT_GROWTH_MIN = 10;  // added to the authored size, inclusive
constexpr int FONT_GROWTH_END = 30;  // exclusive
constexpr int TILT_MIN = -30;        // degrees about the screen axis, inclusive
constexpr int TILT_END = 30;         // exclusive
}  // namespace

void PopupText::OnAlive()
{
    FindParts();
}

void PopupText::FindParts()
{
    if (partsFound)
        return;
    partsFound = true;
    GameObject& o = Owner();
    if (!text)
        text = o.FindInChildren<Text>(true);
    if (!anim)
        anim = o.FindInChildren<Animator>(true);
    if (const Text* t = text.Get())
        startFont = t->fontSize;
    else
        Log::Warning("PopupText on '%s': no Text on it or below it; it shows nothing", o.Name().c_str());
}

void PopupText::OnEnabled()
{
    FindParts();
    // As long as the clips the pop state plays, one second each; read here, since the
    // animator may load its controller after this component came alive.
    if (const Animator* a = anim.Get()) {
        const AnimatorController* def = a->Controller();
        if (def && !def->layers.empty()) {
            const AnimatorLayerDef& layer = def->layers.front();
            const bool valid = layer.defaultState >= 0 && layer.defaultState < int(layer.states.size());
            length = valid && layer.states[layer.defaultState].clip.kind != ClipKind::None ? 1.0f : 0.0f;
        }
    }
    CancelCall(OP_POPUP_BACK_TO_POOL);
    CallLater(OP_POPUP_BACK_TO_POOL, length);
}

void PopupText::OnDisabled()
{
    // Hidden by the pool (or with its canvas): the scheduled return is no longer due.
    CancelCall(OP_POPUP_BACK_TO_POOL);
}

void PopupText::SetText(std::string_view txt, Color col)
{
    FindParts();
    Text* t = text.Get();
    if (!t)
        return;
    t->SetText(txt);
    t->color = col;
    t->fontSize = startFont + Random::Range(FONT_GROWTH_MIN, FONT_GROWTH_END);
    const float tilt = static_cast<float>(Random::Range(TILT_MIN, TILT_END));
    t->Owner().SetLocalRotation(Quaternion::Euler(0.0f, 0.0f, tilt));
}

void PopupText::PopupBackToPool()
{
    if (PopupTextPool* pool = PopupTextPool::Instance()) {
        pool->ReturnToPool(*this);
        return;
    }
    Owner().SetActive(false);
}
