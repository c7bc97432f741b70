#pragma once
// A character's voice: now and then a hurt sound when hit, a knock-out sound when it
// dies, and two kill sounds when it kills someone.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

class AudioClip;
class AudioSource;
struct Hit;

class CharacterSounds : public Component
{
public:
    std::vector<AudioClip*> hurtSound;
    std::vector<AudioClip*> KOSound;
    std::vector<AudioClip*> killSounds;
    Handle<AudioSource> audios;  // the character's own source

    void OnHit();
    void OnKnockOut(const Hit& hit);
    void OnKill();
    // A random clip of `clips`, free-standing at `position`; nothing for an empty list.
    void PlaySound(const std::vector<AudioClip*>& clips, Vector3 position);
    // A random clip of `clips` through `audios`, over what it already plays.
    void PlaySoundOnce(const std::vector<AudioClip*>& clips);

protected:
    void OnAlive() override;
};
