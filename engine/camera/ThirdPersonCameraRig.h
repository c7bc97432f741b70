#pragma once
// The third-person camera rig: lives on the camera's object (or an object the camera
// hangs under), follows a target at an offset, orbits it with the "Mouse X" / "Mouse Y"
// axes (pitch held between two limits), eases its motion, and turns to a look-at target
// when one is set (the player's firing controller sets the character's head). It moves
// its own object after every other AfterUpdate, so it sees where everything ended up.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

class GameObject;

class ThirdPersonCameraRig : public Component
{
public:
    Handle<GameObject> target;         // followed; the parent object when left empty
    Vector3 offset{0.0f, 1.6f, 0.0f};  // metres from the target to the orbit centre, turned with the yaw
    float distance = 3.5f;             // metres behind the orbit centre
    float yaw = 0.0f;                  // degrees about world up
    float pitch = 10.0f;               // degrees, positive looks down
    float minPitch = -35.0f;
    float maxPitch = 60.0f;
    float sensitivityX = 2.0f;  // degrees per unit of "Mouse X"
    float sensitivityY = 2.0f;  // degrees per unit of "Mouse Y"
    bool invertY = false;
    float followSharpness = 12.0f;                 // 1/s; 0 follows rigidly
    float rotationSharpness = 15.0f;               // 1/s; 0 turns at once
    Vector3 lookAtOffset;                          // metres, in the rig's orbit frame, added to the look-at point
    bool startBehindTarget = true;                 // the first frame takes the target's heading as the yaw
    bool avoidWalls = true;                        // one ray from the orbit centre keeps the camera in front of walls
    int obstacleLayers = ~((1 << 2) | (1 << 11));  // walls; not "ignore ray" (2) nor the player (11)
    float wallMargin = 0.2f;                       // metres kept between the camera and a wall

    void SetLookAt(GameObject* lookAt);
    GameObject* LookAt() const { return lookAtTarget.Get(); }
    void SetFollow(GameObject* follow) { target = follow; }
    // Jumps to where the rig wants to be, without easing (after a teleport of the target).
    void Snap();
    // Where the rig wants to be and how it wants to face, from the current yaw and pitch;
    // `blocked` tells that a wall pulled the position in, `pivot` receives the orbit centre.
    void Desired(Vector3& position, Quaternion& rotation, bool* blocked = nullptr, Vector3* pivot = nullptr) const;

protected:
    void OnFirstFrame() override;
    void AfterUpdate(float dt) override;

private:
    GameObject* Followed() const;

    Handle<GameObject> lookAtTarget;
    bool placed = false;
};
