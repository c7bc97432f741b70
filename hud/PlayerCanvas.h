#pragma once
// The mission HUD: the player's and the enemies' health, the held gun's icon and rounds,
// kills, the crosshair colour, the damage-direction arrow, the paint swatch, the slide-in
// instruction panel, and the once-a-second connection check that slows the game offline.
// Other parts reach it only through `canvas`.

#include <string>
#include <string_view>
#include <vector>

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

    static constexpr const char* NO_CANVAS = "There Is No Player Canvas In The Scene";
    static constexpr float DAMAGE_FADE_RATE = 2.0f;  // opacity lost per game second
    static constexpr float DAMAGE_FLASH =
        2.0f;  // opacity written by a hit: above full, so it stays fully visible for 0.5 s
    static constexpr float CONNECTION_PERIOD = 1.0f;   // game seconds between connection checks
    static constexpr float OFFLINE_TIME_SCALE = 0.1f;  // the game's speed while the device is offline
    static constexpr float PHYSICS_STEP = 0.02f;       // seconds of the physics step at full speed
    static constexpr float INSTRUCTION_LOCK = 2.0f;    // game seconds before the panel can be closed
    static constexpr float INSTRUCTION_SLIDE = 0.25f;  // seconds of the panel's slide

    // The live HUD, or none (logged once per scene) when the scene has none.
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

private:
    void FindPlayer();
    void RefreshAmmo();
    void RefreshHealth();
    void RefreshEnemyHealth();
    bool askedForCharacters = false;  // the mission controller's lists were collected once
    void RefreshKills();
    void ShowInstruction(std::string_view msg, bool withPicture, Texture* sprite);

    // What the texts show now, so they are written only when it changes.
    int shownMagazine = -1;
    int shownReserve = -1;
    int shownKills = -1;
    bool ammoShown = false;
    bool killsShown = false;
    std::vector<Image*> panelImages;  // the instruction panel's images, reused
};
