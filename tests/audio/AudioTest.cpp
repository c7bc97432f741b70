/*
 * Checks playback, placement, mixing and clip loading in silent mode, by reading what the audio
 * system worked out instead of listening. A test builds a world with a listener, starts sounds
 * through sources or at a point, and steps the world, which alone moves time on. A play record
 * keeps the gain and pan a sound started with, while a voice shows those it has now, so changes
 * after the start are looked up in the voices. The listener volume is static and a loaded mixer
 * outlives a test's world, so tests set both to a known state before relying on them.
 */
#include <cmath>
#include <cstring>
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
// Turns step counts into durations: 6 steps are 0.1 s and 15 steps are 0.25 s.
constexpr float DT = 1.0f / 60.0f;

// One fixture stands behind four suite names through the aliases below. It holds no world, since
// some tests need one per case. The trailing underscore keeps its name apart from the Audio that
// SetUp calls.
class Audio_ : public testing::Test
{
protected:
    void SetUp() override
    {
        Audio::ForceSilent(true);
        Assets::SetRoot(STREETPAINT_TEST_ASSETS);
        AudioListener::volume = 1.0f;
        RegisterAudioTypes();
    }
    // Runs even when a failed assertion ends a test early, so a volume of 0 set by a test does not
    // silence the next one.
    void TearDown() override { AudioListener::volume = 1.0f; }

    // A clip of `seconds` of silence at 22050 Hz.
    static AudioClip* Clip(const char* name, float seconds)
    {
        // Fractions of a sample are dropped: 0.25 s is 5512.5 samples and gives 5512.
        return AudioClip::Create(name, 1, 22050, std::vector<int16_t>(static_cast<size_t>(seconds * 22050)));
    }

    // Yaw is in degrees about the vertical axis: 0 faces +z and 90 faces +x.
    static AudioListener& Listener(HeadlessWorld& world, Vector3 at = {}, float yaw = 0.0f)
    {
        AudioListener& l = world.Spawn<AudioListener>("Camera");
        l.Owner().SetPositionAndRotation(at, Quaternion::Euler(0, yaw, 0));
        return l;
    }
};

using AudioSources = Audio_;
using AudioPlacement = Audio_;
using AudioMixing = Audio_;
using AudioClips = Audio_;

// Leaves playOnAwake off, so a source is silent until a test plays it or turns the flag on and
// enables the object again.
AudioSource& Source(HeadlessWorld& world, AudioClip* clip)
{
    GameObject& o = world.CreateObject("Speaker");
    o.SetActive(false);  // fields first, as scene data sets them
    AudioSource& s = o.AddComponent<AudioSource>();
    s.clip = clip;
    s.playOnAwake = false;
    o.SetActive(true);
    return s;
}
}  // namespace

TEST_F(AudioSources, PlayCutsItsOwnClipOneShotsLayerOver)
{
    HeadlessWorld world(DT);
    Listener(world);
    AudioClip* music = Clip("test_music", 1.0f);
    AudioClip* blip = Clip("test_blip", 0.25f);
    AudioSource& s = Source(world, music);
    AudioSystem& sounds = world.System<AudioSystem>();

    s.Play();
    s.PlayOneShot(blip);
    s.PlayOneShot(blip, 0.5f);
    // The music and two copies of the blip: a one-shot does not cut an earlier one, even of the
    // same clip.
    EXPECT_EQ(sounds.ActiveCount(), 3);
    world.Step(6);
    s.Play();  // the music starts over; the one-shots keep sounding
    EXPECT_EQ(sounds.ActiveCount(), 3);
    // The restart is a fourth record, although it took the place of a voice and the active count
    // stayed at 3.
    ASSERT_EQ(sounds.PlayedCount(), 4);
    EXPECT_FALSE(sounds.Played(0)->oneShot);
    EXPECT_TRUE(sounds.Played(1)->oneShot);
    EXPECT_FLOAT_EQ(sounds.Played(2)->gain, 0.5f);
    EXPECT_EQ(sounds.LastPlayed()->clip, music);
    EXPECT_NEAR(sounds.LastPlayed()->time, 6 * DT, 1e-6);

    // The one-shots are now 21 steps old, 0.35 s, while the restarted music is 15 steps into its
    // 60.
    world.Step(15);  // 0.25 s: the one-shots are over
    EXPECT_EQ(sounds.ActiveCount(), 1);
    EXPECT_TRUE(s.IsPlaying());
    // Brings the music to 61 steps since its restart, one past its length of 1 s.
    world.Step(46);
    EXPECT_FALSE(s.IsPlaying()) << "a clip that does not loop ends by itself";

    s.loop = true;
    s.Play();
    s.PlayOneShot(blip);
    // Two seconds are twice the clip's length, so it must have wrapped round to be still playing.
    world.Step(120);
    EXPECT_TRUE(s.IsPlaying());
    s.Stop();
    EXPECT_EQ(sounds.ActiveCount(), 0) << "Stop ends the one-shots too";
}

TEST_F(AudioSources, SwitchedOffOrDestroyedSourcesFallSilent)
{
    HeadlessWorld world(DT);
    Listener(world);
    AudioClip* hum = Clip("test_hum", 1.0f);
    AudioSource& a = Source(world, hum);
    a.loop = true;
    // Set after Source has already enabled the object, so it has no effect until the object is
    // switched off and on again below.
    a.playOnAwake = true;
    AudioSource& b = Source(world, hum);
    b.loop = true;
    a.Owner().SetActive(false);
    a.Owner().SetActive(true);  // playOnAwake: plays when enabled
    b.Play();
    AudioSystem& sounds = world.System<AudioSystem>();
    EXPECT_EQ(sounds.ActiveCount(), 2);
    a.Owner().SetActive(false);
    EXPECT_FALSE(a.IsPlaying());
    a.Play();  // nothing plays on a switched-off object
    // What remains is b; the refused Play on a adds no voice.
    EXPECT_EQ(sounds.ActiveCount(), 1);
    world.Destroy(b.Owner());
    // The voice of a destroyed source is gone after the next step; b must not be used any more.
    world.Step(1);
    EXPECT_EQ(sounds.ActiveCount(), 0);
}

// A placed sound has gain volume / distance, held between 1 m and 500 m, and pans by the sideways
// share of its direction.
TEST_F(AudioPlacement, PointSoundsFadeWithDistanceAndPanFromTheListener)
{
    struct Case
    {
        Vector3 listener;
        float yaw;
        Vector3 point;
        float volume;
        float gain;
        // Runs from -1, fully left, to 1, fully right, as heard by the listener.
        float pan;
    };
    // The point (-3, 0, 4) is 5 m away: gain 1/5 = 0.2, pan -3/5 = -0.6, and at volume 0.5 the
    // gain halves to 0.1. The point above and ahead is offset by (0, 3, 4), again 5 m, with
    // nothing sideways.
    const Case cases[] = {
        {{0, 0, 0}, 0, {0, 0, 0.5f}, 1, 1.0f, 0.0f},  // inside the full-volume distance
        {{0, 0, 0}, 0, {10, 0, 0}, 1, 0.1f, 1.0f},    // min / distance, hard right
        {{0, 0, 0}, 0, {-3, 0, 4}, 1, 0.2f, -0.6f},       {{0, 0, 0}, 0, {-3, 0, 4}, 0.5f, 0.1f, -0.6f},
        {{0, 0, 0}, 0, {0, 0, 900}, 1, 1.0f / 500, 0.0f},  // no quieter past the far distance
        {{0, 0, 0}, 90, {0, 0, 5}, 1, 0.2f, -1.0f},        // facing +x, so +z is on the left
        {{2, 0, 2}, 0, {2, 3, 6}, 1, 0.2f, 0.0f},          // above and ahead: centred
        {{0, 0, 0}, 0, {0, 0, 0}, 1, 1.0f, 0.0f},          // on the listener
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "point " << c.point.x << "," << c.point.y << "," << c.point.z << " yaw "
                                        << c.yaw);
        // A new world for each case, so LastPlayed cannot return a sound from the case before.
        // PlayClipAtPoint takes no world and plays in this one.
        HeadlessWorld world(DT);
        Listener(world, c.listener, c.yaw);
        AudioSource::PlayClipAtPoint(Clip("test_point", 0.5f), c.point, c.volume);
        // Read without a step, since gain and pan are worked out as the sound starts.
        const AudioPlayRecord* r = world.System<AudioSystem>().LastPlayed();
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(r->atPoint);
        EXPECT_NEAR(r->gain, c.gain, 1e-4f);
        EXPECT_NEAR(r->pan, c.pan, 1e-4f);
    }
}

TEST_F(AudioPlacement, SourcesBlendFlatAndPlacedAndFollowTheirObject)
{
    HeadlessWorld world(DT);
    Listener(world);
    AudioSource& s = Source(world, Clip("test_engine", 2.0f));
    s.Owner().SetPosition({10, 0, 0});
    s.spatialBlend = 0.5f;
    s.panStereo = -1.0f;
    s.Play();
    AudioSystem& sounds = world.System<AudioSystem>();
    // Half flat (full gain, panned left), half placed (0.1, right).
    EXPECT_NEAR(sounds.LastPlayed()->gain, 0.55f, 1e-4f);
    // The pans are mixed by the blend alone, (-1 + 1) / 2 = 0. Weighting them by loudness would
    // leave the sound well to the left.
    EXPECT_NEAR(sounds.LastPlayed()->pan, 0.0f, 1e-4f);

    s.spatialBlend = 1.0f;
    // At 10 m the linear fade gives (11 - 10) / (11 - 1) = 0.1, the same figure as the default
    // curve gives there.
    s.rolloffMode = 1;  // linear from 1 m (full) to 11 m (silent)
    s.maxDistance = 11.0f;
    s.Play();
    EXPECT_NEAR(sounds.LastPlayed()->gain, 0.1f, 1e-4f);
    s.Owner().SetPosition({0, 0, 6});
    // The voice takes up the object's new place during a step: at 6 m the gain is (11 - 6) / 10 =
    // 0.5. The play record would still show 0.1.
    world.Step(1);
    // The second Play cut the first, so one voice is active. The pointer is kept and read again
    // after the next step.
    const AudioVoice* voice = nullptr;
    for (const AudioVoice& v : sounds.Voices())
        if (v.active)
            voice = &v;
    ASSERT_NE(voice, nullptr);
    EXPECT_NEAR(voice->gain, 0.5f, 1e-4f);
    // panStereo is still -1 here, so a fully placed sound takes its pan from its position alone.
    EXPECT_NEAR(voice->pan, 0.0f, 1e-4f);

    AudioListener::volume = 0.0f;  // the game's sound switch
    world.Step(1);
    // The volume reaches sounds already playing at the next step. The sound started below is still
    // recorded, with a gain of 0.
    EXPECT_EQ(voice->gain, 0.0f);
    AudioSource::PlayClipAtPoint(s.clip, {0, 0, 0.5f});
    EXPECT_EQ(sounds.LastPlayed()->gain, 0.0f);
}

// Blends run on scaled game time, so slowing the game slows the blend with it.
TEST_F(AudioMixing, SnapshotBlendIsHalfWayAtHalfTheGameTime)
{
    struct Case
    {
        float timeScale;
        int frames;
        // The share of the one-second blend that should be done after the steps.
        float blend;
    };
    // Steps times 1/60 s times the time scale, held at 1: 30 steps at half speed are 0.25 s, and
    // 75 at full speed are 1.25 s and count as finished.
    const Case cases[] = {
        {1.0f, 30, 0.5f},
        {1.0f, 15, 0.25f},
        {1.0f, 75, 1.0f},
        {0.5f, 30, 0.25f},  // half speed: half a real second is a quarter of the blend
    };
    AudioMixer* mixer = AudioMixer::Load("GameMixer");
    ASSERT_NE(mixer, nullptr);
    AudioMixerGroup* music = mixer->FindGroup("Music");
    AudioMixerSnapshot* normal = mixer->FindSnapshot("Normal");
    AudioMixerSnapshot* lowTime = mixer->FindSnapshot("LowTime");
    ASSERT_TRUE(music && normal && lowTime);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.timeScale << " x " << c.frames);
        HeadlessWorld world(DT, c.timeScale);
        Listener(world);
        // The mixer is loaded once for all cases and still stands where the case before left it,
        // so it is put back on Normal at once.
        normal->TransitionTo(0.0f);
        ASSERT_FLOAT_EQ(music->gain, 0.8f);
        AudioSource& s = Source(world, Clip("test_song", 5.0f));
        s.outputAudioMixerGroup = music;
        s.loop = true;
        s.Play();
        lowTime->TransitionTo(1.0f);
        world.Step(c.frames);
        // The gain moves in a straight line from 0.8 to 0.45: half way it is 0.8 - 0.35 * 0.5 =
        // 0.625.
        const float expected = 0.8f + (0.45f - 0.8f) * c.blend;
        EXPECT_NEAR(music->gain, expected, 1e-3f);
        // What is playing through the group follows it (Master stays at 1).
        for (const AudioVoice& v : world.System<AudioSystem>().Voices()) {
            if (v.active) {
                EXPECT_NEAR(v.gain, expected, 1e-3f);
            }
        }
        // The blend must report its own end, so the finished case is the one where this is false.
        EXPECT_EQ(mixer->InTransition(), c.blend < 1.0f);
    }
}

TEST_F(AudioMixing, GroupsMultiplyDownTheirParentsAndRepeatedBlendsSettle)
{
    AudioMixer mixer;
    mixer.name = "TestMixer";
    // Voices hangs below SFX, which hangs below Master, so its effective gain is 0.5 * 0.8 * 0.5 =
    // 0.2. Stray names a parent that does not exist and counts as a top group with its own gain of
    // 1.
    mixer.groups = {{"Master", "", 0.5f}, {"SFX", "Master", 0.8f}, {"Voices", "SFX", 0.5f}, {"Stray", "Nobody", 1.0f}};
    mixer.snapshots = {{"Quiet", {{"Voices", 0.0f}}, nullptr}};
    // Must be listening before Prepare, which reports the unknown parent.
    LogCapture log;
    mixer.Prepare();
    EXPECT_TRUE(log.Mentions("unknown parent 'Nobody'")) << log.Dump();
    EXPECT_NEAR(mixer.FindGroup("Voices")->EffectiveGain(), 0.2f, 1e-6f);
    EXPECT_NEAR(mixer.FindGroup("Stray")->EffectiveGain(), 1.0f, 1e-6f);

    // Asked again every frame (as the mission countdown does), the blend still gets there.
    HeadlessWorld world(DT);
    float last = mixer.FindGroup("Voices")->gain;
    // A call that starts from the volume reached so far closes about 1/60 of the remaining gap per
    // step, so 600 steps bring 0.5 down to about 0.00002. Going back to the first volume on each
    // call would never get there.
    for (int i = 0; i < 600; ++i) {
        mixer.FindSnapshot("Quiet")->TransitionTo(1.0f);
        world.Step(1);
        const float now = mixer.FindGroup("Voices")->gain;
        // The volume may stand still but not rise, which would show a restarted blend jumping
        // back.
        ASSERT_LE(now, last);
        last = now;
    }
    EXPECT_LT(last, 0.01f);
    EXPECT_NEAR(mixer.FindGroup("SFX")->gain, 0.8f, 1e-6f) << "a group the snapshot leaves out keeps its volume";
}

TEST_F(AudioClips, GeneratedSoundsLoadAndBrokenFilesAreRefused)
{
    AudioClip* shot = AudioClip::Load("shot_pistol");
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->channels, 1);
    EXPECT_EQ(shot->frequency, 22050);
    EXPECT_NEAR(shot->Length(), 0.25f, 0.01f);
    // Compares pointers: the second load must return the same clip object, not an equal copy.
    EXPECT_EQ(AudioClip::Load("shot_pistol"), shot) << "cached";

    // Builds a WAV file in memory. dataSize is what the header claims and actualData is what
    // follows, so the two can be made to disagree. Numbers are copied as they lie in memory, which
    // matches the format on a little-endian machine.
    auto wav = [](uint16_t format, uint16_t channels, uint16_t bits, uint32_t dataSize, size_t actualData) {
        std::vector<uint8_t> b;
        auto put = [&](const void* p, size_t n) { b.insert(b.end(), (const uint8_t*)p, (const uint8_t*)p + n); };
        auto u32 = [&](uint32_t v) { put(&v, 4); };
        auto u16 = [&](uint16_t v) { put(&v, 2); };
        put("RIFF", 4);
        // The size leaves out the first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
        // the data chunk's header make 36.
        u32(36 + dataSize);
        put("WAVE", 4);
        put("fmt ", 4);
        u32(16);
        u16(format);
        u16(channels);
        u32(22050);
        u32(22050 * channels * bits / 8);
        u16(channels * bits / 8);
        u16(bits);
        put("data", 4);
        u32(dataSize);
        // 0x80 is silence in 8-bit samples, which are unsigned. In 16-bit ones it is not, but
        // those cases check counts and not values.
        b.resize(b.size() + actualData, 0x80);
        return b;
    };
    struct Case
    {
        std::vector<uint8_t> bytes;
        // Part of the message expected; an empty string means the file must be accepted.
        const char* error;
        int frames;
        int channels;
    };
    // Frames are bytes over channels times sample size: 200 / 2 = 100, 400 / 4 = 100 and 50 / 1 =
    // 50. The refused rows break one thing at a time: a claimed length beyond the bytes present,
    // 24-bit samples, a format tag other than 1, six channels and a wrong file signature.
    const Case cases[] = {
        {wav(1, 1, 16, 200, 200), "", 100, 1},
        {wav(1, 2, 16, 400, 400), "", 100, 2},
        {wav(1, 1, 8, 50, 50), "", 50, 1},
        {wav(1, 1, 16, 9999, 10), "past the end", 0, 0},
        {wav(1, 1, 24, 30, 30), "only 8 or 16 bit", 0, 0},
        {wav(3, 1, 16, 30, 30), "only 8 or 16 bit", 0, 0},
        {wav(1, 6, 16, 30, 30), "channel count", 0, 0},
        {std::vector<uint8_t>{'O', 'g', 'g', 'S'}, "not a RIFF", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        AudioClip clip;
        std::string error;
        const bool ok = AudioClip::ReadWav(c.bytes, clip, error);
        EXPECT_EQ(ok, c.error[0] == '\0') << error;
        if (ok) {
            EXPECT_EQ(clip.Frames(), c.frames);
            EXPECT_EQ(clip.channels, c.channels);
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
    // 8-bit silence (0x80) reads as 0.
    AudioClip eight;
    std::string error;
    ASSERT_TRUE(AudioClip::ReadWav(wav(1, 1, 8, 4, 4), eight, error));
    EXPECT_EQ(eight.samples, (std::vector<int16_t>{0, 0, 0, 0}));

    AudioClip ogg;
    // Bytes without an Ogg signature must end in a plain refusal.
    EXPECT_FALSE(AudioClip::ReadOgg(std::vector<uint8_t>(64, 7), ogg, error));

    AudioClip::ClearCache();
    LogCapture log;
    EXPECT_EQ(AudioClip::Load("no_such_sound"), nullptr);
    EXPECT_EQ(AudioClip::Load("no_such_sound"), nullptr);
    // Two failed loads give one warning, so a missing name is remembered and a sound asked for
    // every frame does not flood the log.
    EXPECT_EQ(log.CountAt(LogLevel::Warning), 1) << log.Dump();
}

// Holds the scene's mixer references, as the mission's sound manager does.
class MixerHolder : public Component
{
public:
    // Raw pointers that scene data fills by name: a mixer by its own name, a snapshot as
    // mixer/snapshot.
    AudioMixer* mixer = nullptr;
    AudioMixerSnapshot* snapshot = nullptr;
    std::vector<AudioClip*> jingles;
};

TEST_F(AudioClips, SceneDataNamesClipsGroupsAndSnapshots)
{
    // Must come before the scene is loaded, since the JSON finds the type and its fields by these
    // strings.
    RegisterComponent<MixerHolder>("MixerHolder")
        .Field("mixer", &MixerHolder::mixer)
        .Field("snapshot", &MixerHolder::snapshot)
        .Field("jingles", &MixerHolder::jingles);
    HeadlessWorld world(DT);
    SceneLoadReport report = world.LoadSceneFromText("Sounds", R"({"objects": [
        {"name": "Camera", "components": [{"type": "AudioListener"}]},
        {"name": "Radio", "position": [0, 0, 4], "components": [{"type": "AudioSource", "clip": "win_jingle",
          "spatialBlend": 1, "outputAudioMixerGroup": "GameMixer/Jingles"}]},
        {"name": "Manager", "components": [{"type": "MixerHolder", "mixer": "GameMixer",
          "snapshot": "GameMixer/EndGame", "jingles": ["win_jingle", "fail_jingle"]}]}]})");
    ASSERT_TRUE(report.loaded) << report.error;
    EXPECT_EQ(report.problems, 0);
    // Nobody called Play or stepped the world: the Radio started during the load, because
    // playOnAwake is on unless the data turns it off.
    const AudioPlayRecord* r = world.System<AudioSystem>().LastPlayed();
    ASSERT_NE(r, nullptr) << "playOnAwake";
    EXPECT_EQ(r->clip, AudioClip::Load("win_jingle"));
    // The Radio is 4 m from the camera, so 1/4 = 0.25, and the Jingles group leaves that
    // unchanged.
    EXPECT_NEAR(r->gain, 0.25f, 1e-4f);
    MixerHolder* holder = world.FindObject("Manager")->GetComponent<MixerHolder>();
    ASSERT_TRUE(holder->snapshot && holder->mixer);
    // The mixer reached through the snapshot's path is the same object as the one named directly,
    // so a transition on the snapshot acts on the mixer the holder has.
    EXPECT_EQ(holder->snapshot->mixer, holder->mixer);
    EXPECT_EQ(holder->jingles.size(), 2u);

    LogCapture log;
    report = world.LoadSceneFromText("Broken", R"({"objects": [
        {"name": "Radio", "components": [{"type": "AudioSource", "clip": "no_such_clip",
          "outputAudioMixerGroup": "GameMixer"}]},
        {"name": "Manager", "components": [{"type": "MixerHolder", "snapshot": "GameMixer/Party"}]}]})");
    // A name that cannot be resolved counts as a problem but does not stop the scene from loading.
    ASSERT_TRUE(report.loaded);
    // The three are the unknown clip, a group reference that names a mixer without a group, and
    // the unknown snapshot.
    EXPECT_EQ(report.problems, 3) << log.Dump();
    EXPECT_TRUE(log.Mentions("no mixer snapshot 'GameMixer/Party'")) << log.Dump();
}
