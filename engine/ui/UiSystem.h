#pragma once
// The UI layer of a world: the live canvases, the layout pass, the draw list (what
// shows, in which order, with the opacity of its groups) and pointer routing for the
// mouse and for fingers (Touches, in TouchControls.h). Created by the first canvas; headless worlds keep the same state.

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/input/PointerEvents.h"

class Canvas;
class CanvasGroup;
class Graphic;
class PointerHandler;

// Screen size the UI lays out for: the renderer's Screen (the window keeps it current,
// headless runs start at 1280 x 720).
namespace UiScreen
{
void SetSize(int widthPixels, int heightPixels);
int Width();
int Height();
}  // namespace UiScreen

struct UiDrawItem
{
    GameObject* object = nullptr;
    Handle<GameObject> live;            // the list outlives a frame: check before use
    Graphic* graphic = nullptr;         // none: an element that only takes the pointer
    PointerHandler* handler = nullptr;  // on the object itself, when the object has one
    float alpha = 1.0f;                 // product of the groups above, clamped to 0..1
    bool blocksPointer = true;          // every group above blocks the pointer
};

class UiSystem : public WorldSystem
{
public:
    UiSystem();
    ~UiSystem() override;

    static UiSystem& Of(World& world) { return world.System<UiSystem>(); }

    void AddCanvas(Canvas& canvas);
    void RemoveCanvas(Canvas& canvas);
    const std::vector<Canvas*>& Canvases() const { return canvases; }

    // One layout pass and draw list, only when something changed since the last one: the
    // mark below, the screen size, a canvas's scale, order or state, or the values of a
    // group the last pass met. Called at frame begin, late frame and before drawing.
    void Refresh();
    // The next Refresh lays out again. Rects, texts, images, graphics and canvases raise it
    // themselves; code that writes a rect's anchors, pivot or size fields directly, or
    // moves a UI object to another parent, calls it.
    void MarkDirty() { dirty = true; }
    // Marks the UI of the component's own world, if it has one.
    static void MarkChanged(const Component& part);

    // Places the canvases and brings every rectangle in line.
    void Layout();
    // Back to front.
    void BuildDrawList();
    const std::vector<UiDrawItem>& DrawList() const { return drawList; }
    // Layout passes run since the system was made, for tests and benchmarks.
    uint64_t LayoutPasses() const { return layoutPasses; }

    // The topmost element under the point that takes the pointer (groups that do not
    // block are passed through), and the handler that would take its press.
    const UiDrawItem* Raycast(Vector2 pixels) const;
    PointerHandler* HandlerAt(Vector2 pixels, Component** owner = nullptr) const;

    // Presses, drags, releases and clicks for this frame's pointer state.
    void RoutePointers();

    void FrameBegin(float dt) override;
    void LateFrame(float dt) override;
    void SceneLoaded(Scene& scene) override;

private:
    struct PointerState
    {
        bool down = false;  // a press is being routed
        Vector2 lastPosition;
        Vector2 pressPosition;
        Handle<Component> pressed;  // the handler's component
        PointerHandler* handler = nullptr;
    };

    // What the last pass saw of each canvas and group, to notice a change without a pass.
    struct CanvasSeen
    {
        Canvas* canvas = nullptr;
        float scale = 1.0f;
        int sortOrder = 0;
        bool enabled = false;
    };
    struct GroupSeen
    {
        Handle<CanvasGroup> group;
        float alpha = 1.0f;
        bool enabled = false;
        bool blocksRaycasts = true;
        bool ignoreParentGroups = false;
    };

    bool Changed() const;
    void Collect(GameObject& o, float alpha, bool blocks);
    void RoutePointer(int id, bool pressEdge, bool held, bool releaseEdge, Vector2 position);
    PointerEvent MakeEvent(int id, Vector2 position, const PointerState& s, Component& target) const;

    std::vector<Canvas*> canvases;
    std::vector<Canvas*> sorted;
    std::vector<UiDrawItem> drawList;
    PointerState pointers[11];
    std::vector<CanvasSeen> canvasesSeen;
    std::vector<GroupSeen> groupsSeen;
    int screenWidth = 0;  // pixels, at the last pass
    int screenHeight = 0;
    bool dirty = true;
    uint64_t layoutPasses = 0;
};
