/*
 * Steps a headless world frame by frame and checks where tweens leave scale, rotation and anchored
 * position. Most tests start a tween through the static Tweens calls, advance a counted number of
 * frames at 60 per second, and compare the target with a value worked out from the elapsed time.
 * Others load a UiTween or CutScene from JSON and drive it as scene data would. Frame counts and
 * durations belong together: changing one means recalculating the other.
 */
#include "engine/tween/CutScene.h"
#include "engine/tween/Tweens.h"
#include "engine/tween/UiTween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiRect.h"
#include "ui/UiTestKit.h"

namespace
{
class Tweening : public UiTest
{
protected:
    // The 10 degree tilt keeps the starting rotation away from identity, so a tween that reset the
    // rotation instead of restoring it would be noticed.
    GameObject& Thing(Vector3 scale = {1, 1, 1})
    {
        GameObject& o = world.CreateObject("Thing");
        o.SetLocalScale(scale);
        o.SetLocalRotation(Quaternion::Euler(0, 0, 10));
        return o;
    }
    UiRect& Panel()
    {
        GameObject& canvas = world.CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        GameObject& panel = world.CreateObject("Panel", &canvas);
        UiRect& r = panel.AddComponent<UiRect>();
        // Neither coordinate is zero, so a move that touches the wrong axis or starts from the
        // origin shows up.
        r.SetAnchoredPosition({30.0f, -663.0f});
        return r;
    }
};

// Completion callback in the plain function and context form; `context` must point to an int that
// outlives the tween.
void Count(void* context)
{
    ++*static_cast<int*>(context);
}
}  // namespace

TEST_F(Tweening, PunchesEndExactlyAtTheirStartValue)
{
    struct Case
    {
        float duration;
        int vibrato;
        float elasticity;
        // Each count is the duration in frames plus one: 0.3 s is 18 frames, so 19; 0.2 s is 12,
        // so 13.
        int frames;  // at 60 fps, past the end
    };
    // The NPC's punch (0.3 s, vibrato 5, elasticity 2) and the swatch's (0.3 s, 10, 1; 0.2 s, 2, 1).
    const Case cases[] = {
        {0.3f, 5, 2.0f, 19}, {0.3f, 10, 1.0f, 19}, {0.2f, 2, 1.0f, 13}, {0.25f, 0, 0.0f, 16}, {0.0f, 5, 1.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.duration << " s, vibrato " << c.vibrato << ", elasticity "
                                        << c.elasticity);
        // The uneven scale shows that each axis returns to its own start and not to a shared
        // value.
        GameObject& o = Thing({1.0f, 2.0f, 1.0f});
        const Quaternion startRotation = o.LocalRotation();
        Tweens::PunchScale(o, {1.5f, 1.5f, 1.5f}, c.duration, c.vibrato, c.elasticity);
        const TweenId spin = Tweens::PunchRotation(o, {30, 30, 30}, c.duration, c.vibrato, c.elasticity);
        bool moved = false;
        for (int i = 0; i < c.frames; ++i) {
            Frame();
            moved = moved || o.LocalScale() != Vector3(1.0f, 2.0f, 1.0f);
        }
        // A punch with a duration must move the object at some point, even with vibrato 0; one of
        // zero length must never show an offset.
        EXPECT_EQ(moved, c.duration > 0.0f);
        const Vector3 s = o.LocalScale();
        // Exact comparison on purpose: a tiny error left by each punch would add up over many of
        // them.
        EXPECT_EQ(s.x, 1.0f);
        EXPECT_EQ(s.y, 2.0f);
        EXPECT_EQ(s.z, 1.0f);
        const Quaternion q = o.LocalRotation();
        EXPECT_FLOAT_EQ(q.z, startRotation.z);
        EXPECT_FLOAT_EQ(q.w, startRotation.w);
        EXPECT_FALSE(Tweens::IsActive(spin));
    }
}

TEST_F(Tweening, APunchDuringAPunchStillReturnsToTheFirstStart)
{
    GameObject& o = Thing();
    Tweens::PunchScale(o, {1.5f, 1.5f, 1.5f}, 0.3f, 5, 2.0f);
    Frame(4);
    // Confirms the first punch is off its start here; otherwise the second would begin at rest and
    // the test would prove nothing.
    ASSERT_NE(o.LocalScale(), Vector3::One());
    Tweens::PunchScale(o, {1.5f, 1.5f, 1.5f}, 0.3f, 5, 2.0f);
    // The second punch takes the place of the first instead of running beside it, yet has to
    // return to the first one's start, not to the displaced scale it found.
    EXPECT_EQ(Tweens::ActiveCount(), 1);
    Frame(20);
    EXPECT_EQ(o.LocalScale(), Vector3::One());
}

TEST_F(Tweening, AnchoredMoveLandsOnItsTarget)
{
    UiRect& r = Panel();
    const TweenId id = Tweens::AnchorPosY(r, 0.0f, 0.25f);
    int done = 0;
    Tweens::OnComplete(id, &Count, &done);
    // 7 of 15 frames, just short of halfway. Only the bounds are checked, so the default ease may
    // have any shape that stays between start and target.
    Frame(7);
    const Vector2 mid = r.AnchoredPosition();
    EXPECT_GT(mid.y, -663.0f);
    EXPECT_LT(mid.y, 0.0f);
    EXPECT_FLOAT_EQ(mid.x, 30.0f);  // a vertical move leaves x alone
    Frame(8);                       // 15 frames: 0.25 s
    EXPECT_EQ(r.AnchoredPosition(), Vector2(30.0f, 0.0f));
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(Tweens::IsActive(id));

    // Closing and reopening at once: the newer move wins and the panel ends open.
    Tweens::AnchorPosY(r, -663.0f, 0.25f);
    Frame(2);
    Tweens::AnchorPos(r, {0.0f, 0.0f}, 0.25f, Ease::Linear);
    // One frame more than the 15 the new move needs. The closing move would also have ended by
    // now, after 2 + 16 frames, so if it were still running the panel would be pulled back to
    // -663.
    Frame(16);
    EXPECT_EQ(r.AnchoredPosition(), Vector2(0.0f, 0.0f));
}

TEST_F(Tweening, PauseHoldsAndTimeScaleStretches)
{
    UiRect& r = Panel();
    const TweenId id = Tweens::AnchorPosY(r, 0.0f, 1.0f, Ease::Linear);
    Frame(30);
    const float half = r.AnchoredPosition().y;
    EXPECT_NEAR(half, -663.0f / 2.0f, 1.0f);
    Tweens::Pause(id);
    Frame(60);
    EXPECT_EQ(r.AnchoredPosition().y, half);
    EXPECT_TRUE(Tweens::IsActive(id));
    EXPECT_FALSE(Tweens::IsPlaying(id));
    Tweens::Play(id);
    // At a tenth of the speed the rest takes ten times as long, unless on real time.
    world.Time().timeScale = 0.1f;
    // 30 frames are 0.5 s of real time but 0.05 s for the tween, a twentieth of the 663 units:
    // from -331.5 to about -298.
    Frame(30);
    EXPECT_NEAR(r.AnchoredPosition().y, -663.0f / 2.0f + 663.0f / 20.0f, 1.0f);
    Tweens::SetUnscaled(id, true);
    // 0.5 s and 0.05 s have been played, leaving 0.45 s. On real time 25 frames fall two short of
    // the end, and the 3 after that pass it.
    Frame(25);  // 0.45 s left: 27 real frames
    EXPECT_TRUE(Tweens::IsActive(id));
    Frame(3);
    EXPECT_FALSE(Tweens::IsActive(id));
    EXPECT_EQ(r.AnchoredPosition().y, 0.0f);
}

TEST_F(Tweening, KillStopsWhereItIsAndCompleteJumpsToTheEnd)
{
    GameObject& o = Thing();
    int done = 0;
    const TweenId grow = Tweens::Scale(o, {2, 2, 2}, 1.0f, Ease::Linear);
    Tweens::OnComplete(grow, &Count, &done);
    Frame(30);
    Tweens::Kill(grow);
    const Vector3 stopped = o.LocalScale();
    Frame(60);
    EXPECT_EQ(o.LocalScale(), stopped);
    // Kill drops the completion callback too, so `done` first rises with the completed punch
    // below.
    EXPECT_EQ(done, 0);

    const TweenId punch = Tweens::PunchScale(o, {1, 1, 1}, 1.0f);
    Tweens::OnComplete(punch, &Count, &done);
    Frame(10);
    Tweens::Complete(punch);
    EXPECT_EQ(o.LocalScale(), stopped);  // a completed punch is back at its start
    EXPECT_EQ(done, 1);

    // Every tween of a destroyed object goes away with it.
    Tweens::Scale(o, {3, 3, 3}, 1.0f);
    Tweens::PunchRotation(o, {0, 0, 45}, 1.0f);
    // Scale and rotation are separate properties, so these two tweens run side by side instead of
    // one replacing the other.
    EXPECT_EQ(Tweens::ActiveCount(), 2);
    world.Destroy(o);
    Frame();
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(Tweening, SlotsAreReusedOnceWarm)
{
    GameObject& o = Thing();
    Tweens::PunchScale(o, {1, 1, 1}, 0.05f);
    // 0.05 s is 3 frames, so 5 are enough for the tween to end and give its slot back.
    Frame(5);
    TweenSystem& tweens = world.System<TweenSystem>();
    const size_t capacity = tweens.Capacity();
    for (int round = 0; round < 50; ++round) {
        Tweens::PunchScale(o, {1, 1, 1}, 0.05f);
        Tweens::Scale(o, {1, 1, 1}, 0.05f);
        Frame(5);
    }
    // The warm-up ran a single tween while each round starts two, so the pool may grow to 2 slots.
    // Beyond that, 100 further tweens must not enlarge it.
    EXPECT_EQ(tweens.Capacity(), std::max<size_t>(capacity, 2));
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(Tweening, DataTweenPlaysPausesAndYoyos)
{
    Load(R"({"objects":[{"name":"Canvas","components":[{"type":"Canvas"}],"children":[
      {"name":"Timer","components":[{"type":"UiRect"},{"type":"Text","text":"00:51"},
        {"type":"UiTween","kind":"Scale","to":[1.5,1.5,1],"duration":0.5,"ease":"Linear","loops":-1,"loopType":"Yoyo"}]}]}]})");
    Frame();
    UiTween& pulse = Find<UiTween>("Canvas/Timer");
    GameObject& timer = pulse.Owner();
    EXPECT_FALSE(pulse.IsPlaying());
    pulse.Play();
    // Half of the 30 frame leg from 1 to 1.5, hence 1.25. Calling Play again while it runs must
    // not restart it, or the next check would read 1.25 instead of 1.5.
    Frame(15);
    EXPECT_NEAR(timer.LocalScale().x, 1.25f, 1e-3f);
    // Played every frame while the time is short, paused every frame when it is not.
    pulse.Play();
    Frame(15);
    EXPECT_NEAR(timer.LocalScale().x, 1.5f, 1e-3f);
    Frame(15);
    EXPECT_NEAR(timer.LocalScale().x, 1.25f, 1e-3f);  // on its way back
    pulse.Pause();
    pulse.Pause();
    Frame(40);
    EXPECT_NEAR(timer.LocalScale().x, 1.25f, 1e-3f);
    EXPECT_TRUE(pulse.IsPaused());
    pulse.Play();
    // Resumes on the way down: the remaining 15 frames of the return leg take 1.25 to 1.
    Frame(15);
    EXPECT_NEAR(timer.LocalScale().x, 1.0f, 1e-3f);
    pulse.Kill();
    pulse.Play();  // a fresh start begins from the first value
    Frame(30);
    EXPECT_NEAR(timer.LocalScale().x, 1.5f, 1e-3f);
    // Switched off it holds; switched on again it goes on from there.
    timer.SetActive(false);
    Frame(10);
    EXPECT_NEAR(timer.LocalScale().x, 1.5f, 1e-3f);
    timer.SetActive(true);
    // The pulse was switched off at its turning point, so 15 frames bring it halfway back.
    Frame(15);
    EXPECT_NEAR(timer.LocalScale().x, 1.25f, 1e-3f);
}

TEST_F(Tweening, CutSceneReadsItsDurationAndFinishes)
{
    Load(R"({"objects":[
      {"name":"Intro","components":[{"type":"CutScene","duration":2.5,"playOnEnable":true,
        "onFinished":[{"target":"done","call":"Bump"}]}]},
      {"name":"Bad","components":[{"type":"CutScene","duration":-1}]},
      {"name":"Done","id":"done","components":[{"type":"ClickCounter"}]}]})");
    CutScene& intro = Find<CutScene>("Intro");
    EXPECT_FLOAT_EQ(intro.Duration(), 2.5f);
    // A negative duration in the data is read as zero.
    EXPECT_FLOAT_EQ(Find<CutScene>("Bad").Duration(), 0.0f);
    // 2.5 s is 150 frames, so the scene is still playing after 149 and ends on the next.
    Frame(149);
    EXPECT_TRUE(intro.IsPlaying());
    Frame(1);
    EXPECT_FALSE(intro.IsPlaying());
    EXPECT_EQ(Find<ClickCounter>("Done").clicks, 1);
    // Longer than another full run of 150 frames, so a scene that looped or reported its end twice
    // would raise the count.
    Frame(200);
    EXPECT_EQ(Find<ClickCounter>("Done").clicks, 1);
}

// Two worlds at once (a test beside the game, a preview scene): a tween lives in its
// target's world, and its id reaches it whichever world is current.
TEST_F(Tweening, ATweenBelongsToItsTargetsWorld)
{
    GameObject& a = Thing();
    const TweenId first = Tweens::Scale(a, {2, 2, 2}, 1.0f);
    {
        HeadlessWorld other;  // current from here on
        GameObject& b = other.CreateObject("Other");
        const TweenId second = Tweens::Scale(b, {3, 3, 3}, 1.0f);
        const TweenId early = Tweens::Scale(a, {4, 4, 4}, 0.5f);  // replaces `first`
        EXPECT_FALSE(Tweens::IsActive(first));
        EXPECT_TRUE(Tweens::IsActive(early));
        EXPECT_TRUE(Tweens::IsActive(second));
        EXPECT_FALSE(early == second);  // same slot number in each world, still apart
        // 31 frames pass the 0.5 s of `early` by one.
        world.Step(31);                 // only a's world moves on
        EXPECT_EQ(a.LocalScale(), Vector3(4, 4, 4));
        EXPECT_EQ(b.LocalScale(), Vector3(1, 1, 1));
        Tweens::Kill(second);
        EXPECT_FALSE(Tweens::IsActive(second));
    }
    // `other` is gone by now; tweens on the surviving world must still start and be found.
    const TweenId late = Tweens::Scale(a, {1, 1, 1}, 1.0f);
    EXPECT_TRUE(Tweens::IsActive(late));
    // With true as the second argument the tween jumps to its end value before it goes, so no
    // frame is needed here.
    Tweens::Kill(late, true);
    EXPECT_EQ(a.LocalScale(), Vector3(1, 1, 1));
}
