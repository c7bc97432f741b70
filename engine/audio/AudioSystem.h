#pragma once
// The sounds of a running world: a fixed set of voices (source voices, one-shots and
// sounds at a point), their gain and pan from the listener, the mixer groups and the
// listener's master volume, a record of the last sounds started, and the mixers' blends.

#include <array>
#include <cstdint>

#include "engine/audio/AudioBackend.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"

class AudioClip;
class AudioSource;
struct AudioMixerGroup;

enum class AudioRolloff
{
    Logarithmic = 0,
    Linear = 1
};

struct AudioVoice
{
    bool active = false;
    AudioClip* clip = nullptr;
    Handle<AudioSource> source;          // none for a sound at a point
    const AudioSource* owner = nullptr;  // identity of the source, valid only while `source` lives
    bool oneShot = false;
    bool atPoint = false;
    bool loop = false;
    Vector3 position;     // world position of a point sound (sources follow their object)
    float volume = 1.0f;  // before distance, mixer and master volume
    float pitch = 1.0f;
    float spatialBlend = 0.0f;  // 0: flat 2D, 1: fully placed in the world
    float panStereo = 0.0f;
    float minDistance = 1.0f, maxDistance = 500.0f;
    AudioRolloff rolloff = AudioRolloff::Logarithmic;
    AudioMixerGroup* group = nullptr;
    double startTime = 0.0;  // game seconds
    double playhead = 0.0;   // seconds into the clip
    float gain = 0.0f;       // as last sent to the device
    float pan = 0.0f;        // -1 left .. 1 right
    uint32_t serial = 0;
};

// One started sound, as the record keeps it. Names are copied into fixed buffers (cut
// short if longer) so the record allocates nothing and outlives the clip and the source.
struct AudioPlayRecord
{
    static constexpr int NAME_CHARS = 48;

    AudioClip* clip = nullptr;
    const AudioSource* source = nullptr;  // identity only; none for a point sound
    Handle<AudioSource> sourceHandle;     // the source while it lives
    char clipName[NAME_CHARS] = {};
    char sourceName[NAME_CHARS] = {};  // the source's object; empty for a point sound
    double time = 0.0;                 // game seconds
    float volume = 1.0f;               // as asked for, before distance, mixer and master volume
    float pitch = 1.0f;
    float gain = 0.0f;  // as first sent to the device
    float pan = 0.0f;
    Vector3 position;  // where it was started, in the world
    bool oneShot = false;
    bool atPoint = false;
    bool loop = false;
};

class AudioSystem : public WorldSystem
{
public:
    static constexpr int HISTORY = 128;

    AudioSystem();
    ~AudioSystem() override;

    // Returns the voice index, or -1 when the sound cannot start (no clip).
    int Start(const AudioVoice& settings);
    void Stop(int voice, uint32_t serial);
    void StopAllOf(const AudioSource* source);
    bool IsPlaying(int voice, uint32_t serial) const;
    bool AnyPlaying(const AudioSource* source) const;
    int PlayAtPoint(AudioClip* clip, Vector3 position, float volume);

    // Gain factor of distance `d` for a placed sound.
    static float Attenuation(float d, float minDistance, float maxDistance, AudioRolloff rolloff);
    // Gain and pan of a voice as heard by the current listener.
    void Mix(const AudioVoice& v, float& gain, float& pan) const;

    const std::array<AudioVoice, Audio::VOICE_COUNT>& Voices() const { return voices; }
    int ActiveCount() const;
    // Sounds started so far, oldest first; the last HISTORY are kept.
    int PlayedCount() const { return static_cast<int>(played); }
    const AudioPlayRecord* Played(int indexFromOldest) const;
    const AudioPlayRecord* LastPlayed() const;
    void ClearHistory() { played = dumpMark = 0; }
    // The part of the record a dump shows: sounds started since the last MarkDumped, of
    // which the oldest `SinceDumpLost()` are no longer kept.
    int SinceDumpCount() const;
    const AudioPlayRecord* SinceDump(int indexFromOldest) const;
    int SinceDumpLost() const;
    void MarkDumped() { dumpMark = played; }

    void LateFrame(float dt) override;

private:
    int FreeVoice();
    void Release(int voice);
    void Record(const AudioVoice& started);

    std::array<AudioVoice, Audio::VOICE_COUNT> voices;
    std::array<AudioPlayRecord, HISTORY> history;
    uint64_t played = 0;
    uint64_t dumpMark = 0;  // `played` at the last dump
    uint32_t nextSerial = 1;
    AudioBackend* backend = nullptr;
};
