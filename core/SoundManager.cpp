/*
 * Picks and plays a random jingle when a mission is won or lost, and blends the mixer to a given
 * snapshot. One component claims the singleton when it comes alive and releases it when destroyed;
 * a second one destroys its own object. Callers reach it through Instance and must expect null,
 * while a missing clip, source or snapshot is logged and leaves the sound as it is.
 */
#include "core/SoundManager.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Singleton.h"
#include "engine/core/World.h"

namespace
{
// The countdown asks for the manager every frame: a missing one is reported once per scene.
class MissingSoundReport : public WorldSystem
{
public:
    bool reported = false;
    void SceneUnloading(Scene&) override { reported = false; }
    void SceneLoaded(Scene&) override { reported = false; }
};
}  // namespace

SoundManager* SoundManager::Instance()
{
    if (SoundManager* s = Singleton<SoundManager>::Instance())
        return s;
    // Without a current world there is nowhere to keep the flag, so nothing is logged.
    if (World* world = World::CurrentOrNull()) {
        MissingSoundReport& report = world->System<MissingSoundReport>();
        if (!report.reported) {
            report.reported = true;
            Log::Write(LogLevel::Warning, NO_MANAGER);
        }
    }
    return nullptr;
}

void SoundManager::OnAlive()
{
    // A duplicate returns before its settings are checked, as its object is going away.
    if (!Singleton<SoundManager>::Claim(this)) {
        Destroy(Owner());
        return;
    }
    // Written as a negated range so that NaN, which fails both comparisons, is replaced too.
    if (!(transitionSpeed >= 0.0f && transitionSpeed <= 600.0f)) {
        Log::Warning("SoundManager on '%s': transitionSpeed %g is not a blend time in seconds; 0.5 is used",
                     Owner().Name().c_str(), double(transitionSpeed));
        transitionSpeed = 0.5f;
    }
}

void SoundManager::OnDestroyed()
{
    Singleton<SoundManager>::Release(this);
}

void SoundManager::PlayWinSounds()
{
    PlayOneOf(winSounds, "winSounds");
}

void SoundManager::PlayFailedSounds()
{
    PlayOneOf(failedSounds, "failedSounds");
}

void SoundManager::PlayOneOf(const std::vector<AudioClip*>& clips, const char* listName)
{
    AudioSource* source = gameOverAudio.Get();
    if (!source) {
        Log::WarningOnce(this, "SoundManager on '%s': no gameOverAudio to play the jingle on", Owner().Name().c_str());
        return;
    }
    if (clips.empty()) {
        Log::Warning("SoundManager on '%s': %s is empty; no jingle plays", Owner().Name().c_str(), listName);
        return;
    }
    // A null entry is not filtered out beforehand: if it is drawn, no jingle plays this time.
    AudioClip* clip = clips[size_t(Random::Range(0, int(clips.size())))];
    if (!clip) {
        Log::Warning("SoundManager on '%s': the jingle picked from %s is missing", Owner().Name().c_str(), listName);
        return;
    }
    source->clip = clip;
    source->Play();
}

void SoundManager::TransitionSnapShot(AudioMixerSnapshot* snapshot)
{
    if (!snapshot) {
        Log::Warning("SoundManager on '%s': TransitionSnapShot without a snapshot; the mix stays",
                     Owner().Name().c_str());
        return;
    }
    snapshot->TransitionTo(transitionSpeed);
}
