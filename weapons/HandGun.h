#pragma once
// A pistol: fires and aims each frame; single shot or automatic is its scene data.

#include "weapons/Weapon.h"

class HandGun : public Weapon
{
protected:
    void Update(float dt) override;
};
