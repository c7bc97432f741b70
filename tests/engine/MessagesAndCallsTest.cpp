#include <gtest/gtest.h>

#include "Recorder.h"

namespace
{
struct Hit
{
    float damage = 0.0f;
};

inline const MessageId MSG_ON_HIT{"OnHit"};
inline const MessageId MSG_ON_KILL{"OnKill"};
inline const MessageId MSG_PING{"Ping"};

class HitTaker : public Component
{
public:
    float taken = 0.0f;
    int kills = 0;
    void OnHit(const Hit& hit) { taken += hit.damage; }
    void OnKill() { ++kills; }
};

// Has an "OnHit" that takes no argument: it is called without the argument.
class HitCounter : public Component
{
public:
    int hits = 0;
    void OnHit() { ++hits; }
};

// "OnHit" with another parameter type: not called for a Hit.
class WrongReceiver : public Component
{
public:
    int calls = 0;
    void OnHit(int) { ++calls; }
};

class CallCounter : public Component
{
public:
    int calls = 0;
    double lastAt = -1.0;
    void Ping()
    {
        ++calls;
        lastAt = Time::GameTime();
    }
};

void RegisterTypes()
{
    RegisterComponent<HitTaker>("HitTaker").Receiver(MSG_ON_HIT, &HitTaker::OnHit).Receiver(MSG_ON_KILL, &HitTaker::OnKill);
    RegisterComponent<HitCounter>("HitCounter").Receiver(MSG_ON_HIT, &HitCounter::OnHit);
    RegisterComponent<WrongReceiver>("WrongReceiver").Receiver(MSG_ON_HIT, &WrongReceiver::OnHit);
    RegisterComponent<CallCounter>("CallCounter").Receiver(MSG_PING, &CallCounter::Ping);
}
} // namespace

TEST(Messages, ReachEveryReceiverBeforeReturning)
{
    RegisterTypes();
    HeadlessWorld world;
    LogCapture log;
    GameObject& o = world.CreateObject("target");
    HitTaker& taker = o.AddComponent<HitTaker>();
    HitCounter& counter = o.AddComponent<HitCounter>();
    WrongReceiver& wrong = o.AddComponent<WrongReceiver>();
    counter.SetEnabled(false);  // disabled components still receive messages

    o.SendMessage(MSG_ON_HIT, Hit{12.5f});
    EXPECT_FLOAT_EQ(taker.taken, 12.5f);
    EXPECT_EQ(counter.hits, 1);
    EXPECT_EQ(wrong.calls, 0);
    EXPECT_TRUE(log.Mentions("takes another argument"));

    o.SendMessage(MSG_ON_KILL);
    EXPECT_EQ(taker.kills, 1);
    o.SendMessage(MSG_ON_HIT);  // receivers with a parameter need the argument
    EXPECT_FLOAT_EQ(taker.taken, 12.5f);
    EXPECT_EQ(counter.hits, 2);

    o.SetActive(false);
    o.SendMessage(MSG_ON_KILL);
    EXPECT_EQ(taker.kills, 1) << "inactive objects receive no messages";
}

TEST(DelayedCall, RunsOnGameTime)  // 0.5 s call at 60 fps
{
    RegisterTypes();
    struct Case
    {
        float timeScale;
        int frames;
        bool fired;
    };
    const Case cases[] = {
        {1.0f, 29, false}, {1.0f, 31, true}, {0.1f, 290, false}, {0.1f, 310, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.timeScale << " x " << c.frames);
        HeadlessWorld world(1.0f / 60.0f, c.timeScale);
        CallCounter& counter = world.Spawn<CallCounter>();
        counter.CallLater(MSG_PING, 0.5f);
        world.Step(c.frames);
        EXPECT_EQ(counter.calls > 0, c.fired);
    }
}

TEST(DelayedCall, RepeatsWithoutDriftAndCancels)
{
    RegisterTypes();
    HeadlessWorld world(1.0f / 60.0f);
    CallCounter& counter = world.Spawn<CallCounter>();
    counter.CallRepeating(MSG_PING, 1.0f, 0.25f);
    world.Step(60 * 10 + 1);  // 10 s: first at 1 s, then every 0.25 s
    EXPECT_EQ(counter.calls, 37);
    EXPECT_TRUE(counter.IsCallPending(MSG_PING));
    counter.CancelCall(MSG_PING);
    EXPECT_FALSE(counter.IsCallPending(MSG_PING));
    world.Step(120);
    EXPECT_EQ(counter.calls, 37);
}

TEST(DelayedCall, KeepsRunningWhileInactiveAndEndsWithTheComponent)
{
    RegisterTypes();
    HeadlessWorld world(0.1f);
    CallCounter& counter = world.Spawn<CallCounter>();
    counter.CallLater(MSG_PING, 0.5f);
    counter.Owner().SetActive(false);
    world.Step(6);
    EXPECT_EQ(counter.calls, 1);

    GameObject& other = world.CreateObject("other");
    other.AddComponent<CallCounter>().CallRepeating(MSG_PING, 0.1f, 0.1f);
    Destroy(other);
    world.Step(10);  // would crash or count if the call outlived its component
    EXPECT_EQ(world.PendingCallCount(), 0);
}

TEST(DelayedCall, UnknownOperationIsLogged)
{
    RegisterTypes();
    HeadlessWorld world;
    LogCapture log;
    CallCounter& counter = world.Spawn<CallCounter>("caller");
    counter.CallLater(MessageId("Pong"), 0.1f);
    EXPECT_TRUE(log.Has("CallCounter on 'caller' has no operation 'Pong' to call"));
    EXPECT_EQ(world.PendingCallCount(), 0);
}

TEST(DelayedCall, ManyCallsFireOnTheirFrame)
{
    RegisterTypes();
    HeadlessWorld world(0.01f);
    std::vector<CallCounter*> counters;
    auto delayOf = [](int i) { return 0.01f * float((i * 37) % 200) + 0.005f; };
    for (int i = 0; i < 200; ++i) {
        CallCounter& c = world.Spawn<CallCounter>();
        c.CallLater(MSG_PING, delayOf(i));
        counters.push_back(&c);
    }
    world.Step(100);
    int fired = 0;
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        const CallCounter& c = *counters[i];
        fired += c.calls;
        if (delayOf(i) < 1.0f) {
            ASSERT_EQ(c.calls, 1);
            EXPECT_GE(c.lastAt, delayOf(i) - 1e-4);
            EXPECT_LT(c.lastAt, delayOf(i) + 0.01 + 1e-4) << "fired on the first frame it was due";
        } else {
            EXPECT_EQ(c.calls, 0);
        }
    }
    EXPECT_EQ(fired, 100);
}
