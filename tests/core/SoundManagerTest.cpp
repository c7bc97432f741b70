// The end-of-mission sound: one manager per scene, a random jingle of the right list on its
// audio source, blends over its transition time, and what it does with missing pieces.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/GameTypes.h"
#include "core/SoundManager.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"

namespace
{
// Checks that a SoundManager puts a random clip of the win or failure list on its audio source,
// and that it blends a mixer to a snapshot over its transition time. Clips are short tones made in
// memory, 800 samples at 8000 Hz or a tenth of a second, so no asset files are needed and a clip's
// name tells which one was chosen. The tests also cover a second manager in the scene, and calls
// made with no source, clip, snapshot or manager.
AudioClip* Tone(const std::string& name)
{
    return AudioClip::Create(name, 1, 8000, std::vector<int16_t>(800, 1000));
}
}  // namespace

TEST(SoundManager, PlaysARandomJingleOfEachListOnItsSource)
{
    RegisterGameTypes();
    HeadlessWorld world;
    Random::Seed(3);
    GameObject& o = world.CreateObject("Sound");
    o.SetActive(false);
    AudioSource& source = o.AddComponent<AudioSource>();
    // Keeps the source silent at start-up, so playback begins with the manager's own calls.
    source.playOnAwake = false;
    SoundManager& sound = o.AddComponent<SoundManager>();
    sound.gameOverAudio = &source;
    sound.winSounds = {Tone("win a"), Tone("win b"), Tone("win c")};
    sound.failedSounds = {Tone("lost")};
    o.SetActive(true);

    std::set<std::string> heard;
    // With three equally likely clips, thirty picks miss one about twice in 100,000 runs, and the
    // fixed seed makes the result repeatable.
    for (int i = 0; i < 30; ++i) {
        sound.PlayWinSounds();
        ASSERT_NE(source.clip, nullptr);
        heard.insert(source.clip->name);
    }
    EXPECT_EQ(heard, (std::set<std::string>{"win a", "win b", "win c"}));
    sound.PlayFailedSounds();
    EXPECT_EQ(source.clip->name, "lost");

    // A second manager removes itself; the first stays registered.
    Handle<SoundManager> second = &world.Spawn<SoundManager>("Sound 2");
    // The handle reads as false once its object is destroyed, which a plain pointer could not
    // show.
    world.Step(1);
    EXPECT_FALSE(second);
    EXPECT_EQ(SoundManager::Instance(), &sound);
}

TEST(SoundManager, BlendsOverItsTransitionTimeAndSurvivesMissingPieces)
{
    RegisterGameTypes();
    HeadlessWorld world(0.25f);
    AudioMixer mixer;
    mixer.name = "SoundTestMixer";
    mixer.groups.resize(1);
    mixer.groups[0].name = "Music";
    mixer.snapshots.resize(2);
    mixer.snapshots[0].name = "Normal";
    mixer.snapshots[1].name = "EndGame";
    mixer.snapshots[1].gains.resize(1);
    mixer.snapshots[1].gains[0].group = "Music";
    mixer.snapshots[1].gains[0].volume = 0.2f;
    mixer.Prepare();
    SoundManager& sound = world.Spawn<SoundManager>("Sound");
    sound.transitionSpeed = 1.0f;
    AudioMixerSnapshot* end = mixer.FindSnapshot("EndGame");

    sound.TransitionSnapShot(end);
    world.Step(2);
    // Two steps of 0.25 s are half of the 1 s blend, so Music stands midway between 1 and 0.2.
    EXPECT_NEAR(mixer.FindGroup("Music")->gain, 0.6f, 1e-4f) << "half way after half the blend time";
    world.Step(2);
    EXPECT_FLOAT_EQ(mixer.SnapshotWeight(*end), 1.0f);

    LogCapture log;
    sound.TransitionSnapShot(nullptr);
    sound.PlayWinSounds();  // no source
    GameObject& o = world.CreateObject("Jingles");
    AudioSource& source = o.AddComponent<AudioSource>();
    source.playOnAwake = false;
    sound.gameOverAudio = &source;
    sound.PlayWinSounds();  // empty list
    sound.failedSounds = {nullptr};
    sound.PlayFailedSounds();  // a clip that did not load
    EXPECT_EQ(source.clip, nullptr);
    // One warning for each gap: a null snapshot, no source, an empty list and a null clip. None of
    // them may put a clip on the source.
    EXPECT_EQ(log.CountAt(LogLevel::Warning), 4) << log.Dump();

    // A scene without a sound manager says so once.
    Destroy(sound.Owner());
    world.Step(1);
    log.Clear();
    // Looked up three times, so that a report made on every call would be counted.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(SoundManager::Instance(), nullptr);
    EXPECT_EQ(log.Count(SoundManager::NO_MANAGER), 1);
}
