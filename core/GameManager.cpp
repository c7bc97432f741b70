#include "core/GameManager.h"

#include "characters/Actor.h"
#include "characters/CharacterMotor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace
{
Handle<GameManager> registered;

constexpr size_t LIST_ROOM = 32;  // characters of a busy level before the lists grow

// Whether the missing controller has been reported in the scene loaded now: the HUD asks
// every frame, and the line should appear once per scene.
class MissingControllerReport : public WorldSystem
{
public:
    bool reported = false;
    void SceneUnloading(Scene&) override { reported = false; }
    void SceneLoaded(Scene&) override { reported = false; }
};

Actor* TeamOf(const CharacterMotor& motor)
{
    if (Actor* a = motor.actor.Get())
        return a;
    // The motor takes its neighbours when its input bridge starts it; before that, ask the object.
    return motor.GetComponent<Actor>();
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
    MissingControllerReport& report = world->System<MissingControllerReport>();
    if (!report.reported) {
        report.reported = true;
        Log::Write(LogLevel::Error, NO_MANAGER);
    }
    return nullptr;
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
    AICharacters.reserve(LIST_ROOM);
    enemyCharacters.reserve(LIST_ROOM);
    found.reserve(LIST_ROOM);
}

void GameManager::OnDestroyed()
{
    if (registered.Holds(this))
        registered.Reset();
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
