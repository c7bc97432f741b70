/*
 * Hands each Update to the inherited Tick, ignoring the frame time.
 */
#include "weapons/MachineGun.h"

void MachineGun::Update(float)
{
    Tick();
}
