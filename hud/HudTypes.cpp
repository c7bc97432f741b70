/*
 * Makes the two HUD components known to the engine by name, with the fields and methods that can
 * be reached through those names. It also gives GameManager a function for finding the level HUD,
 * so that the manager deals with a MissionHud and need not know LevelCanvas. Nothing is created
 * here; components come to life later, and LevelCanvas::OnAlive then sets what the lookup returns.
 */
#include "hud/HudTypes.h"

#include <string>
#include <string_view>

#include "characters/Actor.h"
#include "characters/CharacterHealth.h"
#include "engine/core/GameObject.h"
#include "engine/core/Serialization.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "hud/LevelCanvas.h"
#include "hud/PlayerCanvas.h"
#include "weapons/WeaponHandler.h"

void RegisterHudTypes()
{
    // A function is stored rather than a pointer, so a call answers with the canvas registered at
    // that moment, or null when there is none. The explicit return type converts LevelCanvas* to
    // its MissionHud base.
    GameManager::levelHudLookup = []() -> MissionHud* { return LevelCanvas::Canvas(); };
    // The quoted names are separate from the C++ identifiers, so renaming a member does not rename
    // its entry. timerBox and timerTween are left out because LevelCanvas finds them itself from
    // the countdown text.
    RegisterComponent<LevelCanvas>("LevelCanvas")
        .Field("timerText", &LevelCanvas::timerText)
        .Field("failedText", &LevelCanvas::failedText)
        .Field("challengeReward", &LevelCanvas::challengeReward)
        .Field("healthRewardTxt", &LevelCanvas::healthRewardTxt)
        .Field("timeRewardTxt", &LevelCanvas::timeRewardTxt)
        .Field("clockImage", &LevelCanvas::clockImage)
        .Field("hud", &LevelCanvas::hud)
        .Method("EnableHud", &LevelCanvas::EnableHud)
        .Method<std::string_view>("SetFailedText", &LevelCanvas::SetFailedText);
    // LogAnalyticsScreen goes through a lambda because a string_view does not turn into a
    // std::string implicitly; the lambda makes the copy.
    RegisterComponent<PlayerCanvas>("PlayerCanvas")
        .Field("playerHealthslider", &PlayerCanvas::playerHealthslider)
        .Field("enemyHealthslider", &PlayerCanvas::enemyHealthslider)
        .Field("killText", &PlayerCanvas::killText)
        .Field("gunData", &PlayerCanvas::gunData)
        .Field("missionText", &PlayerCanvas::missionText)
        .Field("instructionText", &PlayerCanvas::instructionText)
        .Field("InstructionPanel", &PlayerCanvas::InstructionPanel)
        .Field("colorImg", &PlayerCanvas::colorImg)
        .Field("crossHairImage", &PlayerCanvas::crossHairImage)
        .Field("gunImage", &PlayerCanvas::gunImage)
        .Field("damageGroup", &PlayerCanvas::damageGroup)
        .Field("damageIndicator", &PlayerCanvas::damageIndicator)
        .Field("splashParticles", &PlayerCanvas::splashParticles)
        .Field("playerImage", &PlayerCanvas::playerImage)
        .Field("enemyImage", &PlayerCanvas::enemyImage)
        .Field("internetPanel", &PlayerCanvas::internetPanel)
        .Field("playerWeaponHandler", &PlayerCanvas::playerWeaponHandler)
        .Field("playerHealth", &PlayerCanvas::playerHealth)
        .Field("playerActor", &PlayerCanvas::playerActor)
        .Method<std::string_view>("ShowInstructionPanel", &PlayerCanvas::ShowInstructionPanel)
        .Method("HideInstructionPanel", &PlayerCanvas::HideInstructionPanel)
        .Method<std::string_view>("SetObjectiveText", &PlayerCanvas::SetObjectiveText)
        .Method("RateUs", &PlayerCanvas::RateUs)
        .Method("QuitGame", &PlayerCanvas::QuitGame)
        .Method("ShowAd", &PlayerCanvas::ShowAd)
        .Method("ShowRewardVideo", &PlayerCanvas::ShowRewardVideo)
        .Method("LogAnalyticsScreen",
                [](PlayerCanvas& c, std::string_view msg) { c.LogAnalyticsScreen(std::string(msg)); })
        .Method("ResetBtn", &PlayerCanvas::ResetBtn)
        .Method("CheckInternetConnection", &PlayerCanvas::CheckInternetConnection);
}
