/*
 * Enters ArenaShooter and ArenaPlayer in the type registry; for ArenaPlayer only the scene
 * settings and the two pointer methods are exposed, while its saved sensitivities and pose state
 * stay internal.
 */
#include "weapons/ArenaTypes.h"

#include "engine/anim/Animator.h"
#include "engine/camera/ThirdPersonCameraRig.h"
#include "engine/core/Serialization.h"
#include "engine/core/TypeRegistry.h"
#include "weapons/ArenaPlayer.h"
#include "weapons/ArenaShooter.h"

void RegisterArenaTypes()
{
    RegisterArenaShooter();
    RegisterComponent<ArenaPlayer>("ArenaPlayer")
        .Field("cameraRig", &ArenaPlayer::cameraRig)
        .Field("body", &ArenaPlayer::body)
        .Field("capturePointer", &ArenaPlayer::capturePointer)
        .Method("CapturePointer", &ArenaPlayer::CapturePointer)
        .Method("FreePointer", &ArenaPlayer::FreePointer);
}
