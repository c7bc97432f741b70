/*
 * Answers the hit, knock-out and kill messages by picking a random clip from the matching list.
 * PlaySound leaves the clip at a point in the world, while PlaySoundOnce needs the source that
 * OnAlive creates; an empty list is silent on both paths.
 */
#include "characters/CharacterSounds.h"

#include "characters/Hit.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"

namespace
{
constexpr int HURT_CHANCE = 5;  // one hit in five plays a hurt sound

AudioClip* PickClip(const std::vector<AudioClip*>& clips)
{
    if (clips.empty())
        return nullptr;
    return clips[size_t(Random::Range(0, int(clips.size())))];
}
}  // namespace

void CharacterSounds::OnAlive()
{
    // A source that is already set is kept, so no second one is added.
    if (audios)
        return;
    AudioSource& source = Owner().AddComponent<AudioSource>();
    source.loop = false;
    source.playOnAwake = false;
    audios = &source;
}

void CharacterSounds::OnHit()
{
    // Draws 0 to 4 and plays on 4 alone.
    if (Random::Range(0, HURT_CHANCE) == HURT_CHANCE - 1)
        PlaySound(hurtSound, Owner().Position());
}

void CharacterSounds::OnKnockOut(const Hit&)
{
    PlaySound(KOSound, Owner().Position());
}

void CharacterSounds::OnKill()
{
    // Two separate draws, so the two clips can differ.
    PlaySound(killSounds, Owner().Position());
    PlaySoundOnce(killSounds);
}

void CharacterSounds::PlaySound(const std::vector<AudioClip*>& clips, Vector3 position)
{
    if (AudioClip* clip = PickClip(clips))
        AudioSource::PlayClipAtPoint(clip, position, 1.0f);
}

void CharacterSounds::PlaySoundOnce(const std::vector<AudioClip*>& clips)
{
    AudioClip* clip = PickClip(clips);
    if (!clip)
        return;
    if (AudioSource* source = audios.Get())
        source->PlayOneShot(clip, 1.0f);
    else
        Log::WarningOnce(this, "CharacterSounds on '%s': no audio source; the sound is not played",
                         Owner().Name().c_str());
}
