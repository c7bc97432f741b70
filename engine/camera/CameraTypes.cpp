/*
 * Exposes the camera rig's tuning values and its Snap method to scene data by name, and fixes when
 * the rig runs within a frame.
 */
#include "engine/camera/CameraTypes.h"

#include "engine/camera/ThirdPersonCameraRig.h"
#include "engine/core/Serialization.h"

void RegisterCameraTypes()
{
    // The look-at target is left out because it is set at run time through SetLookAt, so a loaded
    // rig starts without one. obstacleLayers goes in as a plain integer with one bit per layer.
    // The high order number must stay above that of whatever moves the target, or the camera
    // trails it by a frame.
    RegisterComponent<ThirdPersonCameraRig>("ThirdPersonCameraRig")
        .Field("target", &ThirdPersonCameraRig::target)
        .Field("offset", &ThirdPersonCameraRig::offset)
        .Field("distance", &ThirdPersonCameraRig::distance)
        .Field("yaw", &ThirdPersonCameraRig::yaw)
        .Field("pitch", &ThirdPersonCameraRig::pitch)
        .Field("minPitch", &ThirdPersonCameraRig::minPitch)
        .Field("maxPitch", &ThirdPersonCameraRig::maxPitch)
        .Field("sensitivityX", &ThirdPersonCameraRig::sensitivityX)
        .Field("sensitivityY", &ThirdPersonCameraRig::sensitivityY)
        .Field("invertY", &ThirdPersonCameraRig::invertY)
        .Field("followSharpness", &ThirdPersonCameraRig::followSharpness)
        .Field("rotationSharpness", &ThirdPersonCameraRig::rotationSharpness)
        .Field("lookAtOffset", &ThirdPersonCameraRig::lookAtOffset)
        .Field("startBehindTarget", &ThirdPersonCameraRig::startBehindTarget)
        .Field("avoidWalls", &ThirdPersonCameraRig::avoidWalls)
        .Field("obstacleLayers", &ThirdPersonCameraRig::obstacleLayers)
        .Field("wallMargin", &ThirdPersonCameraRig::wallMargin)
        .Method("Snap", &ThirdPersonCameraRig::Snap)
        // After every other AfterUpdate: the rig sees where the player and its bones ended up.
        .Order(1000);
}
