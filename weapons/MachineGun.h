#pragma once
// A rifle: fires and aims each frame; automatic fire and a larger magazine are its scene data.

#include "weapons/Weapon.h"

class MachineGun : public Weapon
{
protected:
    void Update(float dt) override;
};
