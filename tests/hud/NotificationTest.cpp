// Notifications: made from the shipped templates, stacked in slots they glide into,
// closed when their life runs out and destroyed half a second later, on game time.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/GameTypes.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/ui/Text.h"
#include "hud/MainNotification.h"
#include "hud/NotificationManager.h"
#include "hud/SmallNotification.h"

namespace
{
// Drives NotificationManager through frames of 1/60 s and compares its lists, mainNotiffs and
// smaalNotif, with the message objects themselves. A message leaves its list when its life ends
// but its object lives on while the close animation plays, so the tests keep Handles to tell the
// two moments apart. Most tests load this scene through the Notifications helper; those about a
// missing manager, template or container, or about the time before the first frame, build their
// world by hand.
constexpr const char* SCENE = R"({"objects": [
  {"name": "HUD", "components": [{"type": "CanvasScaler"}, {"type": "Canvas"},
    {"type": "NotificationManager", "mainNotifTemplate": "MainNotification", "smallNotifTemplate": "SmallNotification",
     "mainNotifContainer": {"ref": "main"}, "smallNotifContainer": {"ref": "small"}}],
   "children": [
     {"name": "Main", "id": "main", "components": [{"type": "UiRect", "anchoredPosition": [0, 200]}]},
     {"name": "Small", "id": "small", "components": [{"type": "UiRect", "anchoredPosition": [0, -250]}]}]}
]})";

// Loads the scene and keeps its manager at hand. The log is declared before the world, so it is
// constructed first and destroyed last, and messages from loading the scene are in it.
class Notifications
{
public:
    explicit Notifications(float timeScale = 1.0f) : world(1.0f / 60.0f, timeScale)
    {
        // The scene names its components as text, so the types must be registered before it is
        // loaded, and the asset root set before a template is asked for.
        RegisterGameTypes();
        Assets::SetRoot(STREETPAINT_TEST_ASSETS);
        report = world.LoadSceneFromText("Notifications", SCENE);
        world.Step(1);
        manager = NotificationManager::Instance();
    }

    // Counts objects in the world, not list entries, so a message that has left the manager's list
    // but is still closing counts too.
    int Count(const char* objectName) const
    {
        std::vector<GameplayNotification*> all;
        world.FindAll(all, true);
        int n = 0;
        for (GameplayNotification* g : all)
            n += g->Owner().Name() == objectName;
        return n;
    }

    LogCapture log;
    HeadlessWorld world;
    SceneLoadReport report;
    NotificationManager* manager = nullptr;
};

// The position is local to the container, so the first slot is 0 although the Main container
// itself is anchored at 200.
float Y(const Handle<MainNotification>& h)
{
    return h->Owner().LocalPosition().y;
}

// A message without a text component yields a marker that fails the comparison instead of a null
// access.
std::string Shown(const GameplayNotification& n)
{
    return n.notifText ? n.notifText->text : "<no text>";
}
}  // namespace

TEST(Notification, MainMessagesStackDownwardsAndCloseTheGapWhenOneEnds)
{
    Notifications n;
    ASSERT_TRUE(n.report.loaded && n.report.problems == 0) << n.log.Dump();
    ASSERT_NE(n.manager, nullptr);
    n.manager->ShowMainNotification("Enemy Down");
    n.manager->ShowMainNotification("Ally Down");
    n.manager->ShowMainNotification("Enemy Down");
    ASSERT_EQ(n.manager->mainNotiffs.size(), 3u);
    // A copy of the handles: the manager's own list shifts when an entry leaves, while made[0]
    // goes on meaning the first message.
    const std::vector<Handle<MainNotification>> made = n.manager->mainNotiffs;
    EXPECT_EQ(Shown(*made[1].Get()), "Ally Down");
    EXPECT_EQ(made[0]->Owner().Parent()->Name(), "Main");
    // The first message keeps its life of one second; the other two get three, so just one ends
    // during this test.
    made[1]->lifeTime = 3.0f;
    made[2]->lifeTime = 3.0f;

    n.world.Step(55);
    // Slot i rests at -150 * i. The lower ones are still gliding after 55 frames, hence the wider
    // tolerance for each slot further down.
    EXPECT_NEAR(Y(made[0]), 0.0f, 0.01f);
    EXPECT_NEAR(Y(made[1]), -150.0f, 2.0f);
    EXPECT_NEAR(Y(made[2]), -300.0f, 4.0f);

    n.world.Step(10);  // past the first one's second
    ASSERT_EQ(n.manager->mainNotiffs.size(), 2u);
    EXPECT_TRUE(n.manager->mainNotiffs[0] == made[1]);
    EXPECT_TRUE(made[0]) << "closing, not yet gone";
    EXPECT_TRUE(made[0]->Closing());
    EXPECT_TRUE(made[0]->GetComponent<Animator>()->GetCurrentAnimatorStateInfo(0).IsName("Close"));
    EXPECT_TRUE(made[1]->GetComponent<Animator>()->GetCurrentAnimatorStateInfo(0).IsName("Open"));
    // Each one left was ticked once a frame, the one behind the removed one too.
    EXPECT_FLOAT_EQ(made[1]->timer, made[2]->timer);
    // The 55 and 10 steps make 65 ticks. If removing the first entry made the loop skip its
    // neighbour for a frame, made[1] would stand at 64/60, about 1.067 instead of 1.083.
    EXPECT_NEAR(made[1]->timer, 65.0f / 60.0f, 1e-4f);

    n.world.Step(60);
    EXPECT_FALSE(made[0]) << "destroyed half a second after closing";
    // That makes 55 + 10 + 60 + 40 = 165 frames or 2.75 s, still inside the three seconds, so both
    // messages are listed and have moved up one slot: -150 to 0 and -300 to -150.
    n.world.Step(40);
    EXPECT_NEAR(Y(made[1]), 0.0f, 0.5f);
    EXPECT_NEAR(Y(made[2]), -150.0f, 1.0f);
    EXPECT_EQ(n.log.CountAt(LogLevel::Warning), 0) << n.log.Dump();
}

TEST(Notification, SmallMessagesStackUpwards)
{
    Notifications n;
    n.manager->SmallNotifNormal("Ammo +30");
    n.manager->SmallNotifNormal("Health +10");
    // 50 frames stay under the one-second life, so both messages are still in the list when their
    // positions are read.
    n.world.Step(50);
    ASSERT_EQ(n.manager->smaalNotif.size(), 2u);
    EXPECT_NEAR(n.manager->smaalNotif[0]->Owner().LocalPosition().y, 0.0f, 0.01f);
    // Small slots are 70 apart with a positive sign, so the newer message stands above the older
    // one.
    EXPECT_NEAR(n.manager->smaalNotif[1]->Owner().LocalPosition().y, 70.0f, 1.5f);
    EXPECT_EQ(n.manager->smaalNotif[1]->notifType, SmallNotifType::normal);
    EXPECT_EQ(Shown(*n.manager->smaalNotif[1].Get()), "Health +10");
}

TEST(Notification, LifeAndDestructionRunOnGameTime)
{
    struct Case
    {
        float timeScale;
        int lifeFrames;  // frames of one game second
    };
    // At a time scale of 0.1 each 1/60 s frame adds 1/600 s of game time, so one game second takes
    // 600 frames.
    const Case cases[] = {{1.0f, 60}, {0.1f, 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "time scale " << c.timeScale);
        Notifications n(c.timeScale);
        n.manager->ShowMainNotification("Enemy Down");
        const Handle<MainNotification> message = n.manager->mainNotiffs.front();
        // The checks sit a few frames either side of each limit. At full speed they fall at frames
        // 58 and 62 around the end of life at 60, then at 88 and 94 around the destruction at 90;
        // at a tenth they fall at 598, 602, 898 and 904.
        n.world.Step(c.lifeFrames - 2);
        EXPECT_EQ(n.manager->mainNotiffs.size(), 1u) << "still within its second";
        EXPECT_FALSE(message->ended);
        n.world.Step(4);
        EXPECT_TRUE(n.manager->mainNotiffs.empty()) << "removed once its second is over";
        EXPECT_TRUE(message) << "closing";
        n.world.Step(c.lifeFrames / 2 - 4);
        EXPECT_TRUE(message) << "the close takes half a second";
        n.world.Step(6);
        EXPECT_FALSE(message);
        EXPECT_EQ(n.Count("Main Notification"), 0);
    }
}

TEST(Notification, DriftLineRefreshedEveryFrameLivesOnWithTheLatestText)
{
    Notifications n;
    n.manager->SmallNotifNormal("Ammo +30");  // an ordinary one is not the drift line
    Handle<SmallNotification> line;
    for (int frame = 0; frame < 180; ++frame) {
        n.manager->SmallNotifNormalScaleable("Drift x" + std::to_string(frame), true);
        // New messages are appended, so after the first request the drift line is the last entry,
        // behind the ordinary one.
        if (frame == 0)
            line = n.manager->smaalNotif.back();
        n.world.Step(1);
        // 180 frames are three seconds, three times a normal life; the handle has to stay valid
        // throughout, so each refresh must extend the same object and not replace it.
        ASSERT_TRUE(line) << "frame " << frame;
    }
    EXPECT_EQ(line->notifType, SmallNotifType::drift);
    EXPECT_EQ(Shown(*line.Get()), "Drift x179");
    // The ordinary message ended after one second and was destroyed half a second later, long
    // before the count is taken at three seconds.
    EXPECT_EQ(n.Count("Small Notification"), 1) << "the ordinary one is gone, the drift line stays";
    EXPECT_EQ(n.manager->smaalNotif.size(), 1u);
}

TEST(Notification, DriftLineAskedWithoutRefreshLivesOutItsSecond)
{
    Notifications n;
    std::vector<Handle<SmallNotification>> lines;
    // Lines change near frames 60 and 120, while the text asked for changes at 70. The second line
    // is therefore made with "first" and must keep it, and the third is made with "later". The
    // loop stops at 150, while the second line is still closing and its text can be read; a longer
    // run would lose it.
    for (int frame = 0; frame < 150; ++frame) {
        n.manager->SmallNotifNormalScaleable(frame < 70 ? "first" : "later", false);
        SmallNotification* front = n.manager->smaalNotif.back().Get();
        // A new entry is kept only when the current drift line is a different object from the last
        // one seen.
        if (lines.empty() || !(lines.back() == front))
            lines.emplace_back(front);
        int drifting = 0;
        for (const Handle<SmallNotification>& h : n.manager->smaalNotif)
            drifting += h->notifType == SmallNotifType::drift;
        // The request comes before the step, so a line that ended in the previous frame is already
        // out of the list and replaced here.
        ASSERT_EQ(drifting, 1) << "frame " << frame;
        n.world.Step(1);
    }
    ASSERT_EQ(lines.size(), 3u) << "a new line only once the last one's second is over";
    EXPECT_EQ(Shown(*lines[1].Get()), "first") << "a request without refresh changes nothing";
    EXPECT_EQ(Shown(*lines[2].Get()), "later");
}

TEST(Notification, MessageAskedForBeforeTheManagersFirstFrameIsKept)
{
    RegisterGameTypes();
    Assets::SetRoot(STREETPAINT_TEST_ASSETS);
    LogCapture log;
    HeadlessWorld world;
    GameObject& hud = world.CreateObject("HUD");
    NotificationManager& m = hud.AddComponent<NotificationManager>();
    m.mainNotifTemplate.name = "MainNotification";
    m.mainNotifContainer = &world.CreateObject("Main", &hud);
    // The manager has not had its first frame yet, so its own start-up runs with this message
    // already in the list.
    m.ShowMainNotification("Enemy Down");
    world.Step(1);
    ASSERT_EQ(m.mainNotiffs.size(), 1u) << "the lists are not made again on the first frame";
    world.Step(70);
    EXPECT_TRUE(m.mainNotiffs.empty()) << "it is ticked, and closes after its second";
}

TEST(Notification, MissingManagerIsReportedOncePerScene)
{
    RegisterGameTypes();
    LogCapture log;
    HeadlessWorld world;
    world.LoadSceneFromText("Bare", R"({"objects": [{"name": "Ground"}]})");
    world.Step(1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(NotificationManager::Instance(), nullptr);
    EXPECT_EQ(log.Count("There is no Notofication manager in the scene"), 1) << log.Dump();
    // A new scene allows one new report: one error from the first scene and one from this one make
    // the 2 counted below.
    world.LoadSceneFromText("Bare Again", R"({"objects": [{"name": "Ground"}]})");
    world.Step(1);
    EXPECT_EQ(NotificationManager::Instance(), nullptr);
    EXPECT_EQ(NotificationManager::Instance(), nullptr);
    EXPECT_EQ(log.CountAt(LogLevel::Error), 2) << log.Dump();

    // A failed lookup is not remembered as final: a manager added later in the same scene is
    // found, and once it is destroyed the answer is null again.
    NotificationManager& later = world.Spawn<NotificationManager>("Late Manager");
    EXPECT_EQ(NotificationManager::Instance(), &later);
    Destroy(later.Owner());
    world.Step(1);
    EXPECT_EQ(NotificationManager::Instance(), nullptr);
    EXPECT_EQ(log.CountAt(LogLevel::Error), 2) << "the same scene: reported already";
}

TEST(Notification, ManagerWithoutTemplatesOrContainersWarnsAndMakesNothing)
{
    RegisterGameTypes();
    Assets::SetRoot(STREETPAINT_TEST_ASSETS);
    LogCapture log;
    HeadlessWorld world;
    NotificationManager& m = world.Spawn<NotificationManager>("Manager");
    world.Step(1);
    for (int i = 0; i < 3; ++i) {
        m.ShowMainNotification("Enemy Down");
        m.SmallNotifNormalScaleable("drift", true);
    }
    world.Step(2);
    EXPECT_TRUE(m.mainNotiffs.empty());
    EXPECT_TRUE(m.smaalNotif.empty());
    // Six requests were made, three of each kind, yet there is one warning per kind, so a HUD
    // asking every frame does not flood the log.
    EXPECT_EQ(log.CountAt(LogLevel::Warning), 2) << log.Dump();

    // Earlier failures do not block the manager: as soon as the template has a name, the next
    // request makes a message.
    m.mainNotifTemplate.name = "MainNotification";
    m.ShowMainNotification("Enemy Down");
    ASSERT_EQ(m.mainNotiffs.size(), 1u);
    EXPECT_EQ(m.mainNotiffs[0]->Owner().Parent(), &m.Owner()) << "without a container it goes under the manager";
    EXPECT_TRUE(log.Mentions("no container")) << log.Dump();

    m.smallNotifTemplate.name = "MainNotification";  // carries the other kind
    m.SmallNotifNormal("Ammo");
    world.Step(1);
    EXPECT_TRUE(m.smaalNotif.empty());
    EXPECT_TRUE(log.Mentions("carries no SmallNotification")) << log.Dump();
}
