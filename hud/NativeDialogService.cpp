/*
 * Builds the yes/no dialog out of ordinary UI objects and handles its answer. Show decides whether
 * anything can draw the dialog, and either logs the request or passes it to ShowPanel. ShowPanel
 * makes one root carrying the canvas and the DialogPanel, with the shade and the box of labels and
 * buttons below it. The buttons reach the DialogPanel through a handle, and either answer destroys
 * the root.
 */
#include "hud/NativeDialogService.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRect.h"

namespace
{
constexpr int DIALOG_SORT_ORDER = 30000;  // above every canvas a scene sets

UiRect& Place(GameObject& o, Vector2 anchorMin, Vector2 anchorMax, Vector2 size, Vector2 position)
{
    // Reuses a rect the object already has, so that it does not end up with two.
    UiRect* rect = o.GetComponent<UiRect>();
    if (!rect)
        rect = &o.AddComponent<UiRect>();
    // Equal anchors make `size` the rect's own size; anchors from 0 to 1 with a zero size stretch
    // it over the parent, as the shade needs.
    rect->anchorMin = anchorMin;
    rect->anchorMax = anchorMax;
    rect->sizeDelta = size;
    rect->SetAnchoredPosition(position);
    return *rect;
}

void AddLabel(World& world, GameObject& parent, const char* name, const std::string& text, int fontSize, Vector2 size,
              Vector2 position)
{
    GameObject& o = world.CreateObject(name, &parent);
    Place(o, {0.5f, 0.5f}, {0.5f, 0.5f}, size, position);
    Text& label = o.AddComponent<Text>();
    label.richText = false;  // the texts come from outside: markup in them shows as written
    label.fontSize = fontSize;
    label.alignment = TextAlignment::MiddleCenter;
    label.SetText(text);
}

void AddButton(World& world, GameObject& parent, const char* name, const std::string& text, Vector2 position,
               Handle<DialogPanel> panel, bool yes)
{
    GameObject& o = world.CreateObject(name, &parent);
    Place(o, {0.5f, 0.5f}, {0.5f, 0.5f}, {180.0f, 48.0f}, position);
    o.AddComponent<Image>().color = yes ? Color{0.2f, 0.55f, 0.3f, 1.0f} : Color{0.35f, 0.35f, 0.4f, 1.0f};
    Button& button = o.AddComponent<Button>();
    // The handle is captured instead of a pointer, so a press that arrives after the panel is gone
    // does nothing.
    button.onClick.AddListener([panel, yes] {
        if (DialogPanel* p = panel.Get())
            yes ? p->Yes() : p->No();
    });
    AddLabel(world, o, "Label", text, 20, {180.0f, 48.0f}, {0.0f, 0.0f});
}
}  // namespace

namespace NativeDialogService
{
void Show(const NativeDialog& request)
{
    World* world = World::CurrentOrNull();
    // The checks run in this order because IsInert needs a world. A missing render device means a
    // headless run, where nobody could answer the dialog.
    if (!world || world->IsInert() || !RenderSystem::Device()) {
        Log::Debug("native dialog not shown (nothing draws it): '%s': '%s' [%s / %s]%s%s", request.title.c_str(),
                   request.message.c_str(), request.yesButton.c_str(), request.noButton.c_str(),
                   request.urlString.empty() ? "" : " opens ", request.urlString.c_str());
        return;
    }
    ShowPanel(*world, request);
}

GameObject* ShowPanel(World& world, const NativeDialog& request)
{
    // Repeated here because ShowPanel can be called directly, without going through Show.
    if (world.IsInert()) {
        Log::Warning("native dialog '%s' not shown: no world is running", request.title.c_str());
        return nullptr;
    }
    GameObject& root = world.CreateObject("Native Dialog");
    // The sizes and positions below are in units of this 1280 by 720 reference.
    root.AddComponent<CanvasScaler>().referenceResolution = {1280.0f, 720.0f};
    root.AddComponent<Canvas>().sortOrder = DIALOG_SORT_ORDER;
    DialogPanel& panel = root.AddComponent<DialogPanel>();
    panel.urlString = request.urlString;

    // The shade takes every press outside the panel: the dialog is modal.
    GameObject& shade = world.CreateObject("Shade", &root);
    Place(shade, {0.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {0.0f, 0.0f});
    shade.AddComponent<Image>().color = {0.0f, 0.0f, 0.0f, 0.55f};

    GameObject& box = world.CreateObject("Panel", &root);
    Place(box, {0.5f, 0.5f}, {0.5f, 0.5f}, {560.0f, 260.0f}, {0.0f, 0.0f});
    box.AddComponent<Image>().color = {0.1f, 0.1f, 0.14f, 0.96f};
    AddLabel(world, box, "Title", request.title, 28, {520.0f, 44.0f}, {0.0f, 90.0f});
    AddLabel(world, box, "Message", request.message, 20, {520.0f, 110.0f}, {0.0f, 10.0f});
    const Handle<DialogPanel> handle(&panel);
    // The buttons are 180 wide and centred at -110 and 110, so they span -200 to -20 and 20 to
    // 200. That leaves a gap of 40 and stays inside the box, which reaches from -280 to 280.
    AddButton(world, box, "Yes", request.yesButton, {-110.0f, -85.0f}, handle, true);
    AddButton(world, box, "No", request.noButton, {110.0f, -85.0f}, handle, false);
    return &root;
}
}  // namespace NativeDialogService

void DialogPanel::Yes()
{
    // The address was checked when the request took it; checked again, since the field
    // can be set from data as well.
    if (!urlString.empty()) {
        if (NativeDialog::IsOpenableUrl(urlString))
            Application::OpenURL(urlString);
        else
            Log::Warning("DialogPanel on '%s': refused to open '%s': only http and https pages are opened",
                         Owner().Name().c_str(), urlString.c_str());
    }
    // Reached with no address and with a refused one too, so "yes" closes the dialog in every
    // case.
    Destroy(Owner());
}

void DialogPanel::No()
{
    Destroy(Owner());
}
