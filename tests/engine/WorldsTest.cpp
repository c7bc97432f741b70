/*
 * Checks that objects, routines and delayed calls belong to the world that made them, even while a
 * newer world is the current one. Ticker records when its routines and messages run, on its own
 * world's clock, so work that landed in the wrong world shows up as a wrong time or count. Other
 * tests cover which world is current as worlds come and go, and the inert world that answers when
 * there is none. The last one counts placement reports to show that setting an unchanged value is
 * not a move.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Recorder.h"

// Two worlds alive at once: the second one made is current, yet every object and
// component must keep acting on the world that made it.
namespace
{
inline const MessageId MSG_PING{"Ping"};

// Leaves traces of its work that a test can read later. Both times start at -1, which no game time
// can equal, so that value means it has not happened yet.
class Ticker : public Component
{
public:
    int* ticks = nullptr;  // frames its routine has run, kept outside: it may be destroyed
    int pings = 0;
    double pingedAt = -1.0;  // game time of its own world at the last ping
    double wokeAt = -1.0;    // game time of its own world when Sleep ended

    void Ping()
    {
        ++pings;
        pingedAt = GetWorld().Time().time;
    }

    Routine Tick()
    {
        for (;;) {
            ++*ticks;
            co_await Wait::NextFrame();
        }
    }

    Routine Sleep(float seconds)
    {
        co_await Wait::Seconds(seconds);
        wokeAt = GetWorld().Time().time;
    }

    // Waits one frame before it starts the child, so the child's timed wait begins inside a
    // resumed routine and not inside StartRoutine.
    Routine SleepInChild(float seconds)
    {
        co_await Wait::NextFrame();
        co_await Sleep(seconds);
    }
};

void RegisterTypes()
{
    RegisterComponent<Ticker>("Ticker").Receiver(MSG_PING, &Ticker::Ping);
}

// World A at 10 fps, then world B stepped seconds ahead of it: B is current.
struct TwoWorlds
{
    HeadlessWorld a{0.1f};
    std::unique_ptr<HeadlessWorld> b;

    TwoWorlds()
    {
        RegisterTypes();
        b = std::make_unique<HeadlessWorld>(1.0f);
        b->Step(10);
    }
};
}  // namespace

TEST(Worlds, StoppingAnObjectOfAnotherWorldStopsItsRoutine)
{
    struct Case
    {
        const char* what;
        std::function<void(Ticker&, HeadlessWorld&)> stop;
    };
    // Each entry is one way to stop a routine. They get the ticker's own world because the shelf
    // must be created there; made in the current world, it would be refused as a parent and would
    // break the object count of 0 below.
    const Case cases[] = {
        {"disabled", [](Ticker& t, HeadlessWorld&) { t.SetEnabled(false); }},
        {"object deactivated", [](Ticker& t, HeadlessWorld&) { t.Owner().SetActive(false); }},
        {"destroyed", [](Ticker& t, HeadlessWorld&) { Destroy(t); }},
        {"object destroyed", [](Ticker& t, HeadlessWorld&) { Destroy(t.Owner()); }},
        {"routines stopped", [](Ticker& t, HeadlessWorld&) { t.StopAllRoutines(); }},
        {"put under an inactive object",
         [](Ticker& t, HeadlessWorld& own) {
             GameObject& shelf = own.CreateObject("shelf");
             shelf.SetActive(false);
             t.Owner().SetParent(&shelf);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegisterTypes();
        HeadlessWorld a(0.1f);
        int ticks = 0;
        Ticker& ticker = a.Spawn<Ticker>("ticker");
        ticker.ticks = &ticks;
        ticker.StartRoutine(ticker.Tick());
        a.Step(2);
        const int before = ticks;
        // One tick when the routine starts and one for each of the two frames make 3.
        ASSERT_EQ(before, 3);

        HeadlessWorld b(0.1f);
        ASSERT_EQ(&World::Current(), &b);
        c.stop(ticker, a);
        // Checked before any further frame: the routine is taken out at once, not when its world
        // next steps.
        EXPECT_EQ(a.RoutineCount(), 0);
        a.Step(5);
        b.Step(5);
        EXPECT_EQ(ticks, before);
        EXPECT_EQ(b.ObjectCount(), 0) << "nothing landed in the current world";
    }
}

TEST(Worlds, CallsAndWaitsStartedWhileAnotherIsCurrentRunOnTheirOwnClock)
{
    struct Case
    {
        const char* what;
        void (*start)(Ticker&);
        double Ticker::*at;
    };
    // The four starts all aim at 0.5 s on A's clock. The repeating call has a period of 5 s, so it
    // cannot fire twice in the six frames, and the child case waits one frame of 0.1 s and then
    // 0.4 s.
    const Case cases[] = {
        {"delayed call", [](Ticker& t) { t.CallLater(MSG_PING, 0.5f); }, &Ticker::pingedAt},
        {"repeating call", [](Ticker& t) { t.CallRepeating(MSG_PING, 0.5f, 5.0f); }, &Ticker::pingedAt},
        {"routine wait", [](Ticker& t) { t.StartRoutine(t.Sleep(0.5f)); }, &Ticker::wokeAt},
        {"wait in a child routine", [](Ticker& t) { t.StartRoutine(t.SleepInChild(0.4f)); }, &Ticker::wokeAt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoWorlds worlds;
        // Made in A after B: A's object, B still current.
        Ticker& ticker = worlds.a.Spawn<Ticker>("ticker");
        ASSERT_EQ(&World::Current(), worlds.b.get());
        c.start(ticker);
        // Four frames bring A to 0.4 s, just short of the goal. The two after B's turn pass 0.5 s,
        // and the tolerance of 0.051 is about half a frame, so firing one frame early or late
        // fails.
        worlds.a.Step(4);
        worlds.b->Step(3);  // B's frames must not run A's calls
        EXPECT_EQ(ticker.*c.at, -1.0);
        worlds.a.Step(2);
        EXPECT_NEAR(ticker.*c.at, 0.5, 0.051) << "timed from A's clock, not B's (seconds ahead)";
    }
}

TEST(Worlds, ObjectsStayInTheWorldThatMadeThem)
{
    TwoWorlds worlds;
    GameObject& home = worlds.a.CreateObject("home");
    GameObject& stranger = worlds.b->CreateObject("stranger");
    LogCapture log;
    // A parent from another world is refused with a log entry, and the object stays a root.
    stranger.SetParent(&home);
    EXPECT_EQ(stranger.Parent(), nullptr);
    EXPECT_TRUE(log.Mentions("belongs to another world"));

    GameObject& child = worlds.b->CreateObject("child", &home);
    EXPECT_EQ(child.Parent(), nullptr) << "made a root of its own world";
    EXPECT_EQ(&child.GetWorld(), worlds.b.get());

    Ticker& ticker = home.AddComponent<Ticker>();
    EXPECT_EQ(&ticker.GetWorld(), &worlds.a);
    worlds.b->Destroy(home);  // asked of the wrong world: done by its own
    EXPECT_FALSE(home.IsAlive());
    EXPECT_FALSE(ticker.IsAlive());
}

TEST(Worlds, CurrentIsTheNewestLiveWorldWhateverOrderTheyEnd)
{
    auto first = std::make_unique<HeadlessWorld>();
    auto second = std::make_unique<HeadlessWorld>();
    // The older world ends first, while the newer is current, and that must leave the current one
    // alone. Once the second ends too, the answer is null and not a pointer to a dead world.
    first.reset();
    EXPECT_EQ(World::CurrentOrNull(), second.get());
    second.reset();
    EXPECT_EQ(World::CurrentOrNull(), nullptr);
}

TEST(Worlds, NoWorldLogsOnceAndAnswersSafely)
{
    // The rest makes sense only if no earlier test has left a world alive.
    ASSERT_EQ(World::CurrentOrNull(), nullptr);
    LogCapture log;
    const std::string warning = "no world is running: the call is answered by an empty one that runs nothing";
    World& none = World::Current();
    EXPECT_TRUE(none.IsInert());
    EXPECT_EQ(Time::DeltaTime(), 0.0f);
    EXPECT_EQ(Time::FrameCount(), 0u);
    Time::SetTimeScale(2.0f);
    EXPECT_EQ(World::Current().FindObject("anything"), nullptr);
    // Several calls above needed a world, yet the warning is logged once and not once per call.
    EXPECT_EQ(log.Count(warning), 1);

    none.Frame(0.1f);
    EXPECT_EQ(none.Time().frameCount, 0u) << "it runs no frames";
    EXPECT_FALSE(none.LoadSceneFromText("Level", R"({"objects": [{"name": "a"}]})").loaded);
    EXPECT_TRUE(none.LoadSceneAsync("Level")->failed);

    // The log is shared by the whole test program, so entries from earlier tests are removed
    // first.
    HookLog().clear();
    GameObject& stray = none.CreateObject("stray");
    AddRecorder(stray, "stray");
    stray.SetActive(false);
    stray.SetActive(true);
    EXPECT_FALSE(stray.ActiveInHierarchy());
    EXPECT_EQ(Joined(), "") << "its objects never wake";
    Destroy(stray);
    EXPECT_FALSE(stray.IsAlive());

    {
        // A real world takes over as the current one, and its end lets the warning be logged once
        // more: the count goes from 1 to 2.
        HeadlessWorld world;
        EXPECT_EQ(&World::Current(), &world);
    }
    World::Current();
    EXPECT_EQ(log.Count(warning), 2) << "logged again once the last world has gone";
}

namespace
{
struct PlacementCount : PlacementWatcher
{
    int changes = 0;
    void PlacementChanged(GameObject&) override { ++changes; }
};
}  // namespace

// A settled value set again every frame (a motor facing its goal) must not count as a move:
// physics would re-place the body and the shadow cache would be redrawn for nothing.
TEST(Placement, SettingTheSameValueReportsNothingAndAChangeReportsOnce)
{
    HeadlessWorld world;
    GameObject& parent = world.CreateObject("Parent");
    GameObject& child = world.CreateObject("Child");
    child.SetParent(&parent, false);
    parent.SetPosition({1, 2, 3});
    child.SetLocalPosition({0, 1, 0});
    child.SetLocalRotation(Quaternion::Euler(0, 30, 0));
    PlacementCount watcher;
    // Watching starts after the objects are set up, so the placing above is not counted.
    child.WatchPlacement(&watcher);

    struct Step
    {
        const char* what;
        std::function<void()> set;
        int reports;
    };
    // The entries run in order on the same two objects, and each starts from what the last one
    // left. The child stands at (1, 3, 3) in the world, and setting that again must come back to
    // the local (0, 1, 0) it already has. In the last entry the child's local values stay the
    // same, but its parent goes from x 1 to x 5 and carries it along, which counts as one move.
    const Step steps[] = {
        {"same local position",
         [&] {
             child.SetLocalPosition({0, 1, 0});
         },
         0},
        {"same world position", [&] { child.SetPosition(child.Position()); }, 0},
        {"same rotation", [&] { child.SetLocalRotation(child.LocalRotation()); }, 0},
        {"same scale", [&] { child.SetLocalScale(child.LocalScale()); }, 0},
        {"parent set to where it is",
         [&] {
             parent.SetPosition({1, 2, 3});
         },
         0},
        {"moved",
         [&] {
             child.SetLocalPosition({0, 2, 0});
         },
         1},
        {"parent moved",
         [&] {
             parent.SetPosition({5, 2, 3});
         },
         1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        GameObject::NewPlacementRound();
        watcher.changes = 0;
        s.set();
        EXPECT_EQ(watcher.changes, s.reports);
    }
}
