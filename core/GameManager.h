#pragma once
// The mission controller of a level scene: places the player through the quests, waits for
// the intro, switches the level HUD on, starts the level's quest and wakes the player's side;
// counts the countdown down every frame; ends the mission once, complete or failed; on
// completion marks the level cleared, unlocks the next, pays the reward and saves; and offers
// the end panels' scene changes and the pause toggle. The player HUD reads its character lists
// and its pause flag.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/core/Object.h"

class CharacterMotor;
class CutScene;
class DataHandler;
class UiTween;
struct Levels;

// What the mission asks of the level's quests; the quest manager answers it.
class MissionQuests
{
public:
    // Places the player at the quest's spawn point and prepares the selected level's quest.
    virtual void InitQuest() = 0;
    // Starts the prepared quest (after the intro).
    virtual void StartQuest() = 0;

protected:
    ~MissionQuests() = default;
};

// The level HUD as the mission sees it; the level canvas answers it.
class MissionHud
{
public:
    // Switches every HUD group on.
    virtual void EnableHud() = 0;
    // The countdown as minutes:seconds; `enable` shows or hides it with its clock icon.
    virtual void SetTimeToText(float time, bool enable) = 0;
    virtual void ShowReward(int levelReward, int healthReward, int timeReward) = 0;
    virtual void SetFailedText(std::string_view msg) = 0;
    // The tween that pulses the countdown when time runs low; none when the HUD has none.
    virtual UiTween* TimerTween() = 0;

protected:
    ~MissionHud() = default;
};

class GameManager : public Component
{
public:
    static constexpr const char* NO_MANAGER = "There Is No Game Manager In The Scene";
    static constexpr const char* NO_QUEST_MANAGER = "There Is No Quest Manager In The Scene";
    static constexpr const char* NO_LEVEL_HUD = "There Is No Level Canvas In The Scene";
    static constexpr const char* TIME_UP_TEXT = "Times Up \n\n Better KeepUp Next Time";
    static constexpr const char* NO_TIME_TEXT = "No TIme";
    static constexpr float CRITICAL_TIME = 51.0f;  // seconds left below which time runs low
    static constexpr float LOW_TIME_BLEND = 1.0f;  // seconds of the blend to the low-time mix
    static constexpr float PAUSED_TIME_SCALE = 0.1f;
    static constexpr float PHYSICS_STEP = 0.02f;  // seconds of the physics step at full speed

    // How the mission finds the level's quests and its HUD. The quest and HUD folders set
    // these when they register their types; left unset, the mission logs the missing
    // manager's text once per scene and carries on without it.
    using QuestLookup = MissionQuests* (*)();
    using HudLookup = MissionHud* (*)();
    static inline QuestLookup questManagerLookup = nullptr;
    static inline HudLookup levelHudLookup = nullptr;

    Handle<CutScene> timeLine;      // the intro; only its duration is read
    std::string mainMenuScenName;   // loaded by MainMenu()
    EventList OnLevelStart;         // bound in the scene; nothing raises it
    EventList OnLevelComplete;      // raised once, when the mission completes
    EventList OnLevelFailed;        // raised once, when the mission fails
    Handle<GameObject> mainPlayer;  // the player's root: placed by the quest, searched for its health
    bool gameover = false;
    bool onTimer = false;
    float levelTime = 30.0f;  // seconds: the countdown at scene start
    bool pause = false;
    std::vector<Handle<CharacterMotor>> AICharacters;     // every character, whatever its team
    std::vector<Handle<CharacterMotor>> enemyCharacters;  // team 0 among them
    float timer = 0.0f;                                   // seconds left
    bool criticalTime = false;

    // The registered controller, else the scene's; none (with its fixed error line, once
    // per scene) without one.
    static GameManager* Instance();
    // The scene a MainMenu() left last, for the way back from the menu; empty before any.
    static const std::string& LastLevelScene();

    void StartMatch();
    // Rebuilds both lists from the characters on active objects of the loaded scenes.
    void GetAllCharacters();
    // The player's side may act at once; enemies stand still until something wakes them.
    void CharacterActive();
    void HandleTime();
    void StartTimer(float time);
    void StopTimer();
    void MissionComplete();
    void MissionFailed();
    void UpdateLevel();
    void CalculateReward();
    void Pause();
    void RestartLevel();
    void NextLevel();
    void MainMenu();

protected:
    void OnAlive() override;
    void OnFirstFrame() override;
    void Update(float dt) override;
    void OnDestroyed() override;

private:
    MissionQuests* Quests();
    MissionHud* Hud();
    DataHandler* Data();
    // The level table's row of the selected level; none (logged) without a table or a row.
    const Levels* SelectedRow(int index);
    // Loads a scene of the level table; false when it cannot be loaded (nothing changes).
    bool LoadLevelScene(const Levels& row);

    std::vector<CharacterMotor*> found;  // the scene search's reused buffer
};
