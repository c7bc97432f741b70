#include "engine/ui/UiSystem.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/TouchControls.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiDrawer.h"
#include "engine/ui/UiRect.h"

#include "engine/render/Overlay.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"

namespace
{
constexpr int UI_OVERLAY_ORDER = 100;  // over the 3D scene and its debug layers

PointerHandler* HandlerOn(const GameObject& o, Component** owner)
{
    for (Component* c : o.Components())
        if (auto* h = dynamic_cast<PointerHandler*>(c); h && c->IsActiveAndEnabled() && c->IsAlive()) {
            if (owner)
                *owner = c;
            return h;
        }
    return nullptr;
}
}  // namespace

namespace UiScreen
{
void SetSize(int w, int h)
{
    if (w <= 0 || h <= 0) {
        Log::WarningOnce("UiScreen: a screen size must be above 0; the last size stays");
        return;
    }
    Screen::SetSize(w, h);
}
int Width()
{
    return Screen::Width();
}
int Height()
{
    return Screen::Height();
}
}  // namespace UiScreen

UiSystem::UiSystem()
{
    canvases.reserve(8);
    sorted.reserve(8);
    canvasesSeen.reserve(8);
    groupsSeen.reserve(32);
    drawList.reserve(256);
    // A scene of nothing but UI still needs the frame drawn for the overlay to show.
    GetWorld().System<RenderSystem>();
    Overlay::Add(&DrawUiOverlay, this, UI_OVERLAY_ORDER);
    // A click on a button is the button's, not the gun's.
    Input::SetPointerCaptureQuery(
        [](void* self, Vector2 pixels) { return static_cast<UiSystem*>(self)->HandlerAt(pixels) != nullptr; }, this);
}

UiSystem::~UiSystem()
{
    Overlay::Remove(&DrawUiOverlay, this);
    Input::ClearPointerCaptureQuery(this);
}

void UiSystem::AddCanvas(Canvas& canvas)
{
    if (std::find(canvases.begin(), canvases.end(), &canvas) == canvases.end())
        canvases.push_back(&canvas);
    dirty = true;
}

void UiSystem::RemoveCanvas(Canvas& canvas)
{
    std::erase(canvases, &canvas);
    std::erase_if(canvasesSeen, [&](const CanvasSeen& seen) { return seen.canvas == &canvas; });
    dirty = true;
    drawList.clear();
}

void UiSystem::MarkChanged(const Component& part)
{
    if (UiSystem* ui = part.GetWorld().FindSystem<UiSystem>())
        ui->dirty = true;
}

bool UiSystem::Changed() const
{
    if (dirty || UiScreen::Width() != screenWidth || UiScreen::Height() != screenHeight ||
        canvasesSeen.size() != canvases.size())
        return true;
    for (const CanvasSeen& seen : canvasesSeen)
        if (seen.canvas->ScaleFactor() != seen.scale || seen.canvas->sortOrder != seen.sortOrder ||
            seen.canvas->IsActiveAndEnabled() != seen.enabled)
            return true;
    // Groups are fields that fades write each frame: read back rather than marked.
    for (const GroupSeen& seen : groupsSeen) {
        const CanvasGroup* g = seen.group.Get();
        if (!g || g->Enabled() != seen.enabled || g->alpha != seen.alpha || g->blocksRaycasts != seen.blocksRaycasts ||
            g->ignoreParentGroups != seen.ignoreParentGroups)
            return true;
    }
    return false;
}

void UiSystem::Refresh()
{
    if (!Changed())
        return;
    // Cleared first: a change made while laying out is seen by the next refresh.
    dirty = false;
    screenWidth = UiScreen::Width();
    screenHeight = UiScreen::Height();
    Layout();
    BuildDrawList();
}

namespace
{
void SyncTree(GameObject& o)
{
    if (!o.ActiveInHierarchy())
        return;
    if (UiRect* r = o.GetComponent<UiRect>())
        r->Sync();
    for (GameObject* child : o.Children())
        SyncTree(*child);
}
}  // namespace

void UiSystem::Layout()
{
    ++layoutPasses;
    for (Canvas* c : canvases) {
        c->Place();
        for (GameObject* child : c->Owner().Children())
            SyncTree(*child);
    }
}

void UiSystem::Collect(GameObject& o, float alpha, bool blocks)
{
    if (!o.ActiveInHierarchy())
        return;
    for (Component* c : o.Components()) {
        auto* g = dynamic_cast<CanvasGroup*>(c);
        if (!g)
            continue;
        groupsSeen.push_back({g, g->alpha, g->Enabled(), g->blocksRaycasts, g->ignoreParentGroups});
        if (!g->Enabled())
            continue;
        alpha = g->ignoreParentGroups ? g->alpha : alpha * g->alpha;
        blocks = g->ignoreParentGroups ? g->blocksRaycasts : blocks && g->blocksRaycasts;
    }
    PointerHandler* handler = HandlerOn(o, nullptr);
    bool drawn = false;
    for (Component* c : o.Components()) {
        auto* g = dynamic_cast<Graphic*>(c);
        if (!g || !g->IsActiveAndEnabled())
            continue;
        drawList.push_back({&o, &o, g, handler, Mathf::Clamp01(alpha), blocks});
        drawn = true;
    }
    if (!drawn && handler)
        drawList.push_back({&o, &o, nullptr, handler, Mathf::Clamp01(alpha), blocks});
    for (GameObject* child : o.Children())
        if (!child->GetComponent<Canvas>())
            Collect(*child, alpha, blocks);
}

void UiSystem::BuildDrawList()
{
    // Insertion sort: stable, and unlike std::stable_sort it needs no scratch allocation.
    sorted.assign(canvases.begin(), canvases.end());
    for (size_t i = 1; i < sorted.size(); ++i)
        for (size_t j = i; j > 0 && sorted[j - 1]->sortOrder > sorted[j]->sortOrder; --j)
            std::swap(sorted[j - 1], sorted[j]);
    drawList.clear();
    groupsSeen.clear();
    canvasesSeen.clear();
    for (Canvas* c : sorted) {
        canvasesSeen.push_back({c, c->ScaleFactor(), c->sortOrder, c->IsActiveAndEnabled()});
        if (c->IsActiveAndEnabled())
            Collect(c->Owner(), 1.0f, true);
    }
}

const UiDrawItem* UiSystem::Raycast(Vector2 pixels) const
{
    for (auto it = drawList.rbegin(); it != drawList.rend(); ++it) {
        const UiDrawItem& item = *it;
        if (!item.blocksPointer || !item.live.Get() || !item.object->ActiveInHierarchy())
            continue;
        if (item.graphic && !item.graphic->raycastTarget && !item.handler)
            continue;
        const UiRect* r = item.object->GetComponent<UiRect>();
        if (r && r->ContainsScreenPoint(pixels))
            return &item;
    }
    return nullptr;
}

PointerHandler* UiSystem::HandlerAt(Vector2 pixels, Component** owner) const
{
    const UiDrawItem* hit = Raycast(pixels);
    if (!hit)
        return nullptr;
    // A text or icon inside a button hands the press to the button.
    for (const GameObject* o = hit->object; o; o = o->Parent())
        if (PointerHandler* h = HandlerOn(*o, owner))
            return h;
    return nullptr;
}

PointerEvent UiSystem::MakeEvent(int id, Vector2 position, const PointerState& s, Component& target) const
{
    PointerEvent e;
    e.pointerId = id;
    e.position = position;
    e.delta = position - s.lastPosition;
    e.pressPosition = s.pressPosition;
    if (const UiRect* r = target.Owner().GetComponent<UiRect>()) {
        e.local = r->ScreenToLocal(position);
        const UiRectArea a = r->LocalArea();
        e.rectMin = a.min;
        e.rectMax = a.max;
    }
    return e;
}

void UiSystem::RoutePointer(int id, bool pressEdge, bool held, bool releaseEdge, Vector2 position)
{
    PointerState& s = pointers[id];
    if (pressEdge) {
        Component* owner = nullptr;
        s.handler = HandlerAt(position, &owner);
        s.pressed = owner;
        s.pressPosition = position;
        s.lastPosition = position;
        s.down = true;
        if (Component* c = s.pressed.Get())
            s.handler->OnPointerDown(MakeEvent(id, position, s, *c));
    }
    if (s.down && held && !pressEdge) {
        if (Component* c = s.pressed.Get(); c && c->IsActiveAndEnabled())
            s.handler->OnPointerDrag(MakeEvent(id, position, s, *c));
    }
    if (s.down && (releaseEdge || !held)) {
        if (Component* c = s.pressed.Get()) {
            const PointerEvent e = MakeEvent(id, position, s, *c);
            s.handler->OnPointerUp(e);
            Component* over = nullptr;
            HandlerAt(position, &over);
            if (over == c && s.pressed.Get())
                s.handler->OnPointerClick(e);
        }
        s.pressed.Reset();
        s.handler = nullptr;
        s.down = false;
    }
    s.lastPosition = position;
}

void UiSystem::RoutePointers()
{
    RoutePointer(0, Input::GetMouseButtonDown(0), Input::GetMouseButton(0), Input::GetMouseButtonUp(0),
                 Input::MousePosition());
    for (int i = 0; i < Touches::MAX_FINGERS; ++i) {
        const Touches::Finger& f = Touches::Get(i);
        RoutePointer(i + 1, f.downEdge, f.held, f.upEdge, f.position);
        Touches::ClearEdges(i);
    }
}

void UiSystem::FrameBegin(float)
{
    Refresh();
    RoutePointers();
}

void UiSystem::LateFrame(float)
{
    Refresh();
}

void UiSystem::SceneLoaded(Scene&)
{
    dirty = true;
    Refresh();
}
