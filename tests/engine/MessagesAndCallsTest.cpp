/*
 * Checks the ways in which code and scene data call operations on components by name: messages
 * sent at once, calls delayed on game time, and event lists bound in a scene. RegisterTypes ties
 * message ids and method names to functions; the tests then send through a game object or queue
 * through a component and look at what the receivers kept. Log captures show what gets reported
 * when nothing fits, and how often. The last test covers warnings given once per object.
 */
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/core/EventList.h"

namespace
{
struct Hit
{
    float damage = 0.0f;
};

inline const MessageId MSG_ON_HIT{"OnHit"};
inline const MessageId MSG_ON_KILL{"OnKill"};
inline const MessageId MSG_PING{"Ping"};
inline const MessageId MSG_SHOW{"Show"};
inline const MessageId MSG_PEEK{"Peek"};
inline const MessageId MSG_COUNT{"Count"};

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

// Text, const and lambda receivers.
class Label : public Component
{
public:
    std::string shown;
    mutable float peeked = 0.0f;
    int count = 0;
    // The characters are copied, because a view may point to text that ends with the send.
    void Show(std::string_view text) { shown = text; }
    void Peek(const Hit& hit) const { peeked = hit.damage; }
};

// Raises its event list, bound in scene data.
class Switch : public Component
{
public:
    EventList onFlip;
};

// When several tests run in one process the same types are registered again, which has to be
// accepted.
void RegisterTypes()
{
    RegisterComponent<HitTaker>("HitTaker")
        .Receiver(MSG_ON_HIT, &HitTaker::OnHit)
        .Receiver(MSG_ON_KILL, &HitTaker::OnKill);
    RegisterComponent<HitCounter>("HitCounter").Receiver(MSG_ON_HIT, &HitCounter::OnHit);
    RegisterComponent<WrongReceiver>("WrongReceiver").Receiver(MSG_ON_HIT, &WrongReceiver::OnHit);
    RegisterComponent<CallCounter>("CallCounter").Receiver(MSG_PING, &CallCounter::Ping);
    // Receivers answer messages by id, while the Method name is what an event list in scene data
    // calls, so Show can be reached both ways.
    RegisterComponent<Label>("Label")
        .Receiver(MSG_SHOW, &Label::Show)
        .Receiver(MSG_PEEK, &Label::Peek)
        .Receiver(MSG_COUNT, [](Label& l, int n) { l.count += n; })
        .Method("ShowText", &Label::Show);
    RegisterComponent<Switch>("Switch").Field("onFlip", &Switch::onFlip);
}
}  // namespace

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

    // The parameter decides: the receiver taking a Hit gets the 12.5, the one without a parameter
    // is called without it, and the one taking an int is passed over with a log entry.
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
    // The call is due after 30 frames, or 300 at a tenth of the speed, and the cases lie just
    // before and just after.
    const Case cases[] = {
        {1.0f, 29, false},
        {1.0f, 31, true},
        {0.1f, 290, false},
        {0.1f, 310, true},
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
    // From 1 s to 10 s there are 9 / 0.25 = 36 intervals, so 37 calls. The one extra frame stepped
    // makes sure that the call due at exactly 10 s has come. Lateness added up over the repeats
    // would push calls past the end.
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
    // Six frames of 0.1 s pass the 0.5 s mark with the owner off the whole time. Delayed calls
    // differ here from messages, which an inactive object does not get.
    EXPECT_EQ(counter.calls, 1);

    GameObject& other = world.CreateObject("other");
    other.AddComponent<CallCounter>().CallRepeating(MSG_PING, 0.1f, 0.1f);
    Destroy(other);
    world.Step(10);  // would crash or count if the call outlived its component
    // Nothing may be left: the single call has fired, and the repeating one must go with its
    // component.
    EXPECT_EQ(world.PendingCallCount(), 0);
}

TEST(DelayedCall, UnknownOperationIsLogged)
{
    RegisterTypes();
    HeadlessWorld world;
    LogCapture log;
    CallCounter& counter = world.Spawn<CallCounter>("caller");
    counter.CallLater(MessageId("Pong"), 0.1f);
    // The name is looked up when the call is queued, so the report comes without a step and
    // nothing is left pending.
    EXPECT_TRUE(log.Has("CallCounter on 'caller' has no operation 'Pong' to call"));
    EXPECT_EQ(world.PendingCallCount(), 0);
}

TEST(DelayedCall, ManyCallsFireOnTheirFrame)
{
    RegisterTypes();
    HeadlessWorld world(0.01f);
    std::vector<CallCounter*> counters;
    // 37 shares no factor with 200, so the remainders take each value from 0 to 199 once, in mixed
    // order: i = 1 gives 0.375 s, i = 6 gives 0.225 s. The added 0.005 s puts the due times
    // between frames, where rounding cannot shift them.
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
    // 100 frames make 1 s, and the delays below it run from 0.005 s to 0.995 s, which is 100 of
    // the 200.
    EXPECT_EQ(fired, 100);
}

TEST(Messages, TextConstAndLambdaReceiversGetTheArgument)
{
    RegisterTypes();
    HeadlessWorld world;
    LogCapture log;
    Label& label = world.Spawn<Label>("label");
    GameObject& o = label.Owner();

    const std::string owned = "from a string";
    const char* pointer = "from a pointer";
    o.SendMessage(MSG_SHOW, owned);
    EXPECT_EQ(label.shown, owned);
    o.SendMessage(MSG_SHOW, std::string_view("from a view"));
    EXPECT_EQ(label.shown, "from a view");
    o.SendMessage(MSG_SHOW, "from a literal");
    EXPECT_EQ(label.shown, "from a literal");
    o.SendMessage(MSG_SHOW, pointer);
    EXPECT_EQ(label.shown, pointer);
    o.SendMessage(MSG_SHOW, 7);
    EXPECT_EQ(label.shown, pointer) << "a number is no text";
    EXPECT_TRUE(log.Mentions("message 'Show' to 'label': receiver on Label takes another argument")) << log.Dump();

    o.SendMessage(MSG_PEEK, Hit{3.5f});
    EXPECT_FLOAT_EQ(label.peeked, 3.5f);
    // The lambda gets the component itself before the argument, and 2 and 3 add up to 5.
    o.SendMessage(MSG_COUNT, 2);
    o.SendMessage(MSG_COUNT, 3);
    EXPECT_EQ(label.count, 5);
}

TEST(Messages, TextConstantFromSceneDataReachesAViewParameter)
{
    RegisterTypes();
    HeadlessWorld world;
    LogCapture log;
    const SceneLoadReport report = world.LoadSceneFromText("Switches", R"({"objects": [
        {"name": "Sign", "id": "sign", "components": [{"type": "Label"}]},
        {"name": "Lever", "components": [{"type": "Switch",
            "onFlip": [{"target": "sign", "call": "ShowText", "arg": "open"}]}]}]})");
    ASSERT_TRUE(report.loaded) << report.error;
    // No problems means that the target was found by its id "sign", the object's name being
    // "Sign", and that "ShowText" was known.
    EXPECT_EQ(report.problems, 0) << log.Dump();
    Label* sign = world.FindObject("Sign")->GetComponent<Label>();
    ASSERT_TRUE(sign);
    world.FindObject("Lever")->GetComponent<Switch>()->onFlip.Invoke();
    EXPECT_EQ(sign->shown, "open");
}

TEST(Messages, AMessageNoComponentReceivesIsLoggedOncePerTypeSet)
{
    RegisterTypes();
    HeadlessWorld world;
    LogCapture log;
    const MessageId misspelt("OnHti");
    GameObject& first = world.CreateObject("first");
    first.AddComponent<HitTaker>();
    first.AddComponent<CallCounter>();
    GameObject& twin = world.CreateObject("twin");
    twin.AddComponent<CallCounter>();
    twin.AddComponent<HitTaker>();  // the same set in another order
    GameObject& other = world.CreateObject("other");
    other.AddComponent<HitTaker>();

    first.SendMessage(misspelt, Hit{1.0f});
    first.SendMessage(misspelt, Hit{1.0f});
    twin.SendMessage(misspelt);
    // The repeat from first adds nothing, and twin has the same two types, so their order makes no
    // new case.
    EXPECT_EQ(log.CountAt(LogLevel::Debug), 1) << log.Dump();
    EXPECT_TRUE(
        log.HasAt(LogLevel::Debug, "message 'OnHti' to 'first': no component receives it (HitTaker, CallCounter)"))
        << log.Dump();

    other.SendMessage(misspelt);
    EXPECT_TRUE(log.HasAt(LogLevel::Debug, "message 'OnHti' to 'other': no component receives it (HitTaker)"))
        << "another set of types is another case";
    first.SendMessage(MSG_ON_KILL);
    first.SendMessage(MessageId("OnKil"));
    EXPECT_TRUE(log.Mentions("'OnKil' to 'first'")) << "another message is another case";
    // The three are OnHti for both types, OnHti for HitTaker alone, and OnKil; OnKill was received
    // and logged nothing.
    EXPECT_EQ(log.CountAt(LogLevel::Debug), 3) << log.Dump();

    // A callback offered to whoever wants it is no misspelling when nobody takes it.
    const MessageId offered("OnOffered");
    other.SendOptionalMessage(offered, 1);
    EXPECT_EQ(log.CountAt(LogLevel::Debug), 3) << log.Dump();
}

TEST(WarningOnce, ReportsEachObjectOnce)
{
    LogCapture log;
    const char* format = "Gadget %d: out of order";
    // The text changes with n, but the object and the format stay the same, and those decide what
    // is a repeat: 3 and 4 are held back.
    auto complain = [format](const Object& who, int n) { Log::WarningOnce(&who, format, n); };
    {
        Object a;
        Object b;
        complain(a, 1);
        complain(b, 2);
        complain(a, 3);
        complain(b, 4);
        EXPECT_EQ(log.Count("Gadget 1: out of order") + log.Count("Gadget 2: out of order"), 2) << log.Dump();
        EXPECT_EQ(log.CountAt(LogLevel::Warning), 2) << log.Dump();
        Log::WarningOnce(&a, "Gadget %d: other fault", 5);
        EXPECT_TRUE(log.Has("Gadget 5: other fault")) << "another format from the same object";
    }
    // a and b are gone by now, and what was reported for them must not silence an object that
    // takes their place.
    Object reused;  // takes a freed slot: a new object all the same
    complain(reused, 6);
    EXPECT_TRUE(log.Has("Gadget 6: out of order")) << log.Dump();

    // With no object given, the same message is reported once overall.
    Log::WarningOnce("Gadget registry: full");
    Log::WarningOnce("Gadget registry: full");
    EXPECT_EQ(log.Count("Gadget registry: full"), 1);
}
