/*
 * Ties the names used in scene data to the members of the AI components, and message ids to the
 * methods that answer them. The strings are the keys, so a renamed member must keep its old
 * string, including the spelling of curentPathIndex, or existing scene data no longer matches.
 */
#include "ai/AITypes.h"

#include "ai/AIShooting.h"
#include "ai/AIWakeZone.h"
#include "ai/CharacterAI.h"
#include "ai/HeavyGangsterAutoRotate.h"
#include "characters/CharacterMessages.h"
#include "characters/CharacterMotor.h"
#include "characters/Hit.h"
#include "characters/InputHandler.h"
#include "engine/anim/AnimMessages.h"
#include "engine/core/Serialization.h"
#include "engine/core/TypeRegistry.h"
#include "engine/nav/NavMesh.h"
#include "weapons/Weapon.h"

void RegisterAITypes()
{
    // Registered ahead of CharacterAI, whose path field is of this record type.
    RegisterRecord<NavMeshPath>("NavMeshPath")
        .Field("status", &NavMeshPath::status)
        .Field("corners", &NavMeshPath::corners);
    // CharacterAI looks up shooting, states and input on its own object in the first frame, so
    // values loaded for these three are replaced then. Its health handle and started flag are not
    // registered.
    RegisterComponent<CharacterAI>("CharacterAI")
        .Field("shooting", &CharacterAI::shooting)
        .Field("states", &CharacterAI::states)
        .Field("input", &CharacterAI::input)
        .Field("moveStayTime", &CharacterAI::moveStayTime)
        .Field("stayTimer", &CharacterAI::stayTimer)
        .Field("moveTimer", &CharacterAI::moveTimer)
        .Field("paths", &CharacterAI::paths)
        .Field("path", &CharacterAI::path)
        .Field("curentPathIndex", &CharacterAI::curentPathIndex)
        .Receiver(MSG_ON_HIT, &CharacterAI::OnHit)
        .Receiver(MSG_ON_KNOCK_OUT, &CharacterAI::OnKnockOut)
        .Method("HandPathMovement", &CharacterAI::HandPathMovement);
    RegisterComponent<AIWakeZone>("AIWakeZone").Field("brain", &AIWakeZone::brain);
    // timerLeft stays out of the list, as it only has meaning between two ticks of the same run.
    // Tick is registered by name, while CharacterAI calls it directly.
    RegisterComponent<AIShooting>("AIShooting")
        .Field("weaponDamage", &AIShooting::weaponDamage)
        .Field("paintData", &AIShooting::paintData)
        .Field("motor", &AIShooting::motor)
        .Field("weapon", &AIShooting::weapon)
        .Field("sightRange", &AIShooting::sightRange)
        .Field("shootAngle", &AIShooting::shootAngle)
        .Field("sightHeight", &AIShooting::sightHeight)
        .Field("angle", &AIShooting::angle)
        .Field("hasTarget", &AIShooting::hasTarget)
        .Field("enemyInSight", &AIShooting::enemyInSight)
        .Receiver(MSG_ON_ANIMATOR_IK, &AIShooting::OnAnimatorIK)
        .Method("Tick", &AIShooting::Tick);
    RegisterComponent<HeavyGangsterAutoRotate>("HeavyGangsterAutoRotate")
        .Field("rotation", &HeavyGangsterAutoRotate::rotation);
}
