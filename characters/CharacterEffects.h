#pragma once
// Flashes a character's body white when it is hit and lets the flash fade back to
// black, through a colour property of each body renderer's own material instance (the
// shared material stays as it is).

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

class Actor;
class Animator;
class CharacterMotor;
class SkinnedMeshRenderer;
struct Hit;

class CharacterEffects : public Component
{
public:
    std::vector<Handle<SkinnedMeshRenderer>> bodyMesh;
    std::string propertyEffect = "_FresnelColor";
    Color fresnelColor = Color::Black;  // the flash now
    Handle<CharacterMotor> states;
    Handle<Animator> anim;
    Handle<Actor> actor;

    void OnHit(const Hit& hit);
    // One step of the fade, every 0.05 game seconds.
    void HandleFresnelEffect();

protected:
    void OnFirstFrame() override;
};
