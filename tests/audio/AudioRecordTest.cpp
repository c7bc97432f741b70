// The audio system's record of started sounds (what the dump shows) and the mixers'
// snapshot weights.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"

namespace
{
// Sixty steps make one second, so three steps put a record at 0.05 s.
constexpr float DT = 1.0f / 60.0f;

// Gives every test here one world with a listener in it. Sounds are checked through the system's
// records, so nothing has to be audible.
class AudioRecord : public testing::Test
{
protected:
    // Runs after the world member is built but before anything is spawned in it. The listener
    // volume is static, so it is reset in case an earlier test changed it.
    void SetUp() override
    {
        Audio::ForceSilent(true);
        Assets::SetRoot(STREETPAINT_TEST_ASSETS);
        AudioListener::volume = 1.0f;
        RegisterAudioTypes();
        world.Spawn<AudioListener>("Camera");
    }

    // Makes silence at 22050 Hz in one channel, so one sample is one frame: 2 s gives 44100
    // samples.
    static AudioClip* Clip(const char* name, float seconds)
    {
        return AudioClip::Create(name, 1, 22050, std::vector<int16_t>(static_cast<size_t>(seconds * 22050)));
    }

    // The object stays inactive until its fields are set, so the source is enabled with its clip
    // and playOnAwake in place and starts nothing by itself. The clip may be null for a source
    // that is used for one-shots.
    AudioSource& Source(const char* name, AudioClip* clip, Vector3 at)
    {
        GameObject& o = world.CreateObject(name);
        o.SetActive(false);
        o.SetPosition(at);
        AudioSource& s = o.AddComponent<AudioSource>();
        s.clip = clip;
        s.playOnAwake = false;
        o.SetActive(true);
        return s;
    }

    AudioSystem& Sounds() { return world.System<AudioSystem>(); }

    // Declared before the world, so it is built first and destroyed last and hears everything the
    // world logs.
    LogCapture log;  // every started sound writes a debug line
    HeadlessWorld world{DT};
};
}  // namespace

TEST_F(AudioRecord, KeepsEachSoundWithItsSourceAndSettings)
{
    AudioSource& engine = Source("Engine", Clip("test_engine", 2.0f), {1, 0, 2});
    engine.loop = true;
    engine.volume = 0.6f;
    engine.pitch = 1.25f;
    AudioSource& body = Source("Enemy", nullptr, {-3, 1, 0});
    // Moves the clock off zero, so that the recorded time is shown to be the world's and not a
    // default.
    world.Step(3);
    engine.Play();
    // The source has no clip of its own; the one-shot brings one, and 0.5 scales the source's
    // volume of 1.
    body.PlayOneShot(Clip("test_hurt", 0.2f), 0.5f);
    AudioSource::PlayClipAtPoint(Clip("test_impact", 0.1f), {5, 0, 5}, 0.8f);

    // Records are indexed oldest first, so 0, 1 and 2 follow the order of the three calls above.
    ASSERT_EQ(Sounds().SinceDumpCount(), 3);
    const AudioPlayRecord& loop = *Sounds().SinceDump(0);
    EXPECT_STREQ(loop.clipName, "test_engine");
    EXPECT_STREQ(loop.sourceName, "Engine");
    EXPECT_TRUE(loop.loop);
    EXPECT_FALSE(loop.oneShot);
    EXPECT_FLOAT_EQ(loop.volume, 0.6f);
    EXPECT_FLOAT_EQ(loop.pitch, 1.25f);
    EXPECT_EQ(loop.position, Vector3(1, 0, 2));
    EXPECT_NEAR(loop.time, 3 * DT, 1e-6);
    const AudioPlayRecord& hurt = *Sounds().SinceDump(1);
    EXPECT_STREQ(hurt.sourceName, "Enemy");
    EXPECT_TRUE(hurt.oneShot);
    EXPECT_FALSE(hurt.loop) << "a one-shot never loops, whatever its source does";
    EXPECT_FLOAT_EQ(hurt.volume, 0.5f);
    const AudioPlayRecord& impact = *Sounds().SinceDump(2);
    EXPECT_TRUE(impact.atPoint);
    // A sound at a point has no source, and its name is an empty string rather than a null
    // pointer.
    EXPECT_STREQ(impact.sourceName, "");
    EXPECT_EQ(impact.position, Vector3(5, 0, 5));

    // Headless, the log names what would have sounded.
    EXPECT_TRUE(log.HasAt(LogLevel::Debug, "audio: 'test_engine' started on 'Engine' (looping, volume 0.60, pitch "
                                           "1.25) at (1.00, 0.00, 2.00), time 0.050"))
        << log.Dump();
    EXPECT_TRUE(log.Mentions("audio: 'test_hurt' started on 'Enemy' (one-shot, volume 0.50")) << log.Dump();
    EXPECT_TRUE(log.Mentions("audio: 'test_impact' started at a point (one-shot, volume 0.80")) << log.Dump();

    // The names outlive the source's object; its handle tells it is gone.
    Destroy(body.Owner());
    // After this step body is a dangling reference; the checks below go through the record alone.
    world.Step(1);
    EXPECT_STREQ(Sounds().SinceDump(1)->sourceName, "Enemy");
    EXPECT_FALSE(Sounds().SinceDump(1)->sourceHandle);
    EXPECT_TRUE(Sounds().SinceDump(0)->sourceHandle);
}

// Treats the time between two MarkDumped calls as a window. A window shows at most HISTORY sounds,
// the newest ones, and counts the older ones it had to drop.
TEST_F(AudioRecord, ShowsOnlyWhatStartedSinceTheLastDumpAndCountsWhatFellOut)
{
    AudioSource& gun = Source("Gun", nullptr, {});
    AudioClip* shot = Clip("test_shot", 0.05f);
    struct Case
    {
        int shots;
        int shown;
        int lost;
    };
    // The rows run in order on one system, so each also checks that the window before it was
    // closed properly. The fourth starts 7 more than fit: HISTORY are shown and 7 are lost.
    const Case cases[] = {
        {0, 0, 0},
        {2, 2, 0},
        {AudioSystem::HISTORY, AudioSystem::HISTORY, 0},
        {AudioSystem::HISTORY + 7, AudioSystem::HISTORY, 7},
        {1, 1, 0},  // after a window that overflowed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shots);
        for (int i = 0; i < c.shots; ++i) {
            // The pitch carries the shot's number, so a record can be traced to its shot: shot 7
            // has pitch 1.007.
            gun.pitch = 1.0f + i * 0.001f;
            gun.PlayOneShot(shot);
            // The clip lasts 0.05 s, three steps, so few voices are busy at once however many
            // shots are fired.
            world.Step(1);  // one-shots end and free their voices
        }
        ASSERT_EQ(Sounds().SinceDumpCount(), c.shown);
        EXPECT_EQ(Sounds().SinceDumpLost(), c.lost);
        // An empty window has no first or last record to look at.
        if (c.shown > 0) {
            // Oldest first: the last shown is the last shot.
            EXPECT_FLOAT_EQ(Sounds().SinceDump(c.shown - 1)->pitch, 1.0f + (c.shots - 1) * 0.001f);
            // The oldest record kept is shot number shots - shown, which is shot 7 in the
            // overflowing row and shot 0 in the others.
            EXPECT_FLOAT_EQ(Sounds().SinceDump(0)->pitch, 1.0f + (c.shots - c.shown) * 0.001f);
        }
        // One past the last record gives null, which lets a reader stop there.
        EXPECT_EQ(Sounds().SinceDump(c.shown), nullptr);
        // Closes the window; the last row relies on this also setting the lost count back to 0.
        Sounds().MarkDumped();
    }
}

// NAME_CHARS counts the terminating zero, so a longer name keeps its first NAME_CHARS - 1
// characters.
TEST_F(AudioRecord, LongNamesAreCutShortNotOverrun)
{
    const std::string longName(200, 'x');
    AudioSource& s = Source(longName.c_str(), nullptr, {});
    s.PlayOneShot(Clip(std::string(150, 'c').c_str(), 0.1f));
    const AudioPlayRecord& r = *Sounds().LastPlayed();
    EXPECT_EQ(std::string(r.sourceName), longName.substr(0, AudioPlayRecord::NAME_CHARS - 1));
    EXPECT_EQ(std::string(r.clipName), std::string(AudioPlayRecord::NAME_CHARS - 1, 'c'));
}

TEST_F(AudioRecord, SnapshotWeightsFollowTheBlend)
{
    AudioMixer* mixer = AudioMixer::Load("GameMixer");
    ASSERT_NE(mixer, nullptr);
    const AudioMixerSnapshot* normal = mixer->FindSnapshot("Normal");
    const AudioMixerSnapshot* lowTime = mixer->FindSnapshot("LowTime");
    const AudioMixerSnapshot* endGame = mixer->FindSnapshot("EndGame");
    ASSERT_TRUE(normal && lowTime && endGame);
    // A blend of zero length takes hold at once, with no step needed before the weights are read.
    normal->TransitionTo(0.0f);
    EXPECT_FLOAT_EQ(mixer->SnapshotWeight(*normal), 1.0f);
    EXPECT_FLOAT_EQ(mixer->SnapshotWeight(*lowTime), 0.0f);

    struct Case
    {
        // Steps added to those of the rows before, while lowTime is the weight reached in total.
        int frames;
        float lowTime;
    };
    // The blend takes 60 steps: 15 give 0.25, 30 give 0.5, and 75 run past the end, where the
    // weight stays at 1.
    const Case cases[] = {{15, 0.25f}, {15, 0.5f}, {45, 1.0f}};
    lowTime->TransitionTo(1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        world.Step(c.frames);
        EXPECT_NEAR(mixer->SnapshotWeight(*lowTime), c.lowTime, 1e-3f);
        // The two weights share a total of 1, and a snapshot outside the blend has none.
        EXPECT_NEAR(mixer->SnapshotWeight(*normal), 1.0f - c.lowTime, 1e-3f);
        EXPECT_FLOAT_EQ(mixer->SnapshotWeight(*endGame), 0.0f);
    }
    // Blending to the snapshot already reached leaves it whole.
    lowTime->TransitionTo(1.0f);
    // Stops 10 steps into a second blend whose two ends are the same snapshot; a weight counted
    // from that blend alone would read 10/60.
    world.Step(10);
    EXPECT_FLOAT_EQ(mixer->SnapshotWeight(*lowTime), 1.0f);
    EXPECT_FLOAT_EQ(mixer->SnapshotWeight(*normal), 0.0f);

    // It names this mixer as its own but is not in the mixer's list, so pointing at the mixer is
    // not enough to earn a weight.
    AudioMixerSnapshot stranger{"Stranger", {}, mixer};
    EXPECT_FLOAT_EQ(mixer->SnapshotWeight(stranger), 0.0f) << "a snapshot of no list of the mixer";
    // Puts the mixer back on Normal instead of leaving it at LowTime.
    normal->TransitionTo(0.0f);
}
