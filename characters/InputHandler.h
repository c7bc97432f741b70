#pragma once
// The bridge between whatever controls a character and its motor. For the player it
// reads the named axes and buttons, makes a camera-relative move direction and keeps
// the action flags; an AI character (one with a "CharacterAI" component) reads no
// device input and keeps the move direction its brain wrote. For both it points the
// look direction at the target and runs the motor's steps.

#include "engine/core/Component.h"
#include "engine/core/Object.h"

class Camera;
class CharacterMotor;

class InputHandler : public Component
{
public:
    // The registered type name of the AI brain: any component of that type (or derived
    // from it) on the same object marks the character as computer-controlled.
    static constexpr const char* AI_TYPE_NAME = "CharacterAI";
    static constexpr float CHARGE_TIME = 0.5f;  // seconds a button is held for a charged action

    Handle<CharacterMotor> states;
    float horizontalInput = 0.0f;
    float verticalInput = 0.0f;
    bool punchInput = false;     // "Fire1" released this frame
    bool launcherInput = false;  // "Fire1" held past the charge time (one frame)
    bool knockInput = false;     // "Fire2" held past the charge time (one frame)
    bool kickInput = false;      // "Fire2" released this frame
    bool guardInput = false;     // "Fire3" held
    Handle<Camera> mainCam;
    Handle<Component> ai;
    bool isAI = false;
    float launchTimer = 0.0f;  // seconds "Fire1" has been held
    float knockTimer = 0.0f;   // seconds "Fire2" has been held

    // The hold-to-charge rule, on the frame's time.
    void HandleChargeInput(bool& launch, float& timer, bool input);

protected:
    void OnAlive() override;
    void Update(float dt) override;
    void FixedUpdate(float dt) override;

private:
    void ApplySelectedCharacter();
    void ReadButtons();
    void MoveRelativeToCamera();
};
