#pragma once
// The mission HUD: the player's and the enemies' health, the held gun's icon and rounds,
// kills, the crosshair colour, the damage-direction arrow, the paint swatch, the slide-in
// instruction panel, and the once-a-second connection check that slows the game offline.
// Other parts reach it only through `canvas`.

#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "weapons/PaintData.h"

class Actor;
class CanvasGroup;
class CharacterHealth;
class GameObject;
class Image;
class ParticleSystem;
class Slider;
class Text;
class Texture;
class WeaponHandler;

class PlayerCanvas : public Component
{
public:
    static inline Handle<PlayerCanvas> canvas;  // the live HUD of the current scene

    Handle<Slider> playerHealthslider;
    Handle<Slider> enemyHealthslider;
    Handle<Text> killText;
    Handle<Text> gunData;
    Handle<Text> missionText;
    Handle<Text> instructionText;
    Handle<GameObject> InstructionPanel;
    Handle<Image> colorImg;
    Handle<Image> crossHairImage;
    Handle<Image> gunImage;
    Handle<CanvasGroup> damageGroup;
    Handle<GameObject> damageIndicator;
    Handle<ParticleSystem> splashParticles;
    Handle<Image> playerImage;
    Handle<Image> enemyImage;
    Handle<GameObject> internetPanel;
    Handle<WeaponHandler> playerWeaponHandler;
    Handle<CharacterHealth> playerHealth;
    Handle<Actor> playerActor;

    // The live HUD, or none (logged once) when the scene has none.
    static PlayerCanvas* Canvas();

    void SetCrossHairColor(Actor* actor1, Actor* actor2, bool hasTarget);
    void DamageFeed(GameObject& source, GameObject& target);
    void SetPaint(const PaintData& paint);
    void ShowInstructionPanel(std::string_view msg);
    void ShowInstructionPanel(std::string_view msg, Texture* sprite);
    void HideInstructionPanel();
    void SetObjectiveText(std::string_view txt);
    void RateUs();
    void QuitGame();
    void ShowAd();
    void ShowRewardVideo();
    void LogAnalyticsScreen(const std::string& msg);
    void ResetBtn();
    void CheckInternetConnection();

protected:
    void OnAlive() override;
    void OnFirstFrame() override;
    void Update(float dt) override;
    void OnDestroyed() override;
};
