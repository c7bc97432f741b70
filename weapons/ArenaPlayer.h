#pragma once
// The arena's play aids on the player's object: the pointer is held while playing (Escape
// lets it go, a click takes it back, and the camera rig's mouse turning rests meanwhile),
// and the character's body is posed for the held gun: arms up while a shootable gun is
// held, the fire and reload motions as the gun shoots and reloads. Firing, reloading and
// the inventory belong to the PlayerFire and WeaponHandler beside it. While the HUD's
// instruction panel is up the pointer is let go so its button can be clicked, and Enter
// or Space presses it too; the pointer is taken back once the panel has gone.

#include "engine/core/Component.h"
#include "engine/core/Object.h"

class Animator;
class Button;
class CanvasGroup;
class PlayerFire;
class ThirdPersonCameraRig;
class Weapon;
class WeaponHandler;

class ArenaPlayer : public Component
{
public:
    Handle<ThirdPersonCameraRig> cameraRig;  // its mouse turning rests while the pointer is free
    Handle<Animator> body;                   // the character's own: aim pose, fire and reload
    bool capturePointer = true;              // hold the pointer from the first frame

    void CapturePointer();
    void FreePointer();

protected:
    void OnAlive() override;
    void OnFirstFrame() override;
    void Update(float dt) override;
    void OnDisabled() override;

private:
    void PoseBody();
    // Lets the pointer go while the instruction panel takes input, and takes it back after.
    void FollowInstructionPanel();

    Handle<WeaponHandler> inventory;
    Handle<PlayerFire> firing;
    Handle<Weapon> posedGun;  // the gun the last pose was for
    int posedRounds = 0;      // its magazine then: fewer now means it fired
    bool wasReloading = false;
    float rigSensitivityX = 0.0f;  // the rig's own values, kept while the pointer is free
    float rigSensitivityY = 0.0f;
    bool rigPaused = false;
    Handle<CanvasGroup> panelGroup;  // the HUD instruction panel's, found on the first frame
    Handle<Button> panelButton;
    bool freedForPanel = false;
};
