#include <cstdlib>

#include "UiTestKit.h"
#include "engine/render/Window.h"

namespace
{
struct Pixels
{
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    // x, y in pixels from the bottom-left, as the UI counts them.
    Color At(int x, int y) const
    {
        const size_t i = (size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4;
        return Color::FromBytes(rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]);
    }
    template <class F>
    int Count(int x0, int y0, int x1, int y1, F&& test) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += test(At(x, y)) ? 1 : 0;
        return n;
    }
};
}  // namespace

// Needs a display (the test script runs the suites under Xvfb); skipped without one.
TEST_F(UiTest, DemoSceneDrawsItsWidgetsAndTexts)
{
    WindowOptions options;
    options.vsync = false;
    std::string error;
    std::unique_ptr<Window> window = Window::Open(options, error);
    if (!window)
        GTEST_SKIP() << "no window: " << error;
    HeadlessWorld w;
    const SceneLoadReport report = w.LoadScene("UiDemo");
    ASSERT_TRUE(report.loaded) << report.error;
    EXPECT_EQ(report.problems, 0);
    for (int i = 0; i < 5; ++i) {
        window->PumpEvents();
        w.Step();
        Input::Feed::EndFrame(w.frameSeconds);
        if (i < 4)
            window->Present();
    }
    Pixels p;
    ASSERT_TRUE(window->ReadPixels(p.rgba, p.w, p.h));
    ASSERT_EQ(p.w, 1280);
    ASSERT_EQ(p.h, 720);
    if (const char* shot = std::getenv("STREETPAINT_UI_SCREENSHOT"))
        window->SaveScreenshot(shot);

    // Flat colours of the widgets: the fire button (red), the play button (orange).
    const Color fire = p.At(1150, 70);
    EXPECT_GT(fire.r, fire.g + 0.3f);
    const Color play = p.At(575, 400);
    EXPECT_NEAR(play.r, 0.95f, 0.05f);
    EXPECT_NEAR(play.g, 0.45f, 0.05f);
    // The health bar's fill stops at 73.5 %: green at 60 %, dark red at 90 %.
    const Color filled = p.At(24 + 192, 720 - 84 - 11), empty = p.At(24 + 288, 720 - 84 - 11);
    EXPECT_GT(filled.g, 0.7f);
    EXPECT_LT(empty.g, 0.2f);
    // Texts: white glyphs of the objective line, and its counter in red markup.
    const int white = p.Count(24, 656, 700, 720, [](Color c) { return c.r > 0.8f && c.g > 0.8f && c.b > 0.8f; });
    const int red = p.Count(24, 656, 700, 720, [](Color c) { return c.r > 0.7f && c.g < 0.3f && c.b < 0.3f; });
    EXPECT_GT(white, 150);
    EXPECT_GT(red, 40);
    // The label on the play button.
    EXPECT_GT(p.Count(600, 395, 680, 430, [](Color c) { return c.r > 0.9f && c.g > 0.9f && c.b > 0.9f; }), 30);
}

#ifdef STREETPAINT_DEV_PANEL
#include "engine/ui/DevPanel.h"

// The developer panel starts closed over an empty scene; F1 opens it, F1 again closes it.
TEST_F(UiTest, DevPanelStartsClosedAndTogglesWithF1)
{
    WindowOptions options;
    options.vsync = false;
    std::string error;
    std::unique_ptr<Window> window = Window::Open(options, error);
    if (!window)
        GTEST_SKIP() << "no window: " << error;
    HeadlessWorld w;
    w.System<UiSystem>();
    DevPanel::Install();
    auto frameAndRead = [&](Pixels& p) {
        for (int i = 0; i < 3; ++i) {
            window->PumpEvents();
            w.Step();
            Input::Feed::EndFrame(w.frameSeconds);
            if (i < 2)
                window->Present();
        }
        return window->ReadPixels(p.rgba, p.w, p.h);
    };
    auto pressF1 = [&](Pixels& p) {
        Input::Feed::SetKey(KeyCode::F1, true);
        const bool read = frameAndRead(p);
        Input::Feed::SetKey(KeyCode::F1, false);
        return read;
    };
    Pixels first, shown, closed;
    ASSERT_TRUE(frameAndRead(first));
    EXPECT_FALSE(DevPanel::Visible());
    ASSERT_TRUE(pressF1(shown));
    EXPECT_TRUE(DevPanel::Visible());
    if (const char* shot = std::getenv("STREETPAINT_PANEL_SCREENSHOT"))
        window->SaveScreenshot(shot);
    ASSERT_TRUE(pressF1(closed));
    EXPECT_FALSE(DevPanel::Visible());
    DevPanel::Uninstall();
    // Inside the panel's window (it opens at 10, 80 from the top-left), and outside it.
    auto differs = [](Color a, Color b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 0.1f;
    };
    EXPECT_FALSE(differs(first.At(60, 720 - 140), closed.At(60, 720 - 140)));
    EXPECT_TRUE(differs(first.At(60, 720 - 140), shown.At(60, 720 - 140)));
    EXPECT_EQ(shown.At(1200, 100), first.At(1200, 100));
}
#endif
