#pragma once
// The level's end-of-mission sound: the mixer and its snapshots (normal, low time, end of
// mission) and the jingles of a won or lost mission. The countdown blends to the low-time
// mix; the scene's event bindings play the jingles and the other blends.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

class AudioClip;
class AudioMixer;
class AudioSource;
struct AudioMixerSnapshot;

class SoundManager : public Component
{
public:
    static constexpr const char* NO_MANAGER = "There Is No Sound Manager In The Scene";

    float transitionSpeed = 0.5f;  // seconds of a TransitionSnapShot blend
    AudioMixer* filterMixer = nullptr;
    AudioMixerSnapshot* normalSnapShot = nullptr;
    AudioMixerSnapshot* lowTimeSnapShot = nullptr;
    AudioMixerSnapshot* endGameSnapShot = nullptr;
    std::vector<float> weights;  // snapshot weights; nothing reads them
    Handle<AudioSource> gameOverAudio;
    std::vector<AudioClip*> winSounds;
    std::vector<AudioClip*> failedSounds;

    // The registered manager; none (with its fixed error line, once per scene) without one.
    static SoundManager* Instance();

    void PlayWinSounds();
    void PlayFailedSounds();
    // Blends the mixer to `snapshot` over transitionSpeed seconds.
    void TransitionSnapShot(AudioMixerSnapshot* snapshot);

protected:
    void OnAlive() override;
    void OnDestroyed() override;

private:
    void PlayOneOf(const std::vector<AudioClip*>& clips, const char* listName);
};
