/*
 * Checks when components get their hooks as objects are created, switched on and off and
 * destroyed, and then lookups, reparenting and delayed destruction. The helper components act from
 * inside a hook, while recorders append "name.Hook" entries to one shared log. The hook tests step
 * a headless world by a set number of frames and compare the joined log with the exact sequence
 * expected, so a hook that is missing, extra or out of order fails.
 */
#include <gtest/gtest.h>

#include "Recorder.h"

namespace
{
// Activates its target during its own Update, once.
class Activator : public Component
{
public:
    GameObject* target = nullptr;
    bool done = false;

protected:
    void Update(float) override
    {
        if (!done && target) {
            done = true;
            HookLog().push_back("activate");
            target->SetActive(true);
        }
    }
};

// Destroys the listed objects (itself included, if listed) in its Update.
class Killer : public Component
{
public:
    std::vector<GameObject*> victims;

protected:
    void Update(float) override
    {
        for (GameObject* v : victims)
            Destroy(*v);
        // Runs even after the component's own object was destroyed in the loop, so the component
        // must stay in memory until its hook returns. Emptying the list keeps a later Update from
        // using the old pointers.
        victims.clear();
    }
};

class SelfRemover : public Component
{
protected:
    void OnAlive() override
    {
        HookLog().push_back("remover.Alive");
        Destroy(Owner());
    }
};

class HookTest : public testing::Test
{
protected:
    // The log outlives a test, so entries from the one before must go first.
    void SetUp() override { HookLog().clear(); }
};
}  // namespace

TEST_F(HookTest, FreshObjectRunsHooksInOrder)
{
    HeadlessWorld world(0.02f);  // one fixed step per frame
    GameObject& o = world.CreateObject("o");
    AddRecorder(o, "a");
    AddRecorder(o, "b");
    // Alive and Enabled run inside the adding call, component by component, while the frame hooks
    // wait for a step and then go hook by hook across components.
    EXPECT_EQ(Joined(), "a.Alive a.Enabled b.Alive b.Enabled");
    world.Step(1);
    EXPECT_EQ(Joined(), "a.Alive a.Enabled b.Alive b.Enabled a.FirstFrame b.FirstFrame a.Fixed b.Fixed a.Update "
                        "b.Update a.After b.After");
}

TEST_F(HookTest, ActivatedDuringUpdateComesAliveAtOnceAndStartsNextFrame)
{
    HeadlessWorld world(0.02f);
    GameObject& sleeper = world.CreateObject("sleeper");
    sleeper.SetActive(false);
    AddRecorder(sleeper, "s");
    world.CreateObject("waker").AddComponent<Activator>().target = &sleeper;
    EXPECT_TRUE(HookLog().empty()) << "an inactive object's components get no hooks";

    world.Step(1);
    // Alive and Enabled come within the SetActive call, but the rest of that frame passes without
    // an Update or After for s.
    EXPECT_EQ(Joined(), "activate s.Alive s.Enabled");
    world.Step(1);
    EXPECT_EQ(Joined(), "activate s.Alive s.Enabled s.FirstFrame s.Fixed s.Update s.After");
}

TEST_F(HookTest, ParentActivationReachesChildren)
{
    HeadlessWorld world(0.02f);
    GameObject& parent = world.CreateObject("parent");
    GameObject& child = world.CreateObject("child", &parent);
    parent.SetActive(false);
    AddRecorder(child, "c");
    EXPECT_FALSE(child.ActiveInHierarchy());
    EXPECT_TRUE(child.ActiveSelf());
    EXPECT_TRUE(HookLog().empty());

    parent.SetActive(true);
    EXPECT_EQ(Joined(), "c.Alive c.Enabled");
    parent.SetActive(false);
    world.Step(2);
    EXPECT_EQ(Joined(), "c.Alive c.Enabled c.Disabled") << "no hooks while the parent is off";

    HookLog().clear();
    parent.SetActive(true);
    world.Step(1);
    // FirstFrame shows up only now, because no frame ran during the first spell of activity.
    EXPECT_EQ(Joined(), "c.Enabled c.FirstFrame c.Fixed c.Update c.After") << "alive only once";

    HookLog().clear();
    child.SetActive(false);
    parent.SetActive(false);
    parent.SetActive(true);
    EXPECT_EQ(Joined(), "c.Disabled") << "a child switched off itself stays off";
}

TEST_F(HookTest, DisabledComponentGetsAliveButNoFrames)
{
    HeadlessWorld world(0.02f);
    GameObject& o = world.CreateObject("o");
    o.SetActive(false);
    Recorder& r = AddRecorder(o, "r");
    r.SetEnabled(false);
    o.SetActive(true);
    world.Step(1);
    // Alive follows the object's activation, Enabled and FirstFrame the component's own switch.
    EXPECT_EQ(Joined(), "r.Alive");
    r.SetEnabled(true);
    world.Step(1);
    EXPECT_EQ(Joined(), "r.Alive r.Enabled r.FirstFrame r.Fixed r.Update r.After");
}

TEST_F(HookTest, DestroyDuringIterationIsSafe)
{
    HeadlessWorld world(0.02f);
    GameObject& killerObject = world.CreateObject("killer");
    Killer& killer = killerObject.AddComponent<Killer>();
    GameObject& later = world.CreateObject("later");
    AddRecorder(later, "later");
    GameObject& child = world.CreateObject("child", &later);
    AddRecorder(child, "child");
    killer.victims = {&later, &killerObject};
    Handle<GameObject> laterHandle(&later);
    world.Step(1);  // first frames run; the killer's Update destroys both before "later" updates

    EXPECT_FALSE(laterHandle);
    // Disabled goes from parent to child, Destroyed from child to parent. Neither recorder gets an
    // Update, since the killer was created first and updates first.
    EXPECT_EQ(Joined(),
              "later.Alive later.Enabled child.Alive child.Enabled later.FirstFrame child.FirstFrame later.Fixed "
              "child.Fixed later.Disabled child.Disabled child.Destroyed later.Destroyed");
    world.Step(3);
    EXPECT_EQ(world.ObjectCount(), 0);
}

TEST_F(HookTest, DuplicateDestroyingItselfInAliveStopsItsObject)
{
    HeadlessWorld world;
    GameObject& o = world.CreateObject("dup");
    // Kept off while the components are added, so that one activation then offers Alive to both in
    // turn.
    o.SetActive(false);
    o.AddComponent<SelfRemover>();
    AddRecorder(o, "after");
    o.SetActive(true);
    world.Step(1);
    EXPECT_EQ(Joined(), "remover.Alive") << "components after the one that destroyed the object get nothing";
}

TEST_F(HookTest, FixedStepsFollowTheAccumulator)
{
    struct Case
    {
        float frame;
        int frames;
        int fixedSteps;
    };
    // The fixed step is 0.02 s and the remainder carries over: with 0.05 s frames the first runs 2
    // steps and keeps 0.01 s, and the second has 0.06 s for 3 more, 5 in all.
    const Case cases[] = {{0.01f, 1, 0}, {0.01f, 2, 1}, {0.02f, 3, 3}, {0.05f, 2, 5}, {1.0f / 60, 60, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame << " x " << c.frames);
        HookLog().clear();
        HeadlessWorld world(c.frame);
        AddRecorder(world.CreateObject("o"), "r");
        world.Step(c.frames);
        int fixed = 0;
        for (const std::string& s : HookLog())
            fixed += s == "r.Fixed";
        EXPECT_EQ(fixed, c.fixedSteps);
    }
}

TEST_F(HookTest, LookupsFollowTheHierarchy)
{
    HeadlessWorld world;
    GameObject& root = world.CreateObject("root");
    GameObject& a = world.CreateObject("a", &root);
    GameObject& b = world.CreateObject("b", &a);
    GameObject& c = world.CreateObject("c", &root);
    Recorder& rb = AddRecorder(b, "b");
    Recorder& rc = AddRecorder(c, "c");
    // b is found through a before c is reached, although c is nearer to root.
    EXPECT_EQ(root.FindInChildren<Recorder>(), &rb) << "depth first";
    EXPECT_EQ(b.FindInParents<Recorder>(), &rb) << "the object itself first";
    EXPECT_EQ(a.FindInParents<Recorder>(), nullptr);
    a.SetActive(false);
    EXPECT_EQ(root.FindInChildren<Recorder>(), &rc) << "inactive children are skipped";
    EXPECT_EQ(root.FindInChildren<Recorder>(true), &rb);
    std::vector<Recorder*> all;
    world.FindAll(all);
    EXPECT_EQ(all, std::vector<Recorder*>{&rc});
    EXPECT_EQ(world.FindObject("c"), &c);
    EXPECT_EQ(world.FindObject("root/a/b"), nullptr) << "inactive objects are not found by name";
    // A path from a given object does reach inactive ones: a is still off here.
    EXPECT_EQ(root.FindChild("a/b"), &b);
}

TEST_F(HookTest, ReparentingKeepsWorldPlacement)
{
    HeadlessWorld world;
    GameObject& parent = world.CreateObject("parent");
    parent.SetPosition({10, 0, 0});
    parent.SetRotation(Quaternion::Euler(0, 90, 0));
    parent.SetLocalScale({2, 2, 2});
    GameObject& child = world.CreateObject("child");
    child.SetPosition({10, 0, 5});
    child.SetParent(&parent);
    EXPECT_EQ(child.Position(), Vector3(10, 0, 5));
    // The child lies 5 along world z from the parent. The parent's quarter turn about y makes that
    // -5 along its own x, and its scale of 2 halves it to -2.5.
    EXPECT_EQ(child.LocalPosition(), Vector3(-2.5f, 0, 0));
    child.SetParent(nullptr);
    EXPECT_EQ(child.Position(), Vector3(10, 0, 5));
    EXPECT_EQ(child.Parent(), nullptr);
    EXPECT_EQ(world.ActiveScene().Roots().back(), &child);
}

TEST_F(HookTest, DelayedDestroyWaitsForGameTime)
{
    struct Case
    {
        float timeScale;
        int frames;
        bool gone;
    };
    // 0.5 s takes 10 frames of 0.05 s, or 20 at half speed; the cases stay one frame away from
    // that, where rounding cannot decide the result.
    const Case cases[] = {{1.0f, 9, false}, {1.0f, 11, true}, {0.5f, 19, false}, {0.5f, 21, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.timeScale << " x " << c.frames);
        HeadlessWorld world(0.05f, c.timeScale);
        GameObject& o = world.CreateObject("doomed");
        Recorder& r = AddRecorder(o, "d");
        Handle<Recorder> handle(&r);
        Destroy(o, 0.5f);
        world.Step(c.frames);
        EXPECT_EQ(!handle, c.gone);
    }
}
