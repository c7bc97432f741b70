#pragma once
// A stand-in gunner for checks of the arena's HUD: every `interval` seconds (or when told
// to `Fire`) a living gangster within `range` of its target, with a clear line to it, turns
// to it and fires one pooled bullet of `color` at its chest, so hits land on cue and the
// HUD's damage arrow turns. The scene's gangsters shoot through their AIShooting instead.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

class Actor;
class CharacterHealth;

class ArenaShooter : public Component
{
public:
    Handle<Actor> target;       // who it shoots at, normally the player
    float interval = 1.5f;      // game seconds between shots
    float range = 30.0f;        // metres
    float damage = 4.0f;        // power of one bullet
    float spread = 0.03f;       // radians of random aim error
    float muzzleHeight = 1.4f;  // metres above its feet where bullets start
    Color color = Color(0.95f, 0.25f, 0.6f, 1.0f);
    bool active = true;  // the scene or a test can hold its fire
    int shots = 0;       // bullets fired so far

    // One shot at the target when it is in range and in sight; true when a bullet left.
    bool Fire();

protected:
    void OnAlive() override;
    void Update(float dt) override;

private:
    Handle<Actor> self;
    Handle<CharacterHealth> health;
    float timer = 0.0f;
};

// Registers the component for scene data.
void RegisterArenaShooter();
