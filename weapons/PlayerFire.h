#pragma once
// The player's firing controller: runs the inventory's step, looks through the screen
// centre, colours the HUD crosshair by what it sees, fires the held gun by itself while an
// enemy is under the crosshair and on "Fire1", reloads on R, builds the selected
// character's visible model, and turns the HUD's damage arrow toward whoever hits the player.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "weapons/PaintData.h"

class Actor;
class WeaponHandler;
struct Hit;

class PlayerFire : public Component
{
public:
    static constexpr int IGNORE_SHOOT = ~(1 << 11);  // every layer but the player's (11): -2049
    static constexpr float CENTRE_RAY_LENGTH = 500.0f;

    PaintData paintData;
    Handle<WeaponHandler> wManager;
    int ignoneShoot = IGNORE_SHOOT;
    Handle<Actor> actor;
    // What the centre ray last told the HUD: the Actor under the crosshair (none for
    // scenery), whether one was there, and how many times it was told.
    Handle<Actor> crossHairTarget;
    bool crossHairHasTarget = false;
    int crossHairUpdates = 0;

    // One shot of the held gun with `color`; an empty magazine reloads instead.
    void ShootProjectile(Color color);
    void Reload();
    void OnHit(const Hit& hit);
    // The selected character's model as a child of the player, visual only.
    void CreateDecyPlayerCharacter();

protected:
    void OnFirstFrame() override;
    void Update(float dt) override;
};
