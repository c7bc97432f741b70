// Canvas scaling for wide phone screens: the match every canvas scaler gets from the screen's shape.

#include <gtest/gtest.h>

#include "app/GameTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"
#include "menus/ScreenResolutionHandler.h"

namespace
{
// The screen size is global, so TearDown puts back 1280 x 720 for the tests that follow.
class ScreenScaling : public testing::Test
{
protected:
    void SetUp() override { RegisterGameTypes(); }
    void TearDown() override { UiScreen::SetSize(1280, 720); }
};
}  // namespace

TEST_F(ScreenScaling, MatchFollowsTheScreensShapeOnEveryScalerInactiveOnesToo)
{
    // Differs from 0.9, 0.8 and 0, so an untouched scaler cannot be mistaken for one that was set.
    constexpr float AUTHORED = 0.5f;
    struct Case
    {
        int width, height;
        float reference;
        float match;  // AUTHORED: left alone
    };
    // The reference is compared first: a screen not wider in shape than it changes nothing, even
    // at 2.22 against 2.3. Past it, a ratio of 2 or more gives 0.9, one above 1.7 gives 0.8, and
    // the rest give 0. Rows on the exact limits show that 2 is included while 1.7 and the
    // reference are not.
    const Case cases[] = {
        {2400, 1080, 1.5f, 0.9f},      // 2.22
        {2160, 1080, 1.5f, 0.9f},      // exactly 2
        {1920, 1080, 1.5f, 0.8f},      // 1.78
        {1700, 1000, 1.5f, 0.0f},      // exactly 1.7
        {1600, 1000, 1.5f, 0.0f},      // 1.6: only because it is past 1.5
        {1440, 1080, 1.5f, AUTHORED},  // 1.33
        {1500, 1000, 1.5f, AUTHORED},  // exactly the reference
        {1920, 1080, 1.8f, AUTHORED},  // a scene's own reference
        {2400, 1080, 2.3f, AUTHORED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " against " << c.reference);
        UiScreen::SetSize(c.width, c.height);
        HeadlessWorld world;
        GameObject& shown = world.CreateObject("HUD");
        shown.AddComponent<CanvasScaler>().matchWidthOrHeight = AUTHORED;
        shown.AddComponent<Canvas>();
        GameObject& hidden = world.CreateObject("Pause Menu");
        hidden.AddComponent<CanvasScaler>().matchWidthOrHeight = AUTHORED;
        hidden.AddComponent<Canvas>();
        // Switched off before the handler exists, so the handler has to find scalers on inactive
        // objects too.
        hidden.SetActive(false);
        world.Step();

        GameObject& o = world.CreateObject("Resolution");
        // Inactive until its reference is set, because the handler does its work on activation; no
        // step runs before the checks.
        o.SetActive(false);
        ScreenResolutionHandler& handler = o.AddComponent<ScreenResolutionHandler>();
        handler.referenceAspectRatio = c.reference;
        o.SetActive(true);
        EXPECT_EQ(ScreenResolutionHandler::Instance.Get(), &handler);
        EXPECT_FLOAT_EQ(shown.GetComponent<CanvasScaler>()->matchWidthOrHeight, c.match);
        EXPECT_FLOAT_EQ(hidden.GetComponent<CanvasScaler>()->matchWidthOrHeight, c.match);
    }
}

TEST_F(ScreenScaling, LastHandlerToComeAliveIsTheInstance)
{
    HeadlessWorld world;
    ScreenResolutionHandler& first = world.Spawn<ScreenResolutionHandler>("First");
    ScreenResolutionHandler& second = world.Spawn<ScreenResolutionHandler>("Second");
    EXPECT_EQ(ScreenResolutionHandler::Instance.Get(), &second);
    // The first handler is still alive, but the instance becomes null and does not fall back to
    // it.
    world.Destroy(second.Owner());
    EXPECT_EQ(ScreenResolutionHandler::Instance.Get(), nullptr) << "no stale pointer once it is gone";
    (void)first;
}
