/*
 * Calls the registration function of each module in one fixed order, from the engine's types to
 * the sample scene's, and separately creates the systems a world needs before its first scene
 * loads. Registration belongs ahead of loading a scene, since scene data refers to types by name.
 * A new module needs its own call here, placed after the modules whose types its fields use.
 */
#include "app/GameTypes.h"

#include "ai/AITypes.h"
#include "app/SampleTypes.h"
#include "characters/CharacterTypes.h"
#include "core/CoreTypes.h"
#include "effects/EffectsTypes.h"
#include "engine/anim/AnimTypes.h"
#include "engine/audio/AudioTypes.h"
#include "engine/camera/CameraTypes.h"
#include "engine/core/World.h"
#include "engine/input/TouchControls.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/RenderTypes.h"
#include "engine/tween/TweenTypes.h"
#include "engine/ui/UiTypes.h"
#include "hud/HudTypes.h"
#include "hud/NotificationTypes.h"
#include "hud/PopupTypes.h"
#include "interaction/InteractionTypes.h"
#include "menus/MenuTypes.h"
#include "quests/QuestTypes.h"
#include "services/Analytics.h"
#include "weapons/ArenaTypes.h"
#include "weapons/WeaponTypes.h"

void RegisterGameTypes()
{
    // Engine layer first: game types refer to its types in their fields.
    RegisterRenderTypes();
    RegisterPhysicsTypes();
    RegisterNavTypes();
    RegisterAnimTypes();
    RegisterAudioTypes();
    RegisterCameraTypes();
    RegisterUiTypes();
    RegisterTweenTypes();
    RegisterTouchControlTypes();
    RegisterServiceTypes();
    RegisterCoreTypes();
    RegisterEffectsTypes();
    RegisterNotificationTypes();
    RegisterPopupTypes();
    RegisterHudTypes();
    RegisterCharacterTypes();
    RegisterInteractionTypes();
    RegisterWeaponTypes();
    RegisterAITypes();
    RegisterQuestTypes();
    RegisterMenuTypes();
    RegisterArenaTypes();
    RegisterSampleTypes();
}

void PrepareWorld(World& world)
{
    // The returned systems are not needed here; asking for them is what creates them. Code that
    // must not create one, such as the state dump, uses FindSystem and handles null.
    world.System<Physics>();
    world.System<NavMesh>();
}
