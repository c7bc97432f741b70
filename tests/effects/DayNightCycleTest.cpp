// The day and night cycle: the clock, its text, the lighting it blends between midnight and
// noon, the street lights of the dark hours, the probe refresh, and bad data.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "app/GameTypes.h"
#include "effects/ColorGradient.h"
#include "effects/DayNightCycle.h"
#include "effects/TimeSpan.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/core/Serialization.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Text.h"

namespace
{
// Runs a DayNightCycle in a headless world and compares its clock, lights, fog, sky and probe with
// values worked out by hand. The fixture wires a cycle to all its targets, and black-to-white
// gradients such as this one turn the blend factor f into a colour that can be read back. Most
// tests set the speed and the clock, step the world and then look at the targets. Speed is clock
// seconds per real second, so at 60 frames a second a speed of 60 moves the clock by one second a
// frame. The tests at the end read gradients and times from scene text and play the demo scene.
ColorGradient BlackToWhite()
{
    ColorGradient g;
    g.keys = {{0.0f, Color::Black}, {1.0f, Color::White}};
    return g;
}

// Counts matching lines, where Mentions just tells whether there is one. The comparison's true
// adds 1 to the sum.
int Mentioning(const LogCapture& log, const std::string& part)
{
    int n = 0;
    for (const LogCapture::Line& line : log.Lines())
        n += line.text.find(part) != std::string::npos;
    return n;
}

// Alpha is not compared, so a difference there goes unnoticed.
void ExpectColorNear(const Color& got, const Color& want, float tolerance = 1e-4f)
{
    EXPECT_NEAR(got.r, want.r, tolerance);
    EXPECT_NEAR(got.g, want.g, tolerance);
    EXPECT_NEAR(got.b, want.b, tolerance);
}

// A cycle wired to a sun, a moon, two street lamps, a clock text, a probe and a sky
// material; the gradients run from black at f = 0 to white at f = 1, so a colour shows f.
class DayNight : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterGameTypes();
        sky = Materials::Define("DayNightTestSky", ShaderKind::Sky);
        GameObject& sunObject = world.CreateObject("Sun");
        sun = &sunObject.AddComponent<Light>();
        moon = &world.Spawn<Light>("Moon");
        moon->intensity = 0.3f;
        // A reference to the array's slot, so that the assignment below fills the fixture's
        // `lamps` and not a copy.
        for (Light*& lamp : lamps) {
            lamp = &world.Spawn<Light>("Lamp");
            lamp->type = LightType::Point;
        }
        text = &world.Spawn<Text>("Clock");
        probe = &world.Spawn<ReflectionProbe>("Probe");
        cycle = &world.Spawn<DayNightCycle>("Cycle");
        // All targets are set before the first step, so the cycle does not run with some of them
        // missing.
        cycle->sunTransform = &sunObject;
        cycle->sunLight = sun;
        cycle->nightLight = moon;
        cycle->extaNightLights = {lamps[0], lamps[1]};
        cycle->timeText = text;
        cycle->refProbe = probe;
        cycle->skyMat = sky;
        cycle->fogDay = Color::Gray;
        cycle->fogNight = Color::Blue;
        cycle->sunColor = BlackToWhite();
        cycle->moonColor = BlackToWhite();
        cycle->aimbentColor = BlackToWhite();
    }

    // The cycle's state with its clock standing at `time`.
    void StandAt(float time)
    {
        // At speed 0 a step works out text and lighting without moving the clock, so the results
        // belong to exactly `time`.
        cycle->speed = 0;
        cycle->time = time;
        world.Step(1);
    }

    const RenderSettings& Settings() { return RenderSystem::Of(world).settings; }
    // Both lamps must agree. If just one is lit, LampsOn and LampsOff are both false, so a
    // half-switched pair fails either check.
    bool LampsOn() const { return lamps[0]->Owner().ActiveSelf() && lamps[1]->Owner().ActiveSelf(); }
    bool LampsOff() const { return !lamps[0]->Owner().ActiveSelf() && !lamps[1]->Owner().ActiveSelf(); }

    // Declared before the world, so it is listening before the world is built and until after it
    // is destroyed.
    LogCapture log;
    HeadlessWorld world;  // 60 frames a second
    Material* sky = nullptr;
    Light* sun = nullptr;
    Light* moon = nullptr;
    Light* lamps[2] = {};
    Text* text = nullptr;
    ReflectionProbe* probe = nullptr;
    DayNightCycle* cycle = nullptr;
};
}  // namespace

TEST_F(DayNight, BlendsTheLightBetweenMidnightAndNoon)
{
    struct Case
    {
        float time;
        const char* clock;
        float intensity;
        float sunIntensity;
        float exposure;
        float sunDirY;  // height of the direction the sun shines: -1 straight down, +1 up from below
    };
    // Intensity falls in a straight line from 1 at noon to 0 at midnight. At 16:00 it is 1 - 14400
    // / 43200 = 2/3, so f, its square, is 4/9. The sun's intensity is 0.5 + 2f and the exposure
    // 0.1 + 1.4f. The sun turns once a day, so its height is the cosine of the day's angle: 16:00
    // is 240 degrees, which gives -0.5.
    const Case cases[] = {
        {0.0f, "00:00", 0.0f, 0.5f, 0.1f, 1.0f},
        {21600.0f, "06:00", 0.5f, 1.0f, 0.45f, 0.0f},
        {43200.0f, "12:00", 1.0f, 2.5f, 1.5f, -1.0f},
        {57600.0f, "16:00", 2.0f / 3.0f, 0.5f + 2.0f * 4.0f / 9.0f, 0.1f + 1.4f * 4.0f / 9.0f, -0.5f},
        {64800.0f, "18:00", 0.5f, 1.0f, 0.45f, 0.0f},
        {75600.0f, "21:00", 0.25f, 0.625f, 0.1875f, 0.7071068f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock);
        StandAt(c.time);
        // The colours and strengths follow the square of the intensity, so the light stays low for
        // longer around midnight.
        const float f = c.intensity * c.intensity;
        EXPECT_EQ(text->text, c.clock);
        EXPECT_NEAR(cycle->intensity, c.intensity, 1e-5f);
        EXPECT_NEAR(sun->intensity, c.sunIntensity, 1e-5f);
        EXPECT_NEAR(sky->GetFloat(PROP_EXPOSURE), c.exposure, 1e-5f);
        EXPECT_NEAR(sun->Direction().y, c.sunDirY, 1e-4f);
        ExpectColorNear(Settings().fogColor, Color::Lerp(Color::Blue, Color::Gray, f));
        ExpectColorNear(sun->color, Color(f, f, f));
        ExpectColorNear(moon->color, Color(f, f, f));
        ExpectColorNear(Settings().ambientLight, Color(f, f, f));
    }
}

TEST_F(DayNight, ClockTextShowsHoursAndMinutes)
{
    struct Case
    {
        float time;
        const char* clock;
    };
    // Seconds are cut off and not rounded: 59.9 still shows 00:00. 45296 is 12 * 3600 + 34 * 60 +
    // 56, so it shows 12:34.
    const Case cases[] = {
        {0.0f, "00:00"},     {59.9f, "00:00"},    {60.0f, "00:01"},    {3599.0f, "00:59"},  {3600.0f, "01:00"},
        {45296.0f, "12:34"}, {86339.0f, "23:58"}, {86399.0f, "23:59"}, {86400.0f, "00:00"},  // no day count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        StandAt(c.time);
        EXPECT_EQ(text->text, c.clock);
        // At 86400 the text has gone back to 00:00 while the time itself still reads 86400, since
        // the clock restarts only beyond that value.
        EXPECT_NEAR(cycle->currTime.TotalSeconds(), c.time, 1e-3);
    }
}

TEST_F(DayNight, AtSpeedSixtyTheTextChangesEverySecond)
{
    cycle->speed = 60;  // one real minute is one clock hour
    cycle->time = 36000.0f;
    world.Step(1);
    EXPECT_EQ(text->text, "10:00");
    std::string shown = text->text;
    int changes = 0;
    // The clock stands at 36001 after the first step. 300 more steps of one second bring it to
    // 36301, or 10:05, passing five full minutes on the way.
    for (int frame = 0; frame < 300; ++frame) {
        world.Step(1);
        if (text->text != shown) {
            ++changes;
            shown = text->text;
        }
    }
    EXPECT_EQ(changes, 5);
    EXPECT_EQ(text->text, "10:05");
}

TEST_F(DayNight, PassingMidnightRestartsTheClockAndCountsADay)
{
    cycle->speed = 60;  // one clock second a frame
    cycle->time = 86398.0f;
    // 86398 plus two steps is exactly 86400, which does not yet count as past midnight; the third
    // step does.
    world.Step(2);
    EXPECT_EQ(cycle->days, 0) << "86400 itself is still the old day";
    world.Step(1);
    EXPECT_EQ(cycle->days, 1);
    EXPECT_LT(cycle->time, 1.0f);
    EXPECT_EQ(text->text, "00:00");
    EXPECT_NEAR(cycle->intensity, 0.0f, 1e-4f);
}

TEST_F(DayNight, ChangeToNightAndDayStandJustAfterMidnightAndNoon)
{
    cycle->speed = 60;
    cycle->time = 30000.0f;
    world.Step(1);
    cycle->ChangeToNight();
    // Checked without a step in between: the call itself moves the clock and updates the lighting.
    // The same goes for ChangeToDay below.
    EXPECT_NEAR(cycle->time, 1.0f, 1e-4f);
    EXPECT_EQ(Settings().fogColor, cycle->fogNight);
    EXPECT_NEAR(sun->intensity, 0.5f, 1e-4f);
    cycle->ChangeToDay();
    EXPECT_NEAR(cycle->time, 43201.0f, 1e-2f);
    EXPECT_EQ(Settings().fogColor, cycle->fogDay);
    EXPECT_NEAR(sun->intensity, 2.5f, 1e-4f);
    EXPECT_EQ(text->text, "12:00");
}

// The dark hours are below 17000 and above 70000 clock seconds; the lamps follow at the
// next probe refresh, which still sees the previous step's `day`.
TEST_F(DayNight, NightLightsFollowTheDarkHoursAtTheNextRefresh)
{
    struct Case
    {
        const char* name;
        float time;
        bool lampsBefore;  // each case starts them the wrong way round
        bool dark;         // after one step
    };
    // A step adds two clock seconds: 69990 becomes 69992, still light, while 69999 becomes 70001,
    // dark. In the morning 16990 becomes 16992, still dark, and 16999 becomes 17001, light.
    const Case cases[] = {
        {"dusk, just under", 69990.0f, true, false},
        {"dusk, just over", 69999.0f, false, true},
        {"dawn, just under", 16990.0f, false, true},
        {"dawn, just over", 16999.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (Light* lamp : lamps)
            lamp->Owner().SetActive(c.lampsBefore);
        cycle->speed = 120;  // two clock seconds a frame
        cycle->time = c.time;
        // With the timer at zero the first step cannot refresh, so it updates `day` and leaves the
        // lamps as they were.
        cycle->updateTimer = 0.0f;
        world.Step(1);
        cycle->speed = 0;
        // Despite its name, `day` is true in the dark hours.
        EXPECT_EQ(cycle->day, c.dark);
        const int refreshes = probe->renderCount;
        // Just over the thousand at which a refresh is due. The clock is stopped by now, so the
        // refresh is all that the next step adds.
        cycle->updateTimer = 1000.5f;  // the next step refreshes
        world.Step(1);
        EXPECT_EQ(probe->renderCount, refreshes + 1);
        EXPECT_EQ(c.dark ? LampsOn() : LampsOff(), true);
    }
}

TEST_F(DayNight, LampsSwitchOneRefreshLateWhenDuskAndARefreshMeet)
{
    for (Light* lamp : lamps)
        lamp->Owner().SetActive(false);
    cycle->speed = 600;  // ten clock seconds a frame
    cycle->time = 69995.0f;
    // One step of ten seconds takes the clock to 70005 and this timer to 1005, so nightfall and
    // the refresh come in the same step.
    cycle->updateTimer = 995.0f;
    world.Step(1);
    EXPECT_TRUE(cycle->day) << "the dark hours have begun";
    EXPECT_TRUE(LampsOff()) << "the refresh of this step saw the day before";
    // At ten clock seconds a frame, the next refresh is due after about a hundred frames. The
    // limit of 101 ends the loop if the lamps stay off.
    for (int frame = 0; frame < 101 && LampsOff(); ++frame)
        world.Step(1);
    EXPECT_TRUE(LampsOn());
    EXPECT_GT(cycle->time, 70995.0f) << "a thousand clock seconds later";
}

TEST_F(DayNight, ProbeRefreshesEveryThousandClockSecondsOnGameTime)
{
    struct Case
    {
        int speed;
        float timeScale;
        int refreshes;  // in 420 frames
    };
    // 1440 clock seconds a second is 24 a frame: a refresh every 42 frames.
    const Case cases[] = {{1440, 1.0f, 10}, {1440, 0.5f, 5}, {1440, 0.1f, 1}, {0, 1.0f, 0}, {60, 1.0f, 0}};
    // Time scale 0.5 gives 12 clock seconds a frame and a refresh every 84 frames, five in 420.
    // Scale 0.1 gives 2.4 a frame, so the first refresh comes at frame 417. Speed 60 adds up to
    // 420 clock seconds, too few for one.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " at time scale " << c.timeScale);
        world.Time().timeScale = c.timeScale;
        cycle->speed = c.speed;
        cycle->time = 30000.0f;
        // Reset so that the time left over from one case does not bring the next one's refresh
        // forward.
        cycle->updateTimer = 0.0f;
        const int before = probe->renderCount;
        world.Step(420);
        EXPECT_EQ(probe->renderCount - before, c.refreshes);
    }
}

TEST_F(DayNight, ClockTimesThatAreNoNumbersStartAtMidnight)
{
    const float wrong[] = {std::numeric_limits<float>::quiet_NaN(), -5.0f, -std::numeric_limits<float>::infinity()};
    for (float time : wrong) {
        SCOPED_TRACE(time);
        log.Clear();
        HeadlessWorld fresh;  // each cycle reports its fault once
        DayNightCycle& c = fresh.Spawn<DayNightCycle>("Cycle");
        Light& light = fresh.Spawn<Light>("Sun");
        c.sunTransform = &light.Owner();
        c.sunLight = &light;
        c.sunColor = BlackToWhite();
        c.speed = 60;
        c.time = time;
        fresh.Step(3);
        EXPECT_TRUE(log.Mentions("is no clock time")) << log.Dump();
        EXPECT_NEAR(c.time, 3.0f, 1e-3f) << "midnight, then three steps";
        // A NaN time would carry through into the intensity, the sun's direction and its
        // brightness, so each of them is checked.
        EXPECT_TRUE(std::isfinite(c.intensity));
        EXPECT_TRUE(light.Direction().IsFinite());
        EXPECT_TRUE(std::isfinite(light.intensity));
        EXPECT_EQ(Mentioning(log, "is no clock time"), 1) << "once, not every frame";
    }
}

TEST_F(DayNight, ABackwardClockStandsStill)
{
    cycle->speed = -600;
    cycle->time = 50000.0f;
    world.Step(10);
    // A negative speed leaves the time exactly where it was, with no step back and no jump to
    // midnight.
    EXPECT_FLOAT_EQ(cycle->time, 50000.0f);
    EXPECT_TRUE(log.Mentions("would run the clock backwards")) << log.Dump();
}

TEST_F(DayNight, EmptyGradientsAndMissingTargetsAreLoggedOnceAndLeftAlone)
{
    cycle->sunColor.keys.clear();
    cycle->aimbentColor.keys.clear();
    // A colour the black-to-white gradients cannot produce, so it shows that an empty gradient
    // leaves the light untouched.
    sun->color = Color::Red;
    const Color ambientBefore = Settings().ambientLight;
    Destroy(text->Owner());
    Destroy(probe->Owner());
    Destroy(lamps[1]->Owner());
    cycle->skyMat = nullptr;
    cycle->speed = 1440;
    cycle->time = 43000.0f;
    // 120 steps of 24 seconds reach 45880, just past noon, where f is about 0.88. Refreshes fall
    // due twice on the way, which brings up the missing probe and lamp.
    world.Step(120);
    EXPECT_EQ(sun->color, Color::Red);
    EXPECT_EQ(Settings().ambientLight, ambientBefore);
    const float f = cycle->intensity * cycle->intensity;
    EXPECT_GT(f, 0.5f);
    EXPECT_NEAR(sun->intensity, 0.5f + 2.0f * f, 1e-4f) << "the rest of the lighting goes on";
    for (const char* part : {"sunColor has no colour keys", "aimbentColor has no colour keys", "no timeText",
                             "no reflection probe", "no skyMat", "extaNightLights is missing"})
        EXPECT_TRUE(log.Mentions(part)) << part << "\n" << log.Dump();
    // Exactly the six messages above, although the cycle met most of these gaps on each of the 120
    // steps.
    EXPECT_EQ(log.CountAt(LogLevel::Warning), 6) << log.Dump();
}

TEST(DayNightData, GradientsAndTimesFromSceneData)
{
    RegisterGameTypes();
    LogCapture log;
    HeadlessWorld world;
    const char* scene = R"({"objects": [{"name": "Cycle", "components": [{"type": "DayNightCycle",
        "time": 30000, "speed": 0, "currTime": "01:02:03.5",
        "sunColor": [[1, "#ffffff"], [0, "#000000"], {"time": 0.5, "color": [1, 0, 0]}],
        "moonColor": [], "aimbentColor": [[1.5, "#ffffff"]]}]}]})";
    const SceneLoadReport report = world.LoadSceneFromText("Cycle", scene);
    ASSERT_TRUE(report.loaded);
    // The two problems are the empty moonColor list and the aimbentColor key at 1.5. Both
    // gradients stay empty, while the scene still loads.
    EXPECT_EQ(report.problems, 2) << log.Dump();
    EXPECT_TRUE(log.Mentions("an empty list")) << log.Dump();
    EXPECT_TRUE(log.Mentions("outside 0..1")) << log.Dump();
    DayNightCycle* cycle = world.FindObject("Cycle")->GetComponent<DayNightCycle>();
    ASSERT_NE(cycle, nullptr);
    // 1 * 3600 + 2 * 60 + 3 is 3723 seconds, and the ".5" adds half a second of ticks.
    EXPECT_EQ(cycle->currTime.ticks, (3723 * TimeSpan::TICKS_PER_SECOND) + TimeSpan::TICKS_PER_SECOND / 2);
    const ColorGradient& g = cycle->sunColor;
    ASSERT_EQ(g.keys.size(), 3u);
    EXPECT_EQ(g.keys.front().time, 0.0f) << "keys are put in order";
    // The keys were given out of order and in both accepted forms. Sorted, they run black, red at
    // 0.5, white, so 0.25 is half way to red and 0.75 half way from red to white.
    ExpectColorNear(g.Evaluate(0.25f), Color(0.5f, 0.0f, 0.0f));
    ExpectColorNear(g.Evaluate(0.75f), Color(1.0f, 0.5f, 0.5f));
    ExpectColorNear(g.Evaluate(-1.0f), Color::Black);
    // A NaN takes the first key's colour, as times before the first key do.
    ExpectColorNear(g.Evaluate(std::numeric_limits<float>::quiet_NaN()), Color::Black);
    ExpectColorNear(g.Evaluate(2.0f), Color::White);
    EXPECT_TRUE(cycle->moonColor.Empty());
    EXPECT_TRUE(cycle->aimbentColor.Empty());
    // What the dump writes reads back the same.
    LoadContext ctx("round trip");
    ColorGradient back;
    ASSERT_TRUE(FieldTraits<ColorGradient>::Read(FieldValue(*cycle, "sunColor"), back, ctx));
    ASSERT_EQ(back.keys.size(), 3u);
    ExpectColorNear(back.Evaluate(0.75f), g.Evaluate(0.75f));
    EXPECT_EQ(FieldValue(*cycle, "currTime"), "01:02:03.5000000");
}

TEST(DayNightData, TimeSpanTextForm)
{
    struct Case
    {
        double seconds;
        const char* text;
    };
    // The day count and the seven-digit fraction appear only when they are not zero. 90061.25 is
    // 86400 + 3600 + 60 + 1.25, hence one day and 01:01:01.25.
    const Case cases[] = {
        {0.0, "00:00:00"},
        {45296.0, "12:34:56"},
        {1.5, "00:00:01.5000000"},
        {86400.0, "1.00:00:00"},
        {90061.25, "1.01:01:01.2500000"},
        {-3600.0, "-01:00:00"},
        {0.0004, "00:00:00"},
        {0.0005, "00:00:00.0010000"},  // rounded to the millisecond
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TimeSpan span = TimeSpan::FromSeconds(c.seconds);
        char text[48];
        span.Format(text, sizeof text);
        EXPECT_STREQ(text, c.text);
        TimeSpan back;
        ASSERT_TRUE(TimeSpan::Parse(text, back));
        // FromSeconds has already rounded to the millisecond, so the text holds the whole value
        // and reads back exactly equal.
        EXPECT_EQ(back, span);
    }
    TimeSpan untouched;
    // Among those refused are a lone number, 60 minutes, 24 hours and a day count set off by a
    // colon, where a dot is expected.
    for (const char* wrong : {"", "12", "12:60", "24:00:00", "1:2:3:4", "ab:cd", "12:00:00.", "-"})
        EXPECT_FALSE(TimeSpan::Parse(wrong, untouched)) << wrong;
    // NaN, and values too large for the tick count, become zero.
    EXPECT_EQ(TimeSpan::FromSeconds(std::numeric_limits<double>::quiet_NaN()).ticks, 0);
    EXPECT_EQ(TimeSpan::FromSeconds(1e300).ticks, 0);
}

// The shipped demo: from 16:00 at a day a minute, fifteen seconds later it is 22:00, dark,
// with the street lamps on.
TEST(DayNightData, DemoSceneTurnsLateAfternoonIntoNight)
{
    RegisterGameTypes();
    Assets::SetRoot(STREETPAINT_TEST_ASSETS);
    LogCapture log;
    HeadlessWorld world;
    PrepareWorld(world);
    const SceneLoadReport report = world.LoadScene("DayNightDemo");
    ASSERT_TRUE(report.loaded) << report.error;
    EXPECT_EQ(report.problems, 0) << log.Dump();
    world.Step(1);
    DayNightCycle* cycle = world.FindFirst<DayNightCycle>();
    ASSERT_NE(cycle, nullptr);
    ASSERT_EQ(cycle->extaNightLights.size(), 4u);
    const Light* lamp = cycle->extaNightLights.front().Get();
    ASSERT_NE(lamp, nullptr);
    EXPECT_FALSE(lamp->Owner().ActiveSelf());
    EXPECT_FALSE(cycle->day);
    // With the step above this makes 900 frames, or 15 s. At 24 clock seconds a frame that is
    // 21600 s, six hours on from 16:00.
    world.Step(899);
    EXPECT_EQ(cycle->timeText.Get()->text, "22:00");
    EXPECT_TRUE(cycle->day);
    EXPECT_TRUE(lamp->Owner().ActiveSelf());
    EXPECT_LT(cycle->sunLight.Get()->color.r, 0.01f) << "the sun has set";
    // With no warning at all, the demo's cycle has every target and gradient it asks for.
    EXPECT_EQ(log.CountAt(LogLevel::Warning), 0) << log.Dump();
}
