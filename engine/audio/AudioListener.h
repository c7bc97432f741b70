#pragma once
// The ears of the game, on the main camera's object. Sounds are heard from the first
// enabled listener; `volume` is the master volume of everything (0 mutes the game).

#include "engine/core/Component.h"

class AudioListener : public Component
{
public:
    static inline float volume = 1.0f;

    // The listener in use, or nullptr when none is enabled.
    static AudioListener* Active();

protected:
    void OnEnabled() override;
    void OnDisabled() override;
};
