/*
 * Checks how coroutines started on a component advance with the frames of a world. Reloader's
 * routines append a word to steps around their waits, so a test compares the joined list after a
 * known number of frames. StartRoutine runs a body up to its first wait, and Step then resumes the
 * waits that have ended. The tests cover waits on time, frames, a condition and a child routine,
 * then the ways a routine is stopped or refused.
 */
#include <gtest/gtest.h>

#include "Recorder.h"

namespace
{
class Reloader : public Component
{
public:
    std::vector<std::string> steps;
    bool ready = false;
    RoutineId last = 0;

    Routine Reload(float seconds)
    {
        steps.push_back("start");
        co_await Wait::Seconds(seconds);
        steps.push_back("loaded");
    }

    Routine Frames()
    {
        steps.push_back("f0");
        co_await Wait::NextFrame();
        steps.push_back("f1");
        co_await Wait::NextFrame();
        steps.push_back("f2");
    }

    Routine Gate()
    {
        // The lambda holds this, so the component must outlive the wait.
        co_await Wait::Until([this] { return ready; });
        steps.push_back("open");
    }

    Routine Child()
    {
        steps.push_back("child");
        co_await Wait::Seconds(0.1f);
        steps.push_back("child done");
    }

    Routine Parent()
    {
        steps.push_back("parent");
        // The child runs at once up to its own wait, so its first word is in the list before
        // StartRoutine returns.
        co_await Child();
        steps.push_back("parent done");
    }

    Routine SelfStopper()
    {
        steps.push_back("stopper");
        co_await Wait::NextFrame();
        StopAllRoutines();
        steps.push_back("after stop");  // still runs up to the next wait
        co_await Wait::NextFrame();
        steps.push_back("never");
    }
};

std::string Join(const std::vector<std::string>& v)
{
    std::string out;
    for (const std::string& s : v)
        out += (out.empty() ? "" : ",") + s;
    return out;
}
}  // namespace

TEST(Routines, WaitOnGameTime)
{
    struct Case
    {
        float timeScale;
        int frames;
        bool loaded;
    };
    // At 60 frames a second 0.5 s is 30 frames, or 300 at a tenth of the speed. The counts keep to
    // either side of that, so rounding in the summed time cannot decide the result: 290 / 600 is
    // 0.483 s and 310 / 600 is 0.517 s.
    const Case cases[] = {{1.0f, 29, false}, {1.0f, 31, true}, {0.1f, 290, false}, {0.1f, 310, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.timeScale << " x " << c.frames);
        HeadlessWorld world(1.0f / 60.0f, c.timeScale);
        Reloader& r = world.Spawn<Reloader>();
        r.StartRoutine(r.Reload(0.5f));
        EXPECT_EQ(Join(r.steps), "start") << "runs at once up to its first wait";
        world.Step(c.frames);
        EXPECT_EQ(Join(r.steps), c.loaded ? "start,loaded" : "start");
    }
}

TEST(Routines, NextFrameUntilAndChildren)
{
    HeadlessWorld world(0.05f);
    Reloader& r = world.Spawn<Reloader>();
    r.StartRoutine(r.Frames());
    world.Step(1);
    EXPECT_EQ(Join(r.steps), "f0,f1");
    world.Step(1);
    EXPECT_EQ(Join(r.steps), "f0,f1,f2");

    r.steps.clear();
    r.StartRoutine(r.Gate());
    world.Step(3);
    EXPECT_TRUE(r.steps.empty());
    r.ready = true;
    world.Step(1);
    EXPECT_EQ(Join(r.steps), "open");

    r.steps.clear();
    r.StartRoutine(r.Parent());
    EXPECT_EQ(Join(r.steps), "parent,child");
    // The child waits 0.1 s, nominally two frames of 0.05 s; the third leaves room for float
    // rounding.
    world.Step(3);
    EXPECT_EQ(Join(r.steps), "parent,child,child done,parent done");
    world.Step(1);
    EXPECT_EQ(world.RoutineCount(), 0);
}

TEST(Routines, StopWithDeactivationDisablingOrByHand)
{
    HeadlessWorld world(0.1f);
    Reloader& r = world.Spawn<Reloader>();

    r.StartRoutine(r.Reload(0.3f));
    r.Owner().SetActive(false);
    r.Owner().SetActive(true);
    // Ten frames of 0.1 s go well past the 0.3 s wait, so a routine that had survived would have
    // added "loaded".
    world.Step(10);
    EXPECT_EQ(Join(r.steps), "start") << "deactivation stopped it";

    r.steps.clear();
    r.StartRoutine(r.Reload(0.3f));
    r.SetEnabled(false);
    r.SetEnabled(true);
    world.Step(10);
    EXPECT_EQ(Join(r.steps), "start") << "disabling stopped it";

    r.steps.clear();
    const RoutineId a = r.StartRoutine(r.Reload(0.3f));
    r.StartRoutine(r.Reload(0.3f));
    r.StopRoutine(a);
    world.Step(10);
    EXPECT_EQ(Join(r.steps), "start,start,loaded") << "only the one asked for";

    r.steps.clear();
    r.StartRoutine(r.SelfStopper());
    world.Step(5);
    EXPECT_EQ(Join(r.steps), "stopper,after stop");
    EXPECT_EQ(world.RoutineCount(), 0);

    r.StartRoutine(r.Reload(1.0f));
    Destroy(r.Owner());
    world.Step(20);  // a routine outliving its component would touch freed memory
    EXPECT_EQ(world.RoutineCount(), 0);
}

TEST(Routines, CannotStartOnAnInactiveComponent)
{
    HeadlessWorld world;
    LogCapture log;
    Reloader& r = world.Spawn<Reloader>("reloader");
    r.Owner().SetActive(false);
    // Calling Reload only builds the routine: its body has not run when StartRoutine refuses it,
    // so steps stays empty. The id 0 means nothing was started.
    EXPECT_EQ(r.StartRoutine(r.Reload(0.1f)), 0u);
    EXPECT_TRUE(r.steps.empty());
    EXPECT_TRUE(log.Mentions("cannot start while the component is inactive"));
}
