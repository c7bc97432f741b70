/*
 * Binds the names used in scene data to the audio components' members and methods, so that loading
 * can fill in a source without knowing its class.
 */
#include "engine/audio/AudioTypes.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Serialization.h"

void RegisterAudioTypes()
{
    RegisterAudioMixerRecords();
    // The quoted names belong to the data format: a member can be renamed freely, but a changed
    // string no longer matches existing scenes.
    RegisterComponent<AudioSource>("AudioSource")
        .Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume)
        .Field("pitch", &AudioSource::pitch)
        .Field("loop", &AudioSource::loop)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Field("mute", &AudioSource::mute)
        .Field("spatialBlend", &AudioSource::spatialBlend)
        .Field("panStereo", &AudioSource::panStereo)
        .Field("minDistance", &AudioSource::minDistance)
        .Field("maxDistance", &AudioSource::maxDistance)
        .Field("rolloffMode", &AudioSource::rolloffMode)
        .Field("outputAudioMixerGroup", &AudioSource::outputAudioMixerGroup)
        .Method("Play", &AudioSource::Play)
        .Method("Stop", &AudioSource::Stop)
        .Method("PlayOneShot", [](AudioSource& s, AudioClip* clip) { s.PlayOneShot(clip); });
    // Registered by name alone; it has no fields to load.
    RegisterComponent<AudioListener>("AudioListener");
}
