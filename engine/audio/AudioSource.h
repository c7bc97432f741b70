#pragma once
// A sound emitter on an object: its own clip (Play cuts off what it plays, Stop ends
// everything), one-shots over it (PlayOneShot), and free-standing sounds at a world
// point (PlayClipAtPoint). Placed in the world by spatialBlend, heard through the
// listener, scaled by its mixer group and the listener's master volume.

#include "engine/audio/AudioSystem.h"
#include "engine/core/Component.h"

class AudioClip;
struct AudioMixerGroup;

class AudioSource : public Component
{
public:
    AudioClip* clip = nullptr;
    float volume = 1.0f;  // 0..1
    float pitch = 1.0f;   // playback rate
    bool loop = false;
    bool playOnAwake = true;  // plays `clip` each time the source is enabled
    bool mute = false;
    float spatialBlend = 0.0f;   // 0: heard flat, 1: placed at the object
    float panStereo = 0.0f;      // -1..1, for the flat part
    float minDistance = 1.0f;    // metres of full volume
    float maxDistance = 500.0f;  // metres beyond which it fades no further
    int rolloffMode = 0;         // 0 logarithmic (min / distance), 1 linear
    AudioMixerGroup* outputAudioMixerGroup = nullptr;

    void Play();
    void PlayOneShot(AudioClip* oneShot, float volumeScale = 1.0f);
    void Stop();
    // Its own clip or one of its one-shots is still sounding.
    bool IsPlaying() const;

    // A one-shot at a world point, fully placed, from no source; volume 0..1.
    static void PlayClipAtPoint(AudioClip* clip, Vector3 position, float volume = 1.0f);

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    AudioVoice Settings(AudioClip* c, float gainScale, bool oneShot) const;

    int voice = -1;
    uint32_t serial = 0;
};
