/*
 * Draws a Dear ImGui window over the game from an overlay callback, with frame times, world and UI
 * counts, input state and sections added by other code. Install registers DrawPanel, which handles
 * the F1 key, starts ImGui on the first visible frame and then builds and renders the window. The
 * functions share the one `panel` state. Sections outlive Uninstall and appear again after the
 * next Install.
 */
#include "engine/ui/DevPanel.h"

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/GlContext.h"
#include "engine/render/Overlay.h"
#include "engine/ui/UiDrawer.h"
#include "engine/ui/UiSystem.h"

namespace
{
constexpr int PANEL_ORDER = 1000;  // over the game's UI

struct SectionEntry
{
    // Only the pointer is kept, so the string must live as long as the section does.
    const char* title;
    DevPanel::Section section;
    void* context;
};

struct PanelState
{
    bool installed = false;
    bool ready = false;
    bool visible = false;
    std::vector<SectionEntry> sections;
    float frameMs[120] = {};
    int frameAt = 0;
};
PanelState panel;

const char* const AXES[] = {"Horizontal", "Vertical", "Mouse X", "Mouse Y"};
const char* const BUTTONS[] = {"Fire1", "Fire2", "Fire3", "Jump"};

// The backend's GL objects go with the window's context; the next one starts it again.
void ReleaseBackend()
{
    if (!panel.ready)
        return;
    // The backend goes first because its shutdown works on the ImGui context.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext();
    panel.ready = false;
}

void DrawPanel(void*, int w, int h)
{
    // Read before the visibility test, so the key can also open a hidden panel.
    if (Input::GetKeyDown(KeyCode::F1))
        panel.visible = !panel.visible;
    if (!panel.visible)
        return;
    if (!panel.ready) {
        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini beside the game
        ImGui::StyleColorsDark();
        if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
            Log::Error("developer panel: the OpenGL backend did not start; the panel is off");
            ImGui::DestroyContext();
            // Hiding the panel stops a new try on every frame; showing it again tries once more.
            panel.visible = false;
            return;
        }
        panel.ready = true;
        GlContext::OnClosing(&ReleaseBackend);
    }
    ImGuiIO& io = ImGui::GetIO();
    World* world = World::CurrentOrNull();
    const float dt = world ? world->Time().unscaledDeltaTime : 1.0f / 60.0f;
    io.DisplaySize = ImVec2(float(w), float(h));
    // ImGui needs a time step above 0, so a frame with dt 0 passes 1/60 s.
    io.DeltaTime = dt > 0.0f ? dt : 1.0f / 60.0f;
    const Vector2 mouse = Input::MousePosition();
    io.MousePos = ImVec2(mouse.x, float(h) - mouse.y);  // ImGui counts from the top
    for (int b = 0; b < 3; ++b)
        io.MouseDown[b] = Input::GetMouseButton(b);
    io.MouseWheel = Input::MouseWheel();
    panel.frameMs[panel.frameAt] = dt * 1000.0f;
    // The index now points at the oldest of the 120 samples, wrapping from 119 to 0; PlotLines
    // takes it as its offset and so draws oldest to newest. Hidden frames leave no sample.
    panel.frameAt = (panel.frameAt + 1) % 120;

    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(10, 80), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(320, 0), ImGuiCond_FirstUseEver);
    ImGui::Begin("Developer (F1)");
    ImGui::Text("frame %.2f ms", double(dt * 1000.0f));
    ImGui::PlotLines("##frames", panel.frameMs, 120, panel.frameAt, nullptr, 0.0f, 50.0f, ImVec2(0, 40));
    if (world) {
        const TimeState& t = world->Time();
        ImGui::Text("game time %.2f s, scale %.2f, frame %llu", t.time, double(t.timeScale),
                    static_cast<unsigned long long>(t.frameCount));
        ImGui::Text("objects %d", world->ObjectCount());
        if (UiSystem* ui = world->FindSystem<UiSystem>())
            ImGui::Text("UI elements %d, canvases %d", int(ui->DrawList().size()), int(ui->Canvases().size()));
    }
    const UiDrawStats ui = LastUiDrawStats();
    ImGui::Text("UI draw calls %d, quads %d", ui.drawCalls, ui.quads);
    if (ImGui::CollapsingHeader("Input", ImGuiTreeNodeFlags_DefaultOpen)) {
        for (const char* a : AXES)
            ImGui::Text("%-10s %+.2f", a, double(Input::GetAxisRaw(a)));
        for (const char* b : BUTTONS)
            ImGui::Text("%-10s %s", b, Input::GetButton(b) ? "held" : "-");
        ImGui::Text("pointer %.0f, %.0f", double(mouse.x), double(mouse.y));
    }
    // A section must not add or remove sections while it runs, since that changes the vector being
    // walked.
    for (const SectionEntry& s : panel.sections)
        if (ImGui::CollapsingHeader(s.title))
            s.section(s.context);
    ImGui::End();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}
}  // namespace

namespace DevPanel
{
void Install()
{
    if (panel.installed)
        return;
    Overlay::Add(&DrawPanel, nullptr, PANEL_ORDER);
    panel.installed = true;
}

void Uninstall()
{
    if (panel.installed)
        Overlay::Remove(&DrawPanel, nullptr);
    ReleaseBackend();
    panel.installed = panel.ready = panel.visible = false;
}

bool Visible()
{
    return panel.visible;
}
void SetVisible(bool visible)
{
    panel.visible = visible;
}

// Function and context together identify a section: adding the same pair again replaces the title
// and moves it to the end, and a null section adds nothing.
void AddSection(const char* title, Section section, void* context)
{
    RemoveSection(section, context);
    if (section)
        panel.sections.push_back({title ? title : "", section, context});
}

void RemoveSection(Section section, void* context)
{
    std::erase_if(panel.sections, [&](const SectionEntry& s) { return s.section == section && s.context == context; });
}
}  // namespace DevPanel
