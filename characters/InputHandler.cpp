/*
 * Gathers one character's input and hands it to its motor. OnAlive initialises the motor and
 * settles whether a brain or the player is in charge, which the later steps test. The frame step
 * sets the look direction and then calls Tick; the physics step settles the move direction and
 * then calls FixedTick. Both write the motor's `inp` before the call, so the motor works on
 * current values.
 */
#include "characters/InputHandler.h"

#include "characters/CharacterHealth.h"
#include "characters/CharacterMotor.h"
#include "characters/Statics.h"
#include "core/DataHandler.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"

namespace
{
// The AI brain on the object, found by its registered type so that the brain's class
// needs nothing from this one; nullptr while no such type is registered.
Component* FindBrain(const GameObject& o)
{
    const TypeInfo* brain = TypeRegistry::Find(InputHandler::AI_TYPE_NAME);
    return brain ? o.GetComponentOfType(*brain) : nullptr;
}
}  // namespace

void InputHandler::OnAlive()
{
    GameObject& o = Owner();
    states = o.GetComponent<CharacterMotor>();
    if (CharacterMotor* motor = states.Get())
        motor->Init();
    else
        Log::Warning("InputHandler on '%s': no CharacterMotor on its object; nothing is driven", o.Name().c_str());
    mainCam = Camera::Main();
    ai = FindBrain(o);
    isAI = static_cast<bool>(ai);
    // Tested only after the brain has been looked up, so a computer-controlled character keeps the
    // stats of its scene.
    if (!isAI)
        ApplySelectedCharacter();
}

void InputHandler::ApplySelectedCharacter()
{
    const DataHandler* data = DataHandler::Instance();
    if (!data) {
        Log::WarningOnce(this, "InputHandler on '%s': no DataHandler; the scene's speed and health are kept",
                         Owner().Name().c_str());
        return;
    }
    const int index = data->SelectedCharacterIndex();
    // Guards the table access below: with three entries, 0 to 2 pass, while -1 and 3 keep the
    // scene's values.
    if (index < 0 || index >= int(data->data.characterData.size())) {
        Log::Warning("InputHandler on '%s': selected character %d is not in the table; the scene's stats are kept",
                     Owner().Name().c_str(), index);
        return;
    }
    const CharacterData& entry = data->data.characterData[size_t(index)];
    if (CharacterMotor* motor = states.Get()) {
        motor->stats.damageMultiplier = entry.damage;
        motor->stats.moveSpeed = entry.speed;
    }
    if (CharacterHealth* health = GetComponent<CharacterHealth>())
        health->SetStartingHealth(entry.health);
}

// At 0.2 s a frame the timer reads 0.2, 0.4, then 0.6, which passes 0.5: the flag is set for that
// frame and the timer starts over. Holding on therefore charges again three frames later, and
// letting go clears both.
void InputHandler::HandleChargeInput(bool& launch, float& timer, bool input)
{
    if (!input) {
        timer = 0.0f;
        launch = false;
        return;
    }
    timer += GetWorld().Time().deltaTime;
    if (timer > CHARGE_TIME) {
        launch = true;
        timer = 0.0f;
    } else {
        launch = false;
    }
}

void InputHandler::ReadButtons()
{
    CharacterMotor* motor = states.Get();
    if (!motor || !motor->states.isActive)
        return;
    const Statics& names = Statics::Instance();
    // A release counts as a punch however long the button was held, so one that ends a charge sets
    // this flag too.
    punchInput = Input::GetButtonUp(names.fire1);
    kickInput = Input::GetButtonUp(names.fire2);
    guardInput = Input::GetButton(names.fire3);
    HandleChargeInput(launcherInput, launchTimer, Input::GetButton(names.fire1));
    HandleChargeInput(knockInput, knockTimer, Input::GetButton(names.fire2));
}

void InputHandler::Update(float dt)
{
    if (!isAI)
        ReadButtons();
    CharacterMotor* motor = states.Get();
    if (!motor)
        return;
    if (const GameObject* target = motor->targetActor.Get()) {
        // Not normalised: the motor uses only its heading.
        motor->inp.lookDirection = target->Position() - Owner().Position();
        motor->inp.fire = punchInput;
    } else {
        // Facing its own way leaves the motor no turn to make.
        motor->inp.lookDirection = Owner().Forward();
    }
    motor->Tick(dt);
}

void InputHandler::MoveRelativeToCamera()
{
    CharacterMotor* motor = states.Get();
    if (!motor)
        return;
    if (motor->states.isActive) {
        const Statics& names = Statics::Instance();
        horizontalInput = Input::GetAxisRaw(names.horizontal);
        verticalInput = Input::GetAxisRaw(names.vertical);
    }
    InputVariables& inp = motor->inp;
    inp.horizontal = horizontalInput;
    inp.vertical = verticalInput;
    Vector3 forward = Vector3::Forward();
    Vector3 right = Vector3::Right();
    // A camera below the character (on its own camera rig) comes alive after it.
    if (!mainCam)
        mainCam = Camera::Main();
    if (const Camera* cam = mainCam.Get()) {
        forward = cam->Owner().Forward();
        right = cam->Owner().Right();
    } else {
        Log::WarningOnce(this, "InputHandler on '%s': no main camera; the player moves along the world axes",
                         Owner().Name().c_str());
    }
    const Vector3 f = forward * inp.vertical;
    const Vector3 r = right * inp.horizontal;
    // The forward part loses its height before the sum is normalised, so a camera looking
    // down still moves the player along the ground.
    const Vector3 move = Vector3{f.x, 0.0f, f.z} + r;
    // Pressing both axes gives no more speed than one, as the length is brought back to 1. With
    // only forward pressed, a camera tilted 60 degrees down leaves a forward part of 0.5, which
    // also becomes 1.
    inp.moveDirection = move.SqrMagnitude() > 0.0f ? move.Normalized() : Vector3::Zero();
}

void InputHandler::FixedUpdate(float dt)
{
    if (!isAI)
        MoveRelativeToCamera();
    if (CharacterMotor* motor = states.Get())
        motor->FixedTick(dt);
}
