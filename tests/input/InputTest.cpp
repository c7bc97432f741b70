/*
 * Checks how raw input turns into what the game reads: values go in through Input::Feed and come
 * out through Input's getters, directly or by way of the bindings' named buttons and axes. A frame
 * is feed, read, then EndFrame, which drops the edges and fed axis values and moves the eased axes
 * on by the given time. Feed and bindings are static, so the fixture resets them around the tests.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "support/TempDir.h"

namespace
{
// TearDown resets only the feed. Bindings replaced by a test are put back by the next SetUp.
class InputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Input::Feed::Reset();
        InputBindings::LoadDefaults();
    }
    void TearDown() override { Input::Feed::Reset(); }
};
}  // namespace

TEST_F(InputTest, EdgesLastOneFrame)
{
    Input::Feed::SetKey(KeyCode::Space, true);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(Input::GetButtonDown("Jump"));
    EXPECT_TRUE(Input::GetButton("Jump"));
    Input::Feed::EndFrame(1.0f / 60.0f);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_FALSE(Input::GetButtonDown("Jump")) << "pressed on one frame only";
    EXPECT_TRUE(Input::GetButton("Jump"));
    Input::Feed::SetKey(KeyCode::Space, false);
    EXPECT_TRUE(Input::GetButtonUp("Jump"));
    EXPECT_FALSE(Input::GetButton("Jump"));
    Input::Feed::EndFrame(1.0f / 60.0f);
    EXPECT_FALSE(Input::GetButtonUp("Jump"));

    // A tap inside one frame still shows as down and up.
    Input::Feed::SetMouseButton(0, true);
    Input::Feed::SetMouseButton(0, false);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(InputTest, KeyAxesEaseWhileRawJumps)
{
    Input::Feed::SetKey(KeyCode::D, true);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
    // The raw axis follows the key at once; the eased one moves only in EndFrame, so it is still 0
    // here.
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    for (int i = 0; i < 10; ++i)
        Input::Feed::EndFrame(0.02f);  // sensitivity 3 per second: 0.06 a frame
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.6f, 1e-4f);
    Input::Feed::SetKey(KeyCode::A, true);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f) << "opposite keys cancel";
    Input::Feed::SetAxis("Vertical", 0.4f);  // a stick from the touch kit
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), 0.4f);
    Input::Feed::EndFrame(0.02f);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), 0.0f) << "fed values last one frame";
    Input::Feed::AddMouseDelta({30.0f, -10.0f});
    // 30 pixels read as 3.0, a factor of 0.1, and go past the limit of 1 that a key axis has.
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 3.0f) << "pointer motion is not eased or clamped";
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -1.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Nonsense"), 0.0f);
}

// One unknown key name is logged but does not fail the load, and the rest of the file takes
// effect. A file that does not parse makes LoadFile return false.
TEST_F(InputTest, BindingsFileReplacesDefaultsAndReportsBadKeys)
{
    TempDir dir;
    const std::string file = dir.Write("input.json", R"({
        "axes": {"Horizontal": {"positive": ["L"], "negative": ["J", "Banana"]}},
        "buttons": {"Fire1": {"keys": ["F"]}}})");
    LogCapture log;
    ASSERT_TRUE(InputBindings::LoadFile(file));
    EXPECT_TRUE(log.Mentions("unknown key \"Banana\""));
    Input::Feed::SetKey(KeyCode::L, true);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
    Input::Feed::SetKey(KeyCode::F, true);
    EXPECT_TRUE(Input::GetButtonDown("Fire1"));
    // L is released first, so that only D could move the axis.
    Input::Feed::SetKey(KeyCode::L, false);
    Input::Feed::SetKey(KeyCode::D, true);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f) << "D no longer moves right";

    EXPECT_FALSE(InputBindings::LoadFile(dir.Write("broken.json", "{ nope")));
    EXPECT_TRUE(log.Mentions("the defaults stay"));
}

TEST_F(InputTest, PressOverAControlFeedsNoNamedButton)
{
    // Static because the query is a plain function pointer, and a lambda converts to one only if
    // it captures nothing.
    static bool overControl = false;
    int context = 0;
    Input::SetPointerCaptureQuery([](void*, Vector2) { return overControl; }, &context);
    overControl = true;
    Input::Feed::SetMouseButton(0, true);
    EXPECT_TRUE(Input::GetMouseButtonDown(0)) << "the pointer itself still reports the press";
    EXPECT_FALSE(Input::GetButton("Fire1"));
    overControl = false;  // dragging off the control does not start firing
    Input::Feed::EndFrame(0.02f);
    EXPECT_FALSE(Input::GetButton("Fire1"));
    // Whether a press is captured is settled when it begins, so it takes a release and a new press
    // to fire.
    Input::Feed::SetMouseButton(0, false);
    Input::Feed::EndFrame(0.02f);
    Input::Feed::SetMouseButton(0, true);
    EXPECT_TRUE(Input::GetButtonDown("Fire1")) << "a press in the world fires";
    // The context is a local variable, so the query must be removed before the test returns.
    Input::ClearPointerCaptureQuery(&context);
}
