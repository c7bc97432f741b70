// The floating damage numbers' pool: its fill, its growth, the texts' random size and
// tilt, and their timed return.

#include <gtest/gtest.h>

#include <cmath>

#include "app/GameTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "hud/PopupText.h"
#include "hud/PopupTextPool.h"
#include "support/TempDir.h"

namespace
{
class PopupPoolTest : public testing::Test
{
protected:
    PopupPoolTest()
    {
        RegisterGameTypes();
        Assets::SetRoot(STREETPAINT_TEST_ASSETS);
        Random::Seed(11);
        PrepareWorld(world);
        GameObject& o = world.CreateObject("Popups");
        o.SetActive(false);
        o.AddComponent<Canvas>();
        pool = &o.AddComponent<PopupTextPool>();
        o.SetActive(true);
        world.Step(1);
    }

    // The caller's side of a damage number: take, show, write.
    PopupText& Show(Vector3 at, const char* text = "-5")
    {
        PopupText* t = pool->Get(at);
        EXPECT_NE(t, nullptr);
        t->Owner().SetActive(true);
        t->SetText(text, Color::Red);
        return *t;
    }

    HeadlessWorld world;
    PopupTextPool* pool = nullptr;
};

float TiltDegrees(const GameObject& o)
{
    const Quaternion q = o.LocalRotation();
    return 2.0f * std::atan2(q.z, q.w) * Mathf::RAD2DEG;
}
}  // namespace

TEST_F(PopupPoolTest, FillsTenHiddenTextsUnderItsCanvas)
{
    EXPECT_EQ(PopupTextPool::Instance(), pool);
    EXPECT_EQ(pool->Idle(), 10);
    EXPECT_EQ(pool->count, 10);
    for (const Handle<PopupText>& t : pool->textPool) {
        ASSERT_TRUE(t);
        EXPECT_FALSE(t->Owner().ActiveSelf());
        EXPECT_EQ(t->Owner().Parent(), &pool->Owner());
    }
}

// Eleven hits within a second: the eleventh finds the queue empty and makes one text at
// its hit position; the pool then holds eleven for good.
TEST_F(PopupPoolTest, EleventhGetGrowsThePoolByOneAtTheHit)
{
    std::vector<PopupText*> shown;
    for (int i = 0; i < 10; ++i)
        shown.push_back(&Show({float(i), 0, 0}));
    EXPECT_EQ(pool->Idle(), 0);
    EXPECT_EQ(pool->Made(), 10);
    PopupText& eleventh = Show({300, 200, 0});
    EXPECT_EQ(pool->Made(), 11);
    EXPECT_EQ(eleventh.Owner().LocalPosition(), Vector3(300, 200, 0))
        << "its world coordinates became its place under the canvas";
    for (PopupText* t : shown)
        EXPECT_NE(t, &eleventh);
    world.Step(70);
    EXPECT_EQ(pool->Idle(), 11);
    EXPECT_EQ(pool->count, 11);
    for (int i = 0; i < 11; ++i)
        Show({0, 0, 0});
    EXPECT_EQ(pool->Made(), 11) << "no new text while enough are idle";
}

// After any number of reuses the size stays startFont+10..+29 and the tilt -30..29 degrees.
TEST_F(PopupPoolTest, SizeAndTiltStayInTheirRanges)
{
    PopupText* first = pool->Get({0, 0, 0});
    ASSERT_NE(first, nullptr);
    const int startFont = first->startFont;
    EXPECT_GT(startFont, 0);
    pool->ReturnToPool(*first);
    int smallest = 1000, largest = -1000, leftmost = 1000, rightmost = -1000;
    for (int i = 0; i < 600; ++i) {
        PopupText& t = Show({0, 0, 0});
        const Text& text = *t.text.Get();
        smallest = std::min(smallest, text.fontSize);
        largest = std::max(largest, text.fontSize);
        const int tilt = int(std::lround(TiltDegrees(text.Owner())));
        leftmost = std::min(leftmost, tilt);
        rightmost = std::max(rightmost, tilt);
        pool->ReturnToPool(t);
    }
    EXPECT_EQ(smallest, startFont + 10);
    EXPECT_EQ(largest, startFont + 29);
    EXPECT_EQ(leftmost, -30);
    EXPECT_EQ(rightmost, 29);
}

// A shown text goes back after one second of game time, stretched by a slow time scale.
TEST_F(PopupPoolTest, ReturnsAfterItsLengthInGameTime)
{
    PopupText& t = Show({0, 0, 0});
    EXPECT_FLOAT_EQ(t.length, 1.0f) << "the pop state plays one clip";
    world.Step(55);
    EXPECT_TRUE(t.Owner().ActiveSelf());
    world.Step(10);
    EXPECT_FALSE(t.Owner().ActiveSelf());
    EXPECT_EQ(pool->Idle(), 10);

    world.Time().timeScale = 0.1f;
    PopupText& slow = Show({0, 0, 0});
    world.Step(300);
    EXPECT_TRUE(slow.Owner().ActiveSelf()) << "5 s of real time is 0.5 s of game time";
    world.Step(320);
    EXPECT_FALSE(slow.Owner().ActiveSelf());
}

// The text idle longest comes first, and a text handed back twice is queued once.
TEST_F(PopupPoolTest, HandsOutTheOldestIdleTextAndQueuesEachOnce)
{
    PopupText* a = pool->Get({0, 0, 0});
    PopupText* b = pool->Get({0, 0, 0});
    ASSERT_TRUE(a && b && a != b);
    pool->ReturnToPool(*b);
    pool->ReturnToPool(*a);
    pool->ReturnToPool(*a);
    EXPECT_EQ(pool->Idle(), 10);
    for (int i = 0; i < 8; ++i)
        pool->Get({0, 0, 0});
    EXPECT_EQ(pool->Get({0, 0, 0}), b);
    EXPECT_EQ(pool->Get({0, 0, 0}), a);
    EXPECT_EQ(pool->Made(), 10);
}

TEST(PopupPool, MissingTemplateLogsAndHandsOutNothing)
{
    RegisterGameTypes();
    TempDir empty;
    Assets::SetRoot(empty.path);
    Resources::ClearCache();
    HeadlessWorld world;
    LogCapture log;
    GameObject& o = world.CreateObject("Popups");
    PopupTextPool& pool = o.AddComponent<PopupTextPool>();
    world.Step(1);
    EXPECT_EQ(pool.Get({0, 0, 0}), nullptr);
    EXPECT_EQ(pool.Get({0, 0, 0}), nullptr);
    EXPECT_GE(log.CountAt(LogLevel::Error), 1);
    Assets::SetRoot(STREETPAINT_TEST_ASSETS);
    Resources::ClearCache();
}
