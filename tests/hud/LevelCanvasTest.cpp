// The level HUD: the countdown's minutes:seconds text, its re-binding and clock icon, the
// reward figures, and the shipped level HUD template as the mission demo wires it.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "app/GameTypes.h"
#include "core/GameManager.h"
#include "core/SoundManager.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "hud/LevelCanvas.h"
#include "services/ServiceLog.h"
#include "support/TempDir.h"

namespace
{
std::string Countdown(float time)
{
    char buffer[24];
    return std::string(buffer, FormatCountdown(time, buffer));
}
}  // namespace

TEST(LevelCanvas, CountdownShowsMinutesAndSecondsRoundedHalfToEven)
{
    struct Case
    {
        float time;
        const char* shown;
    };
    const Case cases[] = {
        {125.4f, "02:05"},
        {59.5f, "01:00"},  // halves go to the even second
        {0.5f, "00:00"},
        {1.5f, "00:02"},
        {2.5f, "00:02"},
        {0.9f, "00:01"},
        {3599.5f, "60:00"},
        {6000.0f, "100:00"},  // at least two digits, no cap on the minutes
        {-3.0f, "00:00"},     // a countdown never shows below zero
        {std::numeric_limits<float>::quiet_NaN(), "00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(Countdown(c.time), c.shown);
    }
    EXPECT_EQ(Countdown(std::numeric_limits<float>::infinity()), "33333333:20") << "a huge time still fits its buffer";
}

TEST(LevelCanvas, TimerIsTheSceneObjectNamedTimerAndTheClockFollowsIt)
{
    RegisterGameTypes();
    HeadlessWorld world;
    GameObject& root = world.CreateObject("Level HUD");
    root.SetActive(false);
    Text& assigned = world.CreateObject("Old Timer", &root).AddComponent<Text>();
    Image& clock = world.CreateObject("Clock", &assigned.Owner()).AddComponent<Image>();
    Text& named = world.CreateObject("Timer").AddComponent<Text>();
    LevelCanvas& canvas = root.AddComponent<LevelCanvas>();
    canvas.timerText = &assigned;
    root.SetActive(true);
    EXPECT_EQ(canvas.clockImage.Get(), &clock) << "looked up on the assigned text when it comes alive";

    world.Step(1);
    EXPECT_EQ(canvas.timerText.Get(), &named);
    canvas.SetTimeToText(125.4f, true);
    EXPECT_EQ(named.text, "02:05");
    EXPECT_TRUE(assigned.text.empty());
    canvas.SetTimeToText(0.0f, false);
    EXPECT_EQ(named.text, "00:00");
    EXPECT_FALSE(named.Enabled());
    EXPECT_FALSE(clock.Enabled());
    canvas.SetTimeToText(7.0f, true);
    EXPECT_TRUE(named.Enabled());
    EXPECT_TRUE(clock.Enabled());

    // A second level HUD removes itself; the first stays registered.
    Handle<LevelCanvas> second = &world.Spawn<LevelCanvas>("Second HUD");
    world.Step(1);
    EXPECT_FALSE(second);
    EXPECT_EQ(LevelCanvas::Canvas(), &canvas);
}

TEST(LevelCanvas, ShippedTemplateRunsTheMissionDemo)
{
    RegisterGameTypes();
    TempDir data;
    Paths::SetPersistentDataPath(data.path);
    Assets::SetRoot(STREETPAINT_TEST_ASSETS);
    Resources::ClearCache();
    ServiceLog::Clear();
    HeadlessWorld world;
    PrepareWorld(world);
    LogCapture log;
    const SceneLoadReport report = world.LoadScene("MissionDemo");
    ASSERT_TRUE(report.loaded) << report.error;
    EXPECT_EQ(report.problems, 0) << log.Dump();

    world.Step(60);  // inside the 1.5 s intro
    GameManager* mission = GameManager::Instance();
    ASSERT_NE(mission, nullptr);
    EXPECT_EQ(world.FindObject("Mission/Countdown"), nullptr) << "the HUD groups wait for the match";
    EXPECT_EQ(mission->mainPlayer.Get(), world.FindObject("Player"));

    world.Step(40);
    ASSERT_NE(world.FindObject("Mission/Countdown"), nullptr);
    EXPECT_TRUE(mission->onTimer);
    EXPECT_EQ(LevelCanvas::Canvas()->timerText->text, "00:20");
    EXPECT_EQ(LevelCanvas::Canvas()->timerText.Get(), world.FindObject("Timer")->GetComponent<Text>());

    // Pause and resume through the HUD's buttons.
    world.FindObject("Mission/Pause Button")->GetComponent<Button>()->Press();
    EXPECT_FLOAT_EQ(world.Time().timeScale, 0.1f);
    GameObject* pausePanel = world.FindObject("Mission/Pause Panel");
    ASSERT_NE(pausePanel, nullptr);
    pausePanel->FindChild("Resume")->GetComponent<Button>()->Press();
    EXPECT_FLOAT_EQ(world.Time().timeScale, 1.0f);
    EXPECT_FALSE(pausePanel->ActiveSelf());

    // The demo's button completes the mission: the panel, its figures and the win jingle.
    world.FindObject("Demo Controls/Complete Mission")->GetComponent<Button>()->Press();
    EXPECT_TRUE(mission->gameover);
    GameObject* complete = world.FindObject("Mission/Complete Panel");
    ASSERT_NE(complete, nullptr);
    EXPECT_EQ(complete->FindChild("Level reward Row/Value")->GetComponent<Text>()->text, "100");
    EXPECT_EQ(complete->FindChild("Health reward Row/Value")->GetComponent<Text>()->text, "100");
    EXPECT_EQ(world.FindObject("Mission/Pause Button"), nullptr);
    const AudioSource* jingle = SoundManager::Instance()->gameOverAudio.Get();
    ASSERT_NE(jingle, nullptr);
    ASSERT_NE(jingle->clip, nullptr);
    EXPECT_EQ(jingle->clip->name, "win_jingle");
    world.Step(60);  // the end-of-mission blend, no longer overridden by the countdown's
    AudioMixer* mixer = AudioMixer::Load("GameMixer");
    ASSERT_NE(mixer, nullptr);
    EXPECT_FLOAT_EQ(mixer->SnapshotWeight(*mixer->FindSnapshot("EndGame")), 1.0f);

    // Main menu, and from its stand-in back to the level left.
    complete->FindChild("Main Menu")->GetComponent<Button>()->Press();
    world.Step(2);
    EXPECT_EQ(world.ActiveScene().Name(), "MainMenuPlaceholder");
    world.FindObject("Menu/Back To Level")->GetComponent<Button>()->Press();
    world.Step(2);
    EXPECT_EQ(world.ActiveScene().Name(), "MissionDemo");

    // This time the countdown runs out: the failure panel with its text and jingle.
    world.Step(90 + 20 * 60 + 30);
    mission = GameManager::Instance();
    ASSERT_NE(mission, nullptr);
    EXPECT_TRUE(mission->gameover);
    GameObject* failedPanel = world.FindObject("Mission/Failed Panel");
    ASSERT_NE(failedPanel, nullptr);
    EXPECT_EQ(failedPanel->FindChild("Message")->GetComponent<Text>()->text, GameManager::TIME_UP_TEXT);
    EXPECT_EQ(SoundManager::Instance()->gameOverAudio->clip->name, "fail_jingle");
    EXPECT_EQ(log.CountAt(LogLevel::Error), 0) << log.Dump();
}
