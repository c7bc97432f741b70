/*
 * Runs a fixed set of voices, where a slot's index is also its voice number on the backend. Start
 * claims a slot, computes gain and pan with Mix, starts the backend and records the play in a ring
 * of history. LateFrame then advances mixer blends and playheads, frees finished voices and sends
 * changed gains on. Volume and pitch are those copied at the start; source position, listener and
 * mixer gain are read afresh in each Mix.
 */
#include "engine/audio/AudioSystem.h"

#include <cmath>
#include <cstdio>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace
{
void CopyName(char (&to)[AudioPlayRecord::NAME_CHARS], const char* from)
{
    // Cuts long names to the fixed buffer and always ends them with a zero.
    std::snprintf(to, sizeof to, "%s", from);
}
}  // namespace

AudioSystem::AudioSystem() : backend(&Audio::Backend()) {}

AudioSystem::~AudioSystem()
{
    for (int i = 0; i < Audio::VOICE_COUNT; ++i)
        if (voices[i].active)
            backend->Stop(i);
}

// With distances 1 to 500, a logarithmic sound 4 away gets 1/4 = 0.25. With 1 to 11, a linear one
// 6 away gets 1 - 5/10 = 0.5. Past the maximum, linear is silent while logarithmic stays at min /
// max.
float AudioSystem::Attenuation(float d, float minDistance, float maxDistance, AudioRolloff rolloff)
{
    // The floor keeps the division below away from zero, and `hi` is never under `lo`, so the
    // clamp range is valid.
    const float lo = std::max(0.01f, minDistance);
    const float hi = std::max(lo, maxDistance);
    const float c = Mathf::Clamp(d, lo, hi);
    if (rolloff == AudioRolloff::Linear)
        return hi > lo ? 1.0f - (c - lo) / (hi - lo) : 1.0f;
    return lo / c;
}

void AudioSystem::Mix(const AudioVoice& v, float& gain, float& pan) const
{
    Vector3 where = v.position;
    // Voices from a source follow its object; the stored position serves point sounds, or a source
    // that is gone.
    if (!v.atPoint)
        if (const AudioSource* s = v.source.Get())
            where = s->Owner().Position();
    float placedGain = 1.0f, placedPan = 0.0f;
    if (v.spatialBlend > 0.0f) {
        Vector3 ear;
        Quaternion facing;
        if (const AudioListener* l = AudioListener::Active()) {
            ear = l->Owner().Position();
            facing = l->Owner().Rotation();
        }
        const Vector3 offset = where - ear;
        placedGain = Attenuation(offset.Magnitude(), v.minDistance, v.maxDistance, v.rolloff);
        // Left-right share of the direction as the listener faces.
        placedPan = (facing.Inverse() * offset).Normalized().x;
    }
    const float blend = Mathf::Clamp01(v.spatialBlend);
    const float mixer = v.group ? v.group->EffectiveGain() : 1.0f;
    // Negative products become silence, but there is no upper limit here, so a scaled one-shot may
    // pass a gain above 1.
    gain = std::max(0.0f, v.volume * Mathf::LerpUnclamped(1.0f, placedGain, blend) * mixer * AudioListener::volume);
    pan = Mathf::Clamp(Mathf::LerpUnclamped(Mathf::Clamp(v.panStereo, -1.0f, 1.0f), placedPan, blend), -1.0f, 1.0f);
}

// Returns the first idle slot, or else frees the non-looping voice that started earliest. Loops
// are never cut off, so the result is -1 when all voices loop.
int AudioSystem::FreeVoice()
{
    int oldest = -1;
    for (int i = 0; i < Audio::VOICE_COUNT; ++i) {
        if (!voices[i].active)
            return i;
        if (!voices[i].loop && (oldest < 0 || voices[i].startTime < voices[oldest].startTime))
            oldest = i;
    }
    // All busy: the oldest sound that ends by itself makes room.
    if (oldest >= 0)
        Release(oldest);
    return oldest;
}

void AudioSystem::Release(int i)
{
    if (voices[i].active)
        backend->Stop(i);
    voices[i].active = false;
    // Both links to the source are dropped, so an idle slot refers to no source.
    voices[i].source.Reset();
    voices[i].owner = nullptr;
}

int AudioSystem::Start(const AudioVoice& settings)
{
    if (!settings.clip)
        return -1;
    const int i = FreeVoice();
    if (i < 0) {
        Log::WarningOnceFor(settings.clip, "audio: all %d voices loop; '%s' is not played", Audio::VOICE_COUNT,
                            settings.clip->name.c_str());
        return -1;
    }
    AudioVoice& v = voices[i];
    // Overwrites the whole slot, so the running state has to be set after this line.
    v = settings;
    v.active = true;
    v.playhead = 0.0;
    v.startTime = GetWorld().Time().time;
    // A new number per start lets a caller holding an old slot and serial be told apart from the
    // slot's present user.
    v.serial = nextSerial++;
    Mix(v, v.gain, v.pan);
    backend->Start(i, *v.clip, v.loop, v.pitch, v.gain, v.pan);

    Record(v);
    return i;
}

void AudioSystem::Record(const AudioVoice& v)
{
    // `played` counts all starts and its remainder picks the slot, so a full history overwrites
    // its oldest entry.
    AudioPlayRecord& r = history[played % HISTORY];
    AudioSource* source = v.atPoint ? nullptr : v.source.Get();
    r.clip = v.clip;
    r.source = v.owner;
    r.sourceHandle = source;
    // Names are copied as text, so a record can still be read after the source is destroyed.
    CopyName(r.clipName, v.clip->name.c_str());
    CopyName(r.sourceName, source ? source->Owner().Name().c_str() : "");
    r.time = v.startTime;
    r.volume = v.volume;
    r.pitch = v.pitch;
    r.gain = v.gain;
    r.pan = v.pan;
    r.position = source ? source->Owner().Position() : v.position;
    r.oneShot = v.oneShot;
    r.atPoint = v.atPoint;
    r.loop = v.loop;
    ++played;
    // Headless runs hear nothing; the log says what would have sounded.
    if (backend->Silent())
        Log::Debug("audio: '%s' started %s%s%s (%s, volume %.2f, pitch %.2f) at (%.2f, %.2f, %.2f), time %.3f",
                   r.clipName, source ? "on '" : "at a point", r.sourceName, source ? "'" : "",
                   r.oneShot ? "one-shot" : (r.loop ? "looping" : "once"), r.volume, r.pitch, r.position.x,
                   r.position.y, r.position.z, r.time);
}

void AudioSystem::Stop(int voice, uint32_t serial)
{
    if (voice >= 0 && voice < Audio::VOICE_COUNT && voices[voice].active && voices[voice].serial == serial)
        Release(voice);
}

void AudioSystem::StopAllOf(const AudioSource* source)
{
    // Compares addresses only and never follows `owner`. Point sounds belong to no source and are
    // left alone.
    for (int i = 0; i < Audio::VOICE_COUNT; ++i)
        if (voices[i].active && !voices[i].atPoint && voices[i].owner == source)
            Release(i);
}

bool AudioSystem::IsPlaying(int voice, uint32_t serial) const
{
    return voice >= 0 && voice < Audio::VOICE_COUNT && voices[voice].active && voices[voice].serial == serial;
}

bool AudioSystem::AnyPlaying(const AudioSource* source) const
{
    for (const AudioVoice& v : voices)
        if (v.active && !v.atPoint && v.owner == source)
            return true;
    return false;
}

int AudioSystem::PlayAtPoint(AudioClip* clip, Vector3 position, float volume)
{
    AudioVoice v;
    v.clip = clip;
    v.atPoint = true;
    v.oneShot = true;
    v.position = position;
    v.volume = volume;
    v.spatialBlend = 1.0f;
    return Start(v);
}

int AudioSystem::ActiveCount() const
{
    int n = 0;
    for (const AudioVoice& v : voices)
        n += v.active ? 1 : 0;
    return n;
}

const AudioPlayRecord* AudioSystem::Played(int indexFromOldest) const
{
    const uint64_t kept = played < HISTORY ? played : HISTORY;
    if (indexFromOldest < 0 || static_cast<uint64_t>(indexFromOldest) >= kept)
        return nullptr;
    // If HISTORY were 4 and 6 sounds had played, index 0 would be slot (6 - 4) % 4 = 2, the oldest
    // one kept.
    return &history[(played - kept + indexFromOldest) % HISTORY];
}

int AudioSystem::SinceDumpCount() const
{
    // Counts starts after `dumpMark`, limited to what the ring still holds; SinceDumpLost gives
    // the remainder that was overwritten.
    const uint64_t since = played - dumpMark;
    return static_cast<int>(since < HISTORY ? since : HISTORY);
}

const AudioPlayRecord* AudioSystem::SinceDump(int indexFromOldest) const
{
    if (indexFromOldest < 0 || indexFromOldest >= SinceDumpCount())
        return nullptr;
    return &history[(played - SinceDumpCount() + indexFromOldest) % HISTORY];
}

int AudioSystem::SinceDumpLost() const
{
    const uint64_t since = played - dumpMark;
    return static_cast<int>(since > HISTORY ? since - HISTORY : 0);
}

const AudioPlayRecord* AudioSystem::LastPlayed() const
{
    return played ? &history[(played - 1) % HISTORY] : nullptr;
}

void AudioSystem::LateFrame(float dt)
{
    // Blends use the `dt` passed in, unlike the playheads below.
    for (AudioMixer* m : AudioMixers::Live())
        m->Advance(dt);
    // Sounds play on in real time whatever the game's time scale.
    const float real = GetWorld().Time().unscaledDeltaTime;
    for (int i = 0; i < Audio::VOICE_COUNT; ++i) {
        AudioVoice& v = voices[i];
        if (!v.active)
            continue;
        if (!v.atPoint && !v.source) {
            Release(i);  // its source was destroyed
            continue;
        }
        // Pitch scales the progress: at pitch 2, 0.1 real seconds use up 0.2 seconds of clip.
        v.playhead += static_cast<double>(real) * v.pitch;
        const double length = v.clip->Length();
        if (!v.loop && v.playhead >= length) {
            Release(i);
            continue;
        }
        if (v.loop && length > 0.0)
            v.playhead = std::fmod(v.playhead, length);
        float gain, pan;
        Mix(v, gain, pan);
        // The backend is only called when something moved or a gain changed.
        if (gain != v.gain || pan != v.pan) {
            v.gain = gain;
            v.pan = pan;
            backend->Update(i, gain, pan, v.pitch);
        }
    }
}
