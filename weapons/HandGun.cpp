/*
 * Runs the inherited Tick once per Update, ignoring the frame time.
 */
#include "weapons/HandGun.h"

void HandGun::Update(float)
{
    Tick();
}
