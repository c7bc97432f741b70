#pragma once
// The scoped rifle: a weapon whose visible parts hide while the player looks through the
// scope, and show again as soon as the aim ends or a reload starts.

#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "weapons/Weapon.h"

class Renderer;

class Sniper : public Weapon
{
public:
    bool hasScope = false;
    std::vector<Handle<Renderer>> renderers;  // the gun model's parts hidden while scoped

    // Both set every renderer's visibility to `not z`; the scoped form waits 0.05 s first.
    Routine OnScoped(bool z);
    void OnUnscoped(bool z);

protected:
    void Update(float dt) override;

private:
    void ShowRenderers(bool visible);
};
