// Per-frame cost of the UI layer headless: a HUD of 50 elements refreshed every frame
// (texts set from numbers, bars, a looping tween, a finger on the stick), the markup
// parser, and tween starts once the slot pool is warm. Reports heap allocations per frame.

#include <benchmark/benchmark.h>

#include <charconv>

#include "AllocationCounter.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/input/Input.h"
#include "engine/input/TouchControls.h"
#include "engine/render/Window.h"
#include "engine/tween/TweenTypes.h"
#include "engine/tween/Tweens.h"
#include "engine/tween/UiTween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiDrawer.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTypes.h"

namespace
{
void RegisterOnce()
{
    // The benchmark library may call a benchmark function several times to settle on an iteration
    // count, so registration has to survive repeated calls; the flag is also shared with
    // BM_DrawUiDemo.
    static bool done = false;
    if (!done) {
        RegisterUiTypes();
        RegisterTweenTypes();
        done = true;
    }
}

// 20 texts, 20 images, 8 sliders, a stick and a button: 50 elements under one canvas.
struct Hud
{
    // Owns the objects. The raw pointers below refer into it, so they are good only while this
    // fixture lives.
    HeadlessWorld world;
    std::vector<Text*> texts;
    std::vector<Slider*> sliders;
    UiTween* pulse = nullptr;

    Hud()
    {
        RegisterOnce();
        GameObject& canvas = world.CreateObject("HUD");
        canvas.AddComponent<CanvasScaler>().referenceResolution = {1280, 720};
        canvas.AddComponent<Canvas>();
        for (int i = 0; i < 20; ++i) {
            GameObject& o = world.CreateObject("Text", &canvas);
            UiRect& r = o.AddComponent<UiRect>();
            r.anchorMin = r.anchorMax = {0.0f, 1.0f};
            r.sizeDelta = {200, 30};
            // The column runs from y -20 down to -590 (-20 - 30 * 19), within the 720 units of the
            // reference height.
            r.SetAnchoredPosition({120.0f + 10 * i, -20.0f - 30 * i});
            texts.push_back(&o.AddComponent<Text>());
        }
        for (int i = 0; i < 20; ++i) {
            GameObject& o = world.CreateObject("Image", &canvas);
            o.AddComponent<UiRect>().SetAnchoredPosition({-300.0f + 30 * i, 0.0f});
            o.AddComponent<Image>();
        }
        for (int i = 0; i < 8; ++i) {
            GameObject& o = world.CreateObject("Bar", &canvas);
            o.AddComponent<UiRect>().SetAnchoredPosition({300.0f, -200.0f + 40 * i});
            o.AddComponent<Image>();
            Slider& s = o.AddComponent<Slider>();
            // Frame feeds values from 0 to 99, which stay below this maximum.
            s.maxValue = 100;
            sliders.push_back(&s);
        }
        GameObject& stick = world.CreateObject("Stick", &canvas);
        UiRect& sr = stick.AddComponent<UiRect>();
        sr.anchorMin = sr.anchorMax = sr.pivot = {0.0f, 0.0f};
        sr.sizeDelta = {200, 200};
        stick.AddComponent<Image>();
        stick.AddComponent<TouchStick>();
        // The timer text completes the fifty: 20 texts, 20 images, 8 bars, the stick and this one.
        GameObject& timer = world.CreateObject("Timer", &canvas);
        timer.AddComponent<UiRect>();
        timer.AddComponent<Text>().SetText("00:48");
        pulse = &timer.AddComponent<UiTween>();
        pulse->loops = -1;
        pulse->loopType = TweenLoop::Yoyo;
        pulse->Play();
        // The same finger id as in Frame, so the frames move one held touch instead of starting
        // new ones.
        Touches::Feed(0, {100, 100}, true);
    }

    // What a HUD does each frame: numbers into texts through a fixed buffer, bar values.
    void Frame(int frame)
    {
        char buffer[32];
        for (size_t i = 0; i < texts.size(); ++i) {
            // Text i shows frame / 30 + i, so its number changes once in 30 frames: at frame 60,
            // text 5 shows 7. The remainder keeps it to three digits, well within the 32 bytes.
            auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), (frame / 30 + int(i)) % 1000);
            // to_chars writes no terminator, so the length has to come from `end`.
            texts[i]->SetText(std::string_view(buffer, size_t(end - buffer)));
        }
        // Unlike the texts, the bars get a new value every frame: frame 99 gives 99, frame 100
        // gives 0.
        for (Slider* s : sliders)
            s->SetValue(float(frame % 100));
        // Input goes in before the step that reads it, and EndFrame closes the input frame
        // afterwards. The x position runs from 100 to 149, then jumps back.
        Touches::Feed(0, {100.0f + float(frame % 50), 120.0f}, true);
        world.Step();
        Input::Feed::EndFrame(world.frameSeconds);
    }
};

void BM_HudFrame(benchmark::State& state)
{
    Hud hud;
    int frame = 0;
    // Untimed frames let buffers, pools and the first layouts settle before the counters are read.
    for (int i = 0; i < 120; ++i)
        hud.Frame(frame++);
    const uint64_t before = AllocationCounter::Count();
    const uint64_t passesBefore = UiSystem::Of(hud.world).LayoutPasses();
    int64_t frames = 0;
    for (auto _ : state) {
        hud.Frame(frame++);
        ++frames;
    }
    // The right side is evaluated before the counter entry is created (C++17 order), so the map's
    // own allocation is not counted.
    state.counters["allocs_per_frame"] = double(AllocationCounter::Count() - before) / double(frames);
    state.counters["layout_passes_per_frame"] =
        double(UiSystem::Of(hud.world).LayoutPasses() - passesBefore) / double(frames);
    // The size of the list after the last frame, not an average.
    state.counters["draw_items"] = double(UiSystem::Of(hud.world).DrawList().size());
}
BENCHMARK(BM_HudFrame)->Unit(benchmark::kMicrosecond);

void BM_ParseMissionLine(benchmark::State& state)
{
    std::string plain;
    std::vector<TextRun> runs;
    // The first parse gives both outputs their capacity; the timed parses reuse the same two
    // objects with the same input.
    ParseRichText("Kill the gangsters <size=30><color=red>2/5</color></size>", 22, Color::White, plain, runs);
    const uint64_t before = AllocationCounter::Count();
    for (auto _ : state) {
        ParseRichText("Kill the gangsters <size=30><color=red>2/5</color></size>", 22, Color::White, plain, runs);
        benchmark::DoNotOptimize(runs.data());
    }
    state.counters["allocs_per_parse"] = double(AllocationCounter::Count() - before) / double(state.iterations());
}
BENCHMARK(BM_ParseMissionLine);

void BM_PunchStartsOnWarmPool(benchmark::State& state)
{
    HeadlessWorld world;
    std::vector<GameObject*> targets;
    for (int i = 0; i < 32; ++i)
        targets.push_back(&world.CreateObject("Target"));
    // One round of punches runs before the count starts, so the tween slots made for it exist by
    // then.
    for (GameObject* t : targets)
        Tweens::PunchScale(*t, {1, 1, 1}, 0.3f, 5, 1.0f);
    world.Step(30);
    const uint64_t before = AllocationCounter::Count();
    int64_t frames = 0;
    for (auto _ : state) {
        // Each frame's figure covers 32 starts and one world step, not a single start.
        for (GameObject* t : targets)
            Tweens::PunchScale(*t, {1, 1, 1}, 0.3f, 5, 1.0f);
        world.Step();
        ++frames;
    }
    state.counters["allocs_per_frame"] = double(AllocationCounter::Count() - before) / double(frames);
}
BENCHMARK(BM_PunchStartsOnWarmPool)->Unit(benchmark::kMicrosecond);
// The demo HUD drawn in a 1280 x 720 window (software GL under Xvfb): world frame, 3D
// pass (empty), UI overlay and buffer swap. Skipped without a display.
void BM_DrawUiDemo(benchmark::State& state)
{
    RegisterOnce();
    WindowOptions options;
    // With vsync on, Present would wait for the display and the timing would show its refresh
    // rate.
    options.vsync = false;
    std::string error;
    std::unique_ptr<Window> window = Window::Open(options, error);
    if (!window) {
        state.SkipWithError(("no window: " + error).c_str());
        return;
    }
    {
        // The inner scope destroys the world before ReleaseUiDrawer runs, while the window is
        // still open.
        HeadlessWorld world;
        if (!world.LoadScene("UiDemo").loaded) {
            state.SkipWithError("UiDemo scene not found");
            return;
        }
        for (int i = 0; i < 10; ++i) {
            window->PumpEvents();
            world.Step();
            window->Present();
        }
        const UiSystem& ui = UiSystem::Of(world);
        const uint64_t passesBefore = ui.LayoutPasses();
        int64_t frames = 0;
        for (auto _ : state) {
            window->PumpEvents();
            world.Step();
            window->Present();
            Input::Feed::EndFrame(world.frameSeconds);
            ++frames;
        }
        state.counters["layout_passes_per_frame"] = double(ui.LayoutPasses() - passesBefore) / double(frames);
        // These figures describe the last frame drawn, whereas the layout passes are averaged over
        // the timed frames.
        const UiDrawStats stats = LastUiDrawStats();
        state.counters["ui_draw_calls"] = stats.drawCalls;
        state.counters["ui_quads"] = stats.quads;
    }
    ReleaseUiDrawer();
}
BENCHMARK(BM_DrawUiDemo)->Unit(benchmark::kMillisecond)->MinTime(2.0);
}  // namespace

BENCHMARK_MAIN();
