/*
 * Keeps hidden popup texts in a first-in, first-out list and makes more from the template when it
 * runs dry. Get takes from the front, and a shown text comes back through ReturnToPool, which
 * hides it and puts it at the end. Push and Pop keep each text's queued flag in step with the
 * list, so changes to the list should go through them.
 */
#include "hud/PopupTextPool.h"

#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "hud/PopupText.h"

namespace
{
const char* const POPUP_TEMPLATE = "popup";

// A static inside a function is built on first use, so it does not depend on the order in which
// other files' globals are set up.
Handle<PopupTextPool>& Current()
{
    static Handle<PopupTextPool> pool;
    return pool;
}

// Where the template places its root, for the first fill.
void TemplatePlacement(const Template& t, Vector3& pos, Quaternion& rot)
{
    // These defaults stand unless the template gives exactly three numbers; a shorter array or one
    // with a non-number is ignored whole.
    pos = Vector3::Zero();
    rot = Quaternion::Identity();
    const Json& p = t.root.contains("position") ? t.root["position"] : Json();
    if (p.is_array() && p.size() == 3 && p[0].is_number() && p[1].is_number() && p[2].is_number())
        pos = {p[0].get<float>(), p[1].get<float>(), p[2].get<float>()};
    const Json& r = t.root.contains("rotation") ? t.root["rotation"] : Json();
    if (r.is_array() && r.size() == 3 && r[0].is_number() && r[1].is_number() && r[2].is_number())
        rot = Quaternion::Euler(r[0].get<float>(), r[1].get<float>(), r[2].get<float>());
}
}  // namespace

PopupTextPool* PopupTextPool::Instance()
{
    return Current().Get();
}

void PopupTextPool::OnAlive()
{
    Current() = this;
    textPool.clear();
    textPool.reserve(START_COUNT * 2);
    if (!canvas)
        canvas = GetComponent<Canvas>();
    if (!canvas)
        Log::Warning("PopupTextPool on '%s': no Canvas on its object; texts are placed under the pool itself",
                     Owner().Name().c_str());
}

void PopupTextPool::OnDestroyed()
{
    // A newer pool may have taken over the handle, and that entry must survive this one's end.
    if (Current().Holds(this))
        Current().Reset();
}

void PopupTextPool::OnFirstFrame()
{
    if (filled)
        return;
    // Set before loading, so a failed fill is not tried again here; Get still tries to make a text
    // on demand.
    filled = true;
    const Template* t = Resources::LoadTemplate(POPUP_TEMPLATE);
    if (!t)
        return;
    Vector3 pos;
    Quaternion rot;
    TemplatePlacement(*t, pos, rot);
    for (int i = 0; i < START_COUNT; ++i)
        if (!MakeOne(pos, rot))
            break;
    count = Idle();
}

void PopupTextPool::Update(float)
{
    count = Idle();
}

PopupText* PopupTextPool::Get(Vector3 pos)
{
    // Drops texts destroyed from outside while they waited.
    while (!textPool.empty() && !textPool.front())
        textPool.erase(textPool.begin());
    if (textPool.empty())
        AddShots(1, pos);
    // Entries that died further back need no cleaning above, because Pop skips them when they
    // reach the front.
    PopupText* t = Pop();
    if (!t)
        Log::WarningOnce(this, "PopupTextPool on '%s': the \"%s\" template made no text; no number is shown",
                         Owner().Name().c_str(), POPUP_TEMPLATE);
    return t;
}

void PopupTextPool::AddShots(int amount, Vector3 pos)
{
    for (int i = 0; i < amount; ++i)
        if (!MakeOne(pos, Quaternion::Identity()))
            return;
}

void PopupTextPool::ReturnToPool(PopupText& popupText)
{
    popupText.Owner().SetActive(false);
    // A second return of the same text must not queue it twice, or two callers would be handed the
    // same object.
    if (!popupText.queued)
        Push(popupText);
}

bool PopupTextPool::MakeOne(Vector3 pos, Quaternion rot)
{
    const Template* t = Resources::LoadTemplate(POPUP_TEMPLATE);
    if (!t)
        return false;
    GameObject* o = GetWorld().Instantiate(*t, pos, rot);
    if (!o)
        return false;
    PopupText* popup = o->GetComponent<PopupText>();
    if (!popup) {
        Log::Warning("PopupTextPool on '%s': the \"%s\" template has no PopupText on its root", Owner().Name().c_str(),
                     POPUP_TEMPLATE);
        Destroy(*o);
        return false;
    }
    // Its world coordinates become its coordinates under the canvas.
    Canvas* c = canvas.Get();
    o->SetParent(c ? &c->Owner() : &Owner(), false);
    // Counted only once the PopupText is known to exist, so objects thrown away above do not show
    // in Made().
    ++made;
    o->SetActive(false);
    Push(*popup);
    return true;
}

void PopupTextPool::Push(PopupText& t)
{
    t.queued = true;
    textPool.emplace_back(&t);
}

PopupText* PopupTextPool::Pop()
{
    while (!textPool.empty()) {
        PopupText* t = textPool.front().Get();
        textPool.erase(textPool.begin());
        if (t) {
            t->queued = false;
            return t;
        }
    }
    return nullptr;
}
