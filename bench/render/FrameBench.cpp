// Frame time of the viewer scene in a 1280 x 720 window: 300 boxes, 10 walking figures
// and a HUD of 50 elements (25 panels and 25 texts of the game's UI; with --quads, or
// without the UI, 50 plain quads of our own). Prints the median over 300 frames and the
// draw calls, then the cost of each pass over as many frames again (waiting for the GPU
// after each pass, which the frame time above does not). --render-scale 0.5..1 draws the
// scene smaller. Run under Xvfb for the software renderer:
//   xvfb-run -a -s "-screen 0 1280x720x24" build/release/bench/render/bench_render_frame

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "Crowd.h"
#include "app/GameTypes.h"
#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/Overlay.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Window.h"
#include "engine/ui/UiDrawer.h"
#include "engine/ui/UiTypes.h"

namespace
{
constexpr int HUD_ELEMENTS = 50;
// Frames run before timing and allocation counting begin, so the costs of the first frames stay
// out of the results.
constexpr int WARM_UP = 30;
constexpr int MEASURED = 300;

// Stand-in HUD: 50 translucent panels and bars, one batch, like a sprite batcher would.
struct HudQuads
{
    GLuint program = 0, vao = 0, vbo = 0;
    std::vector<float> vertices;
    int drawCalls = 0;

    // Needs a current GL context, so main calls it after Window::Open. A shader that fails to
    // compile makes the link fail too, so the link status returned at the end covers both shaders.
    bool Init()
    {
        // Maps pixels to clip space: with a width of 1,280, x = 0 becomes -1 and x = 640 becomes
        // 0. y is not flipped, so rows count up from the bottom.
        const char* vs = "#version 330 core\nlayout(location=0) in vec2 p; layout(location=1) in vec4 c;\n"
                         "uniform vec2 uSize; out vec4 vc;\n"
                         "void main(){ vc = c; gl_Position = vec4(p / uSize * 2.0 - 1.0, 0.0, 1.0); }\n";
        const char* fs = "#version 330 core\nin vec4 vc; out vec4 o; void main(){ o = vc; }\n";
        GLuint v = glCreateShader(GL_VERTEX_SHADER), f = glCreateShader(GL_FRAGMENT_SHADER);
        glShaderSource(v, 1, &vs, nullptr);
        glShaderSource(f, 1, &fs, nullptr);
        glCompileShader(v);
        glCompileShader(f);
        program = glCreateProgram();
        glAttachShader(program, v);
        glAttachShader(program, f);
        glLinkProgram(program);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glEnableVertexAttribArray(0);
        // Each vertex is six floats, x and y first and then the colour, 8 bytes in. The call
        // records the currently bound buffer in the bound vertex array, so both must be bound
        // before it.
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(2 * sizeof(float)));
        glBindVertexArray(0);
        // 50 quads of 6 vertices with 6 floats each make 1,800. Draw clears and refills the list
        // within that room, so it need not allocate on each frame.
        vertices.reserve(HUD_ELEMENTS * 6 * 6);
        return ok != 0;
    }

    // Static, with the object passed as a plain pointer, so that Overlay can take it as a function
    // and a context. The width and height must be in the same pixels as the quad positions.
    static void Draw(void* context, int w, int h)
    {
        auto& hud = *static_cast<HudQuads*>(context);
        hud.vertices.clear();
        for (int i = 0; i < HUD_ELEMENTS; ++i) {
            // Ten elements to a row: number 37 is in column 7 of row 3, at x = 888 and y = 140.
            // The last column ends at 1,246, inside the 1,280 pixels.
            const float x = 20.0f + static_cast<float>(i % 10) * 124.0f, y = 20.0f + static_cast<float>(i / 10) * 40.0f;
            const float x1 = x + 110.0f, y1 = y + 28.0f;
            const float c[4] = {0.1f + 0.015f * i, 0.12f, 0.2f, 0.6f};
            const float quad[6][2] = {{x, y}, {x, y1}, {x1, y1}, {x, y}, {x1, y1}, {x1, y}};
            for (const auto& p : quad)
                hud.vertices.insert(hud.vertices.end(), {p[0], p[1], c[0], c[1], c[2], c[3]});
        }
        glUseProgram(hud.program);
        glUniform2f(glGetUniformLocation(hud.program, "uSize"), static_cast<float>(w), static_cast<float>(h));
        glBindVertexArray(hud.vao);
        glBindBuffer(GL_ARRAY_BUFFER, hud.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(hud.vertices.size() * sizeof(float)), hud.vertices.data(),
                     GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(hud.vertices.size() / 6));
        hud.drawCalls = 1;
        glBindVertexArray(0);
    }
};
// A HUD of the game's own UI elements, made from scene data.
bool AddUiHud(World& world)
{
    // Without these types the scene data below could not be built; returning false makes main draw
    // the plain quads instead.
    if (!TypeRegistry::Find("Canvas") || !TypeRegistry::Find("Text"))
        return false;
    Json children = Json::array();
    for (int i = 0; i < HUD_ELEMENTS; ++i) {
        // The same grid as in HudQuads::Draw, but hung from the top left corner with y pointing
        // up, hence the minus signs: number 37 lies at 888, -140.
        const float x = 20.0f + static_cast<float>(i % 10) * 124.0f, y = -20.0f - static_cast<float>(i / 10) * 40.0f;
        Json rect = {{"type", "UiRect"}, {"anchorMin", {0, 1}},    {"anchorMax", {0, 1}},
                     {"pivot", {0, 1}},  {"sizeDelta", {110, 28}}, {"anchoredPosition", {x, y}}};
        Json graphic = i % 2 == 0 ? Json{{"type", "Image"}, {"color", {0.1f + 0.015f * i, 0.12f, 0.2f, 0.6f}}}
                                  : Json{{"type", "Text"},
                                         {"text", "Ammo <color=yellow>" + std::to_string(i) + "</color>/90"},
                                         {"fontSize", 18},
                                         {"color", {1, 1, 1, 1}}};
        children.push_back({{"name", "Element"}, {"components", {rect, graphic}}});
    }
    Template hud;
    hud.name = "BenchHud";
    hud.file = "bench";
    hud.root = {
        {"name", "HUD"},
        {"components",
         {{{"type", "CanvasScaler"}, {"referenceResolution", {1280, 720}}}, {{"type", "Canvas"}, {"sortOrder", 0}}}},
        {"children", children}};
    return world.Instantiate(hud, Vector3::Zero(), Quaternion::Identity()) != nullptr;
}
}  // namespace

int main(int argc, char** argv)
{
    bool ownQuads = false;
    const char* screenshot = nullptr;  // --screenshot FILE: the picture after the last frame
    std::string renderScale = "1";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quads") == 0)
            ownQuads = true;
        else if (std::strcmp(argv[i], "--render-scale") == 0 && i + 1 < argc)
            renderScale = argv[++i];
        else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc)
            screenshot = argv[++i];
    }
    RegisterGameTypes();  // the viewer scene holds UI, animation and audio parts too
    Log::SetMinLevel(LogLevel::Warning);
    WindowOptions options;
    // With vsync on, presenting would wait for the display, and the times would show its refresh
    // rate rather than the work done.
    options.vsync = false;
    options.renderScale = renderScale;
    std::string error;
    std::unique_ptr<Window> window = Window::Open(options, error);
    // A missing display ends with 0, while a failed shader or a missing scene returns 1, so an
    // automated run on a machine without a screen does not count as failed.
    if (!window) {
        std::printf("bench_render_frame: no display (%s); nothing measured\n", error.c_str());
        return 0;
    }
    // Declared outside the world's block because Overlay is given its address, which has to stay
    // valid until the Remove call below.
    HudQuads hud;
    if (!hud.Init()) {
        std::printf("bench_render_frame: the HUD shader did not build\n");
        return 1;
    }
    std::vector<double> ms;
    constexpr int PASSES = static_cast<int>(RenderPass::Count);
    std::vector<float> passMs[PASSES];
    for (std::vector<float>& p : passMs)
        p.reserve(MEASURED);
    int shadowRedraws = 0;
    RenderStats stats;
    bool usedUi = false;
    uint64_t allocationsBefore = 0, allocations = 0, newBefore = 0, newAllocations = 0;
    {
        World world;
        if (!world.LoadScene("Viewer").loaded) {
            std::printf("bench_render_frame: no viewer scene\n");
            return 1;
        }
        AddCrowd(world, 300, 10);
        usedUi = !ownQuads && AddUiHud(world);
        if (!usedUi)
            Overlay::Add(&HudQuads::Draw, &hud, 0);
        // Reserved before the allocation counters are read, so that storing the times does not
        // show up as allocations of the frames.
        ms.reserve(MEASURED);
        for (int frame = 0; frame < WARM_UP + MEASURED; ++frame) {
            if (frame == WARM_UP) {
                allocationsBefore = AllocationCounter::Count();
                newBefore = AllocationCounter::NewCount();
            }
            const auto start = std::chrono::steady_clock::now();
            window->PumpEvents();
            // The world moves on by 1/60 s however long the frame really took, so a slow machine
            // simulates the same stretch of time as a fast one.
            world.Frame(1.0f / 60.0f);
            window->Present();
            // Waits for the GPU, so that the time covers the drawing itself and not just the
            // handing over of commands.
            glFinish();
            Input::Feed::EndFrame(1.0f / 60.0f);
            const auto end = std::chrono::steady_clock::now();
            if (frame >= WARM_UP)
                ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
        allocations = AllocationCounter::Count() - allocationsBefore;
        newAllocations = AllocationCounter::NewCount() - newBefore;
        // Copied here because the report comes after the world is gone, and because the frames
        // with pass timing below would replace the numbers.
        stats = RenderSystem::Of(world).Stats();
        // Pass timing gets a loop of its own, since its extra waits would lengthen the frames
        // measured above. Without a device the lists stay empty and the table prints 0 for each
        // pass.
        if (RenderDevice* device = RenderSystem::Device()) {
            device->SetPassTiming(true);
            for (int frame = 0; frame < MEASURED; ++frame) {
                window->PumpEvents();
                world.Frame(1.0f / 60.0f);
                window->Present();
                Input::Feed::EndFrame(1.0f / 60.0f);
                const RenderStats& s = RenderSystem::Of(world).Stats();
                for (int p = 0; p < PASSES; ++p)
                    passMs[p].push_back(s.passMs[p]);
                shadowRedraws += s.shadowMapReused ? 0 : 1;
            }
            device->SetPassTiming(false);
        }
        // Draws one more frame and saves it before presenting, because the content of the back
        // buffer is undefined after a swap.
        if (screenshot) {
            world.Frame(1.0f / 60.0f);
            window->SaveScreenshot(screenshot);
            window->Present();
        }
    }
    Overlay::Remove(&HudQuads::Draw, &hud);
    // With 300 sorted times the median is at index 150 and the 95th percentile at 285, which
    // leaves 14 entries after it.
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    const double p95 = ms[ms.size() * 95 / 100];
    std::printf("viewer scene 1280x720: 300 boxes, 10 figures, HUD of %d %s; %s\n", HUD_ELEMENTS,
                usedUi ? "UI panels and texts" : "plain quads",
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::printf("frames measured     %d\n", MEASURED);
    std::printf("median frame        %.2f ms (%.0f fps)\n", median, 1000.0 / median);
    std::printf("95th percentile     %.2f ms\n", p95);
    if (usedUi)
        std::printf("draw calls          %d 3D (sky, shadow map, batches, billboards) + %d UI (%d quads)\n",
                    stats.drawCalls, LastUiDrawStats().drawCalls, LastUiDrawStats().quads);
    else
        std::printf("draw calls          %d 3D (sky, shadow map, batches, billboards) + %d HUD\n", stats.drawCalls,
                    hud.drawCalls);
    // The software GL driver and X11 allocate with malloc every frame; the game's own code
    // allocates through operator new, so the two are told apart.
    std::printf("heap allocations    %.2f per frame through operator new, %.2f in all (the GL driver included)\n",
                static_cast<double>(newAllocations) / MEASURED, static_cast<double>(allocations) / MEASURED);
    std::printf("renderers drawn     %d (culled %d), %d triangles, %d particles\n", stats.instances, stats.culled,
                stats.triangles, stats.particles);
    std::printf("render scale        %.2f of the window for the scene\n", stats.renderScale);
    std::printf("shadow casters      %d drawn a frame; still ones drawn afresh in %d of %d frames\n",
                stats.shadowCasters, shadowRedraws, MEASURED);
    // One name for each pass, in the order of RenderPass. A pass added to the enum needs a name
    // here too: a missing entry would be a null pointer handed to %s.
    const char* names[PASSES] = {"shadow map", "opaque batches", "sky", "transparent+particles+trails",
                                 "UI (+ scale-up)"};
    // Adds up the medians of the single passes, which need not equal the median of a whole frame,
    // as a pass may be slow in different frames than the others.
    double passTotal = 0.0;
    for (int p = 0; p < PASSES; ++p) {
        std::sort(passMs[p].begin(), passMs[p].end());
        const double median = passMs[p].empty() ? 0.0 : passMs[p][passMs[p].size() / 2];
        passTotal += median;
        std::printf("pass %-28s %6.2f ms (median, GPU waited for)\n", names[p], median);
    }
    std::printf("passes added up     %.2f ms\n", passTotal);
    return 0;
}
