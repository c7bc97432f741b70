// The render scale setting and the controller that picks it from frame times.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/RenderScale.h"

TEST(RenderScale, ParsesAutoOrAShareOfTheWindow)
{
    struct Case
    {
        const char* text;
        bool ok;
        bool automatic;
        float scale;
    };
    const Case cases[] = {
        {"auto", true, true, 1.0f},   {"0.75", true, false, 0.75f}, {"1", true, false, 1.0f},
        {"0.5", true, false, 0.5f},   {"0.49", false, false, 0.0f}, {"1.01", false, false, 0.0f},
        {"", false, false, 0.0f},     {"nan", false, false, 0.0f},  {"0.75x", false, false, 0.0f},
        {"Auto", false, false, 0.0f}, {"-1", false, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RenderScaleSetting s{false, 0.66f};
        EXPECT_EQ(ParseRenderScale(c.text, s), c.ok);
        if (c.ok) {
            EXPECT_EQ(s.automatic, c.automatic);
            EXPECT_FLOAT_EQ(s.scale, c.scale);
        } else {
            EXPECT_FLOAT_EQ(s.scale, 0.66f) << "a bad value changes nothing";
        }
    }
}

namespace
{
// A machine whose frame time grows with the pixels drawn: `fullMs` at full size, and
// never under the 60 Hz vsync interval.
float FrameSeconds(float scale, float fullMs)
{
    const float ms = 2.0f + (fullMs - 2.0f) * scale * scale;
    return std::fmax(ms, 1000.0f / 60.0f) / 1000.0f;
}

struct ScaleRun
{
    float finalScale = 0.0f;
    int changes = 0;
    float lowest = 1.0f;
};

ScaleRun Simulate(RenderScaleController& c, float fullMs, float seconds)
{
    ScaleRun r;
    float last = c.Scale();
    for (float t = 0.0f; t < seconds;) {
        const float dt = FrameSeconds(c.Scale(), fullMs);
        c.AddFrame(dt);
        t += dt;
        if (c.Scale() != last)
            ++r.changes;
        last = c.Scale();
        r.lowest = std::fmin(r.lowest, last);
    }
    r.finalScale = c.Scale();
    return r;
}
}  // namespace

TEST(RenderScale, AutomaticSettlesOnTheLargestScaleThatHolds60Fps)
{
    struct Case
    {
        float fullMs;  // frame time at full size
        float settled;
    };
    // 30 ms at full size fits 60 fps from 0.7 down (2 + 28 * 0.49 = 15.7 ms); 0.8 gives 19.9 ms.
    const Case cases[] = {{10.0f, 1.0f}, {30.0f, 0.7f}, {200.0f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fullMs);
        RenderScaleController controller;
        controller.Set({true, 1.0f});
        const ScaleRun run = Simulate(controller, c.fullMs, 120.0f);
        EXPECT_NEAR(run.finalScale, c.settled, 0.051f);
        EXPECT_GE(run.lowest, RenderScaleController::MIN_SCALE - 1e-4f);
        // Failed tries at a larger size come further and further apart: a few in two minutes.
        EXPECT_LE(run.changes, 14);
    }
}

TEST(RenderScale, OneHitchOrAFixedScaleKeepsTheSize)
{
    RenderScaleController fixed;
    fixed.Set({false, 0.8f});
    Simulate(fixed, 200.0f, 10.0f);
    EXPECT_FLOAT_EQ(fixed.Scale(), 0.8f);

    RenderScaleController automatic;
    automatic.Set({true, 1.0f});
    automatic.AddFrame(1.0f / 60.0f);
    automatic.AddFrame(2.0f);  // a scene load
    for (int i = 0; i < 120; ++i)
        automatic.AddFrame(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(automatic.Scale(), 1.0f);

    // Bad times are ignored; an out-of-range start value is clamped.
    automatic.AddFrame(std::nanf(""));
    automatic.AddFrame(-1.0f);
    EXPECT_FLOAT_EQ(automatic.Scale(), 1.0f);
    automatic.Set({true, 0.1f});
    EXPECT_FLOAT_EQ(automatic.Scale(), RenderScaleController::MIN_SCALE);
}
