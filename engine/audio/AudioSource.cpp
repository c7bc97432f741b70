/*
 * Turns a source's fields into voice settings and hands them to the world's AudioSystem, which
 * does the playing. The source remembers only the voice of its last Play, as a slot and serial,
 * while Stop and IsPlaying go by owner and so cover one-shots too. Enabling can start the clip;
 * disabling stops everything.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace
{
AudioSystem& Sounds()
{
    return World::Current().System<AudioSystem>();
}
}  // namespace

AudioVoice AudioSource::Settings(AudioClip* c, float gainScale, bool oneShot) const
{
    AudioVoice v;
    v.clip = c;
    v.source = const_cast<AudioSource*>(this);
    // A plain address for matching voices to their source, beside the handle that tells whether
    // the source still exists.
    v.owner = this;
    v.oneShot = oneShot;
    v.loop = oneShot ? false : loop;
    v.position = Owner().Position();
    // Muting keeps the voice running at zero. The scale is applied after the clamp and can exceed
    // 1: volume 0.5 with scale 3 gives 1.5.
    v.volume = mute ? 0.0f : Mathf::Clamp01(volume) * gainScale;
    v.pitch = pitch;
    v.spatialBlend = Mathf::Clamp01(spatialBlend);
    v.panStereo = panStereo;
    v.minDistance = minDistance;
    v.maxDistance = maxDistance;
    v.rolloff = rolloffMode == 1 ? AudioRolloff::Linear : AudioRolloff::Logarithmic;
    v.group = outputAudioMixerGroup;
    return v;
}

void AudioSource::Play()
{
    AudioSystem& sounds = GetWorld().System<AudioSystem>();
    // Stops the earlier clip even when the checks below then refuse to play. The serial protects a
    // slot that has since gone to another sound.
    sounds.Stop(voice, serial);
    voice = -1;
    if (!clip) {
        Log::WarningOnce(this, "AudioSource on '%s': Play without a clip", Owner().Name().c_str());
        return;
    }
    if (!IsActiveAndEnabled())
        return;
    voice = sounds.Start(Settings(clip, 1.0f, false));
    if (voice >= 0)
        serial = sounds.Voices()[voice].serial;
}

void AudioSource::PlayOneShot(AudioClip* oneShot, float volumeScale)
{
    if (!oneShot) {
        Log::WarningOnce(this, "AudioSource on '%s': PlayOneShot without a clip", Owner().Name().c_str());
        return;
    }
    if (!IsActiveAndEnabled())
        return;
    GetWorld().System<AudioSystem>().Start(Settings(oneShot, volumeScale, true));
}

void AudioSource::Stop()
{
    if (AudioSystem* s = GetWorld().FindSystem<AudioSystem>())
        s->StopAllOf(this);
    voice = -1;
}

bool AudioSource::IsPlaying() const
{
    AudioSystem* s = GetWorld().FindSystem<AudioSystem>();
    return s && s->AnyPlaying(this);
}

void AudioSource::PlayClipAtPoint(AudioClip* c, Vector3 position, float volume)
{
    if (!c) {
        Log::WarningOnce("PlayClipAtPoint without a clip");
        return;
    }
    Sounds().PlayAtPoint(c, position, volume);
}

void AudioSource::OnEnabled()
{
    if (playOnAwake && clip)
        Play();
}

void AudioSource::OnDisabled()
{
    Stop();
}
