#include "core/GameManager.h"

#include <cmath>
#include <cstdint>

#include "characters/Actor.h"
#include "characters/CharacterHealth.h"
#include "characters/CharacterMotor.h"
#include "core/DataHandler.h"
#include "core/RuntimeResources.h"
#include "core/SaveLoadManager.h"
#include "core/SoundManager.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/tween/CutScene.h"
#include "engine/tween/UiTween.h"
#include "services/AddsCalling.h"

namespace
{
Handle<GameManager> registered;
std::string lastLevelScene;  // survives scene loads: the way back from the menu

const MessageId OP_START_MATCH{"StartMatch"};

constexpr size_t LIST_ROOM = 32;  // characters of a busy level before the lists grow

// Which missing managers have been reported in the scene loaded now: the HUD and the
// countdown ask every frame, and each line should appear once per scene.
class MissingManagerReport : public WorldSystem
{
public:
    bool controller = false;
    bool quests = false;
    bool hud = false;
    bool data = false;

    void SceneUnloading(Scene&) override { Reset(); }
    void SceneLoaded(Scene&) override { Reset(); }
    void Reset() { controller = quests = hud = data = false; }
};

MissingManagerReport* Report()
{
    World* world = World::CurrentOrNull();
    return world ? &world->System<MissingManagerReport>() : nullptr;
}

void ReportOnce(bool MissingManagerReport::*flag, LogLevel level, const char* text)
{
    MissingManagerReport* report = Report();
    if (report && !(report->*flag)) {
        report->*flag = true;
        Log::Write(level, text);
    }
}

Actor* TeamOf(const CharacterMotor& motor)
{
    if (Actor* a = motor.actor.Get())
        return a;
    // The motor takes its neighbours when its input bridge starts it; before that, ask the object.
    return motor.GetComponent<Actor>();
}

// Truncation towards zero that stays inside int for any float (NaN gives 0).
int TruncToInt(float value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483520.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int>(value);
}

int SaturatedSum(int a, int b, int c)
{
    const int64_t sum = int64_t(a) + int64_t(b) + int64_t(c);
    return static_cast<int>(sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : sum);
}
}  // namespace

GameManager* GameManager::Instance()
{
    if (GameManager* m = registered.Get())
        return m;
    World* world = World::CurrentOrNull();
    if (!world)
        return nullptr;
    if (GameManager* m = world->FindFirst<GameManager>()) {
        registered = m;
        return m;
    }
    ReportOnce(&MissingManagerReport::controller, LogLevel::Error, NO_MANAGER);
    return nullptr;
}

const std::string& GameManager::LastLevelScene()
{
    return lastLevelScene;
}

void GameManager::OnAlive()
{
    GameManager* current = registered.Get();
    if (current && current != this) {
        GetWorld().Time().timeScale = 1.0f;
        Destroy(Owner());
        return;
    }
    registered = this;
    GetWorld().Time().timeScale = 1.0f;
    if (!std::isfinite(levelTime) || levelTime < 0.0f || levelTime > 1e6f) {
        Log::Warning("GameManager on '%s': levelTime %g is not a countdown in seconds; 30 is used",
                     Owner().Name().c_str(), double(levelTime));
        levelTime = 30.0f;
    }
    AICharacters.reserve(LIST_ROOM);
    enemyCharacters.reserve(LIST_ROOM);
    found.reserve(LIST_ROOM);
}

void GameManager::OnDestroyed()
{
    if (registered.Holds(this))
        registered.Reset();
}

void GameManager::OnFirstFrame()
{
    criticalTime = false;
    timer = levelTime;
    if (MissionQuests* quests = Quests())
        quests->InitQuest();
    float intro = 0.0f;
    const GameManager* live = Instance();
    if (const CutScene* scene = live ? live->timeLine.Get() : nullptr)
        intro = scene->Duration();
    else
        Log::Debug("GameManager on '%s': no timeLine; the match starts without an intro", Owner().Name().c_str());
    // A delayed call on game time: a slowed game lengthens the intro's wait with it.
    CallLater(OP_START_MATCH, intro);
    if (DataHandler* data = Data())
        data->LogStart();
}

void GameManager::Update(float)
{
    HandleTime();
}

MissionQuests* GameManager::Quests()
{
    if (!questManagerLookup) {
        // No quest system is built in: the mission runs without one, as in a test level.
        ReportOnce(&MissingManagerReport::quests, LogLevel::Warning, NO_QUEST_MANAGER);
        return nullptr;
    }
    // The quest manager's own lookup logs its text when the scene has none.
    return questManagerLookup();
}

MissionHud* GameManager::Hud()
{
    if (!levelHudLookup) {
        ReportOnce(&MissingManagerReport::hud, LogLevel::Warning, NO_LEVEL_HUD);
        return nullptr;
    }
    return levelHudLookup();
}

DataHandler* GameManager::Data()
{
    if (DataHandler* data = DataHandler::Instance())
        return data;
    MissingManagerReport* report = Report();
    if (report && !report->data) {
        report->data = true;
        Log::Error("GameManager on '%s': there is no DataHandler; the mission's progress is neither logged nor "
                   "saved",
                   Owner().Name().c_str());
    }
    return nullptr;
}

const Levels* GameManager::SelectedRow(int index)
{
    const RuntimeResources* table = RuntimeResources::Instance();
    if (!table)
        return nullptr;
    const Levels* row = table->Level(index);
    if (!row)
        Log::Error("GameManager on '%s': level %d has no row in the level table of %d level(s)", Owner().Name().c_str(),
                   index, int(table->levels.size()));
    return row;
}

void GameManager::StartMatch()
{
    if (MissionHud* hud = Hud())
        hud->EnableHud();
    if (MissionQuests* quests = Quests())
        quests->StartQuest();
    GetAllCharacters();
    CharacterActive();
}

void GameManager::GetAllCharacters()
{
    AICharacters.clear();
    enemyCharacters.clear();
    found.clear();
    GetWorld().FindAll<CharacterMotor>(found);
    for (CharacterMotor* motor : found)
        AICharacters.emplace_back(motor);
    for (CharacterMotor* motor : found) {
        const Actor* team = TeamOf(*motor);
        if (team && team->actorID == 0)
            enemyCharacters.emplace_back(motor);
    }
    found.clear();
}

void GameManager::CharacterActive()
{
    for (const Handle<CharacterMotor>& h : AICharacters)
        if (CharacterMotor* motor = h.Get())
            motor->states.isActive = true;
    for (const Handle<CharacterMotor>& h : enemyCharacters)
        if (CharacterMotor* motor = h.Get())
            motor->states.isActive = false;
}

void GameManager::HandleTime()
{
    if (gameover)
        return;
    MissionHud* hud = Hud();
    if (!onTimer) {
        Log::Write(LogLevel::Debug, NO_TIME_TEXT);
        if (hud)
            hud->SetTimeToText(0.0f, false);
        return;
    }
    if (timer < 1.0f) {
        if (hud)
            hud->SetFailedText(TIME_UP_TEXT);
        MissionFailed();
        return;
    }
    timer -= GetWorld().Time().deltaTime;
    if (hud)
        hud->SetTimeToText(timer, true);
    criticalTime = timer < CRITICAL_TIME;
    // Every running frame blends towards the low-time mix, whatever the time left.
    if (SoundManager* sound = SoundManager::Instance()) {
        if (const AudioMixerSnapshot* lowTime = sound->lowTimeSnapShot)
            lowTime->TransitionTo(LOW_TIME_BLEND);
        else
            Log::WarningOnce(sound, "SoundManager on '%s': no lowTimeSnapShot for the countdown to blend to",
                             sound->Owner().Name().c_str());
    }
    if (UiTween* pulse = hud ? hud->TimerTween() : nullptr) {
        if (timer < CRITICAL_TIME)
            pulse->Play();
        else
            pulse->Pause();
    }
}

void GameManager::StartTimer(float time)
{
    if (!std::isfinite(time) || time < 0.0f || time > 1e6f) {
        Log::Warning("GameManager on '%s': StartTimer(%g) is not a countdown in seconds; ignored",
                     Owner().Name().c_str(), double(time));
        return;
    }
    onTimer = true;
    timer = time;
}

void GameManager::StopTimer()
{
    onTimer = false;
}

void GameManager::MissionComplete()
{
    if (gameover)
        return;
    gameover = true;
    OnLevelComplete.Invoke();
    UpdateLevel();
    CalculateReward();
    if (DataHandler* data = Data())
        data->LogComplete();
}

void GameManager::MissionFailed()
{
    if (gameover)
        return;
    gameover = true;
    OnLevelFailed.Invoke();
    if (DataHandler* data = Data())
        data->LogFailed();
}

void GameManager::UpdateLevel()
{
    DataHandler* data = Data();
    if (!data)
        return;
    const int s = data->selectedLevelIndex;
    const int n = int(data->data.levels.size());
    if (s < 0 || s >= n) {
        Log::Error("GameManager on '%s': selected level %d is outside the saved %d levels; no level is marked",
                   Owner().Name().c_str(), s, n);
        return;
    }
    data->data.levels[size_t(s)].cleared = true;
    // After the last level this names the first, which is unlocked from the start.
    data->data.levels[size_t((s + 1) % n)].unlocked = true;
    SaveLoadManager::SaveDate(data->data);
    if (std::optional<GameData> saved = SaveLoadManager::LoadData())
        data->data = std::move(*saved);
}

void GameManager::CalculateReward()
{
    DataHandler* data = Data();
    int healthReward = 0;
    const CharacterHealth* health = nullptr;
    if (GameObject* player = mainPlayer.Get())
        health = player->FindInChildren<CharacterHealth>();
    if (health) {
        // In single precision, as the health is kept: this is the health left.
        const float s = health->StartingHealth();
        const float c = health->CurrentHealth();
        healthReward = TruncToInt(s - (s - c));
    } else {
        Log::Warning("GameManager on '%s': no CharacterHealth on mainPlayer; the health reward is 0",
                     Owner().Name().c_str());
    }
    int levelReward = 0;
    int timeReward = 0;
    if (const Levels* row = data ? SelectedRow(data->selectedLevelIndex) : nullptr) {
        levelReward = row->cashReward;
        // The time used, counted from the full level time. A mission whose objectives never
        // started the countdown has a timer from the controller's own levelTime, which may
        // exceed the row's: that part must never take cash from the wallet.
        timeReward = TruncToInt(row->levelTime - timer);
    }
    if (timeReward < 0)
        timeReward = 0;
    if (healthReward < 0)
        healthReward = 0;
    if (levelReward < 0) {
        Log::Warning("GameManager on '%s': the level table's cashReward %d is negative; 0 is paid for the level",
                     Owner().Name().c_str(), levelReward);
        levelReward = 0;
    }
    if (MissionHud* hud = Hud())
        hud->ShowReward(levelReward, healthReward, timeReward);
    if (data)
        data->IncreamentData("balance", SaturatedSum(healthReward, timeReward, levelReward));
}

void GameManager::Pause()
{
    pause = !pause;
    TimeState& time = GetWorld().Time();
    // A slow motion, not a full stop; the physics step follows so bodies move as slowly.
    time.timeScale = pause ? PAUSED_TIME_SCALE : 1.0f;
    time.fixedDeltaTime = time.timeScale * PHYSICS_STEP;
    AddsCalling::Show_Ads();
}

bool GameManager::LoadLevelScene(const Levels& row)
{
    return GetWorld().LoadScene(row.sceneName).loaded;
}

void GameManager::RestartLevel()
{
    DataHandler* data = Data();
    const Levels* row = data ? SelectedRow(data->selectedLevelIndex) : nullptr;
    if (row && LoadLevelScene(*row))
        return;
    // A scene that is no level of the table (a demo, a test level) restarts as itself.
    const std::string& playing = GetWorld().ActiveScene().Name();
    Log::Warning("GameManager on '%s': the selected level's scene cannot be loaded; scene '%s' is loaded again",
                 Owner().Name().c_str(), playing.c_str());
    GetWorld().LoadScene(playing);
}

void GameManager::NextLevel()
{
    DataHandler* data = Data();
    if (!data)
        return;
    const int n = int(data->data.levels.size());
    int cleared = 0;
    for (const LevelData& level : data->data.levels)
        if (level.cleared)
            ++cleared;
    const int s = data->selectedLevelIndex;
    const int next = cleared == n ? Random::Range(0, n) : ((s % n) + n + 1) % n;
    const Levels* row = SelectedRow(next);
    if (!row)
        return;
    // Selected before the load, which may bring the next scene alive at once; put back when
    // the scene cannot be loaded, so the level still being played keeps its progress.
    const int previous = data->selectedLevelIndex;
    data->selectedLevelIndex = next;
    if (!LoadLevelScene(*row))
        data->selectedLevelIndex = previous;
}

void GameManager::MainMenu()
{
    const std::string playing = GetWorld().ActiveScene().Name();
    if (mainMenuScenName.empty()) {
        Log::Error("GameManager on '%s': no mainMenuScenName to load", Owner().Name().c_str());
        return;
    }
    if (GetWorld().LoadScene(mainMenuScenName).loaded)
        lastLevelScene = playing;
}
