/*
 * Reacts to the player entering the trigger by running the calls bound to the instruction event,
 * then the effect, the HUD panel, a scale punch and finally the inherited pick. It replaces the
 * base trigger handler, so the consumable-only test there does not apply.
 */
#include "interaction/InstructionObject.h"

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/tween/Tweens.h"
#include "hud/PlayerCanvas.h"

namespace
{
constexpr float PUNCH_STRENGTH = 1.5f;
constexpr float PUNCH_SECONDS = 0.3f;
constexpr int PUNCH_VIBRATO = 5;
constexpr float PUNCH_ELASTICITY = 2.0f;
}  // namespace

void InstructionObject::OnTriggerEnter(Collider& other)
{
    if (!other.Owner().CompareTag("Player"))
        return;
    OnInstruction.Invoke();
    // A call bound in data may have removed the object already.
    if (!IsAlive())
        return;
    PlayEffect();
    if (PlayerCanvas* hud = PlayerCanvas::Canvas()) {
        if (tutorialImg)
            hud->ShowInstructionPanel(InstructionMsg, tutorialImg);
        else
            hud->ShowInstructionPanel(InstructionMsg);
    }
    Tweens::PunchScale(Owner(), Vector3(PUNCH_STRENGTH, PUNCH_STRENGTH, PUNCH_STRENGTH), PUNCH_SECONDS, PUNCH_VIBRATO,
                       PUNCH_ELASTICITY);
    // Comes last because the pick destroys the owner when destroyOnPick is set, and the steps
    // above still use the owner.
    Interact();
}
