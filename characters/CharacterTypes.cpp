/*
 * Gives the character types the names under which the engine reaches them: fields for data,
 * methods for calls by name, and receivers that tie a message to a handler. The string is the
 * outward name and the member pointer the inward one, so a C++ member can be renamed alone, while
 * changing a string also affects whatever uses that name. The hit message reaches three of these
 * components, health, effects and sounds; the knock-out message reaches the motor and the sounds.
 */
#include "characters/CharacterTypes.h"

#include "characters/Actor.h"
#include "characters/Attack.h"
#include "characters/ChangeStateBool.h"
#include "characters/CharacterEffects.h"
#include "characters/CharacterHealth.h"
#include "characters/CharacterMessages.h"
#include "characters/CharacterMotor.h"
#include "characters/CharacterRecords.h"
#include "characters/CharacterSounds.h"
#include "characters/Hit.h"
#include "characters/HitBox.h"
#include "characters/InputHandler.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

void RegisterCharacterTypes()
{
    // Records first: the components' fields are read through them.
    RegisterRecord<CharacterStates>("CharacterStates")
        .Field("isActive", &CharacterStates::isActive)
        .Field("onGround", &CharacterStates::onGround);
    // For the player, InputHandler replaces `moveSpeed` and `damageMultiplier` with those of the
    // selected character; `tracking` stays as it was set.
    RegisterRecord<CharacterStats>("CharacterStats")
        .Field("moveSpeed", &CharacterStats::moveSpeed)
        .Field("tracking", &CharacterStats::tracking)
        .Field("damageMultiplier", &CharacterStats::damageMultiplier);
    // For the player, InputHandler writes the move direction and the axes in the physics step and
    // the look direction in the frame update, so starting values for these last only until then.
    RegisterRecord<InputVariables>("InputVariables")
        .Field("moveDirection", &InputVariables::moveDirection)
        .Field("lookDirection", &InputVariables::lookDirection)
        .Field("horizontal", &InputVariables::horizontal)
        .Field("vertical", &InputVariables::vertical)
        .Field("fire", &InputVariables::fire);
    RegisterRecord<Attack>("Attack")
        .Field("time", &Attack::time)
        .Field("launchInput", &Attack::launchInput)
        .Field("knockInput", &Attack::knockInput)
        .Field("punchInput", &Attack::punchInput)
        .Field("kickInput", &Attack::kickInput);
    RegisterRecord<AttackStrings>("AttackStrings")
        .Field("name", &AttackStrings::name)
        .Field("attacks", &AttackStrings::attacks);
    // `attacker` is a handle and may be empty, since a Hit can be built without one.
    RegisterRecord<Hit>("Hit")
        .Field("attacker", &Hit::attacker)
        .Field("attackDirection", &Hit::attackDirection)
        .Field("hitPos", &Hit::hitPos)
        .Field("indurenceDamage", &Hit::indurenceDamage)
        .Field("damage", &Hit::damage)
        .Field("force", &Hit::force)
        .Field("slowMoTime", &Hit::slowMoTime)
        .Field("col", &Hit::col);

    // `KillUpdate` is registered as a method, not as a receiver, so the kill message is not what
    // runs it.
    RegisterComponent<Actor>("Actor")
        .Field("actorID", &Actor::actorID)
        .Field("actorName", &Actor::actorName)
        .Field("kills", &Actor::kills)
        .Method("KillUpdate", &Actor::KillUpdate);
    // `LookForTarget` and `DisableRagdoll` must keep these spellings: the motor's repeated calls
    // use ids made from the same strings. The ragdoll list, the search buffers and `initialised`
    // stay unregistered, being run-time state that Init and the search build.
    RegisterComponent<CharacterMotor>("CharacterMotor")
        .Field("states", &CharacterMotor::states)
        .Field("stats", &CharacterMotor::stats)
        .Field("inp", &CharacterMotor::inp)
        .Field("groundLayer", &CharacterMotor::groundLayer)
        .Field("charEffect", &CharacterMotor::charEffect)
        .Field("targetActor", &CharacterMotor::targetActor)
        .Field("anim", &CharacterMotor::anim)
        .Field("actor", &CharacterMotor::actor)
        .Field("health", &CharacterMotor::health)
        .Field("groundOffset", &CharacterMotor::groundOffset)
        .Field("groundCheckDistance", &CharacterMotor::groundCheckDistance)
        .Field("fallMultiplier", &CharacterMotor::fallMultiplier)
        .Field("rigid", &CharacterMotor::rigid)
        .Field("delta", &CharacterMotor::delta)
        .Receiver(MSG_ON_KNOCK_OUT, &CharacterMotor::OnKnockOut)
        .Method("LookForTarget", &CharacterMotor::LookForTarget)
        .Method("SetupRagdoll", &CharacterMotor::SetupRagdoll)
        .Method("EnableRagdoll", &CharacterMotor::EnableRagdoll)
        .Method("DisableRagdoll", &CharacterMotor::DisableRagdoll);
    // `states`, `mainCam`, `ai` and `isAI` are assigned in OnAlive, whatever they held before. The
    // charge time is a class constant and so has no field.
    RegisterComponent<InputHandler>("InputHandler")
        .Field("states", &InputHandler::states)
        .Field("horizontalInput", &InputHandler::horizontalInput)
        .Field("verticalInput", &InputHandler::verticalInput)
        .Field("punchInput", &InputHandler::punchInput)
        .Field("launcherInput", &InputHandler::launcherInput)
        .Field("knockInput", &InputHandler::knockInput)
        .Field("kickInput", &InputHandler::kickInput)
        .Field("guardInput", &InputHandler::guardInput)
        .Field("mainCam", &InputHandler::mainCam)
        .Field("ai", &InputHandler::ai)
        .Field("isAI", &InputHandler::isAI)
        .Field("launchTimer", &InputHandler::launchTimer)
        .Field("knockTimer", &InputHandler::knockTimer);
    // The TakeDamage overloads are not listed: a caller reaches them through IDamageable, not by
    // name. `OnDeath` is an event list, yet it is registered like a plain field.
    RegisterComponent<CharacterHealth>("CharacterHealth")
        .Field("OnDeath", &CharacterHealth::OnDeath)
        .Field("immortal", &CharacterHealth::immortal)
        .Field("isDead", &CharacterHealth::isDead)
        .Field("startingHealth", &CharacterHealth::startingHealth)
        .Field("currentHealth", &CharacterHealth::currentHealth)
        .Field("states", &CharacterHealth::states)
        .Receiver(MSG_ON_HIT, &CharacterHealth::OnHit)
        .Method("Dead", &CharacterHealth::Dead)
        .Method("Heal", &CharacterHealth::Heal);
    // Animation events call the two methods by name, so changing a string here would cut them off
    // from the attack animations.
    RegisterComponent<HitBox>("HitBox")
        .Field("states", &HitBox::states)
        .Field("coll", &HitBox::coll)
        .Method("ActiveCollider", &HitBox::ActiveCollider)
        .Method("DisableCollider", &HitBox::DisableCollider);
    RegisterComponent<CharacterEffects>("CharacterEffects")
        .Field("bodyMesh", &CharacterEffects::bodyMesh)
        .Field("propertyEffect", &CharacterEffects::propertyEffect)
        .Field("fresnelColor", &CharacterEffects::fresnelColor)
        .Field("states", &CharacterEffects::states)
        .Field("anim", &CharacterEffects::anim)
        .Field("actor", &CharacterEffects::actor)
        .Receiver(MSG_ON_HIT, &CharacterEffects::OnHit)
        .Method("HandleFresnelEffect", &CharacterEffects::HandleFresnelEffect);
    // The handlers differ in shape: OnHit takes no argument although the hit message carries a
    // Hit, while OnKnockOut takes it.
    RegisterComponent<CharacterSounds>("CharacterSounds")
        .Field("hurtSound", &CharacterSounds::hurtSound)
        .Field("KOSound", &CharacterSounds::KOSound)
        .Field("killSounds", &CharacterSounds::killSounds)
        .Field("audios", &CharacterSounds::audios)
        .Receiver(MSG_ON_HIT, &CharacterSounds::OnHit)
        .Receiver(MSG_ON_KNOCK_OUT, &CharacterSounds::OnKnockOut)
        .Receiver(MSG_ON_KILL, &CharacterSounds::OnKill);
    // Goes into the registry for state behaviours, not the one for components.
    StateBehaviours::Register<ChangeStateBool>("ChangeStateBool")
        .Field("name", &ChangeStateBool::name)
        .Field("state", &ChangeStateBool::state);
}
