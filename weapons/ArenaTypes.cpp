#include "weapons/ArenaTypes.h"

#include "engine/anim/Animator.h"
#include "engine/camera/ThirdPersonCameraRig.h"
#include "engine/core/Serialization.h"
#include "engine/core/TypeRegistry.h"
#include "weapons/ArenaFireDriver.h"
#include "weapons/ArenaShooter.h"
#include "weapons/Weapon.h"

void RegisterArenaTypes()
{
    RegisterArenaShooter();
    RegisterComponent<ArenaFireDriver>("ArenaFireDriver")
        .Field("weapons", &ArenaFireDriver::weapons)
        .Field("emptyHand", &ArenaFireDriver::emptyHand)
        .Field("currentWeapon", &ArenaFireDriver::currentWeapon)
        .Field("colors", &ArenaFireDriver::colors)
        .Field("currentColor", &ArenaFireDriver::currentColor)
        .Field("cycleColors", &ArenaFireDriver::cycleColors)
        .Field("shootLayers", &ArenaFireDriver::shootLayers)
        .Field("cameraRig", &ArenaFireDriver::cameraRig)
        .Field("body", &ArenaFireDriver::body)
        .Field("capturePointer", &ArenaFireDriver::capturePointer)
        .Field("shots", &ArenaFireDriver::shots)
        .Method("Select", &ArenaFireDriver::Select)
        .Method("SelectEmptyHand", &ArenaFireDriver::SelectEmptyHand)
        .Method("Shoot", &ArenaFireDriver::Shoot)
        .Method("Reload", &ArenaFireDriver::Reload)
        .Method("CapturePointer", &ArenaFireDriver::CapturePointer)
        .Method("FreePointer", &ArenaFireDriver::FreePointer);
}
