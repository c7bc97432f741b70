#pragma once
// A paint station in the level: when the player walks in, it switches the player's paint
// to its palette index, refills the held gun's reserve and heals the player, then rests
// for 10 s before it can be used again. It is also resting for the level's first 10 s.

#include "engine/core/Object.h"
#include "interaction/ItemPickup.h"

class AudioClip;
class Material;
class ParticleSystem;

class PaintPick : public ItemPickup
{
public:
    static constexpr float RESPAWN_TIME = 10.0f;  // game seconds of rest after the start and each use
    static constexpr int HEAL_AMOUNT = 45;
    static constexpr float EXTRUSION_AVAILABLE = 4.0f;  // "_ExtrusionAmount" of the mesh while usable
    static constexpr float EXTRUSION_USED = 20.0f;

    // A station's item record credits nothing, and the station stays when picked.
    PaintPick();

    AudioClip* clip = nullptr;    // played where the station is used
    int paintIndex = 0;           // the palette entry this station selects
    Handle<ParticleSystem> pars;  // found on the first frame; plays while the station is usable
    Material* mat = nullptr;      // the station's own material copy, found on the first frame
    bool pickable = false;

    void Enable();
    void Disable();

protected:
    // Replaces the base's timed removal: a station stays and comes back.
    void OnFirstFrame() override;
    void OnTriggerEnter(Collider& other) override;

private:
    // The pad and its sparkles take the colour the station gives, from the player's palette.
    void ShowPaint();
};
