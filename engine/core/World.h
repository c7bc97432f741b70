#pragma once
// The running game: loaded scenes and their objects, the frame loop with its hook
// phases, the clock, delayed calls, routines, destruction and scene loading.
// Every object keeps a pointer to the world that made it and reaches it through
// that; the current world (the last one made) is only for the free facades (Time,
// Scenes, layer names).

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Scheduler.h"
#include "engine/core/TypeRegistry.h"

class LoadContext;
class SaveContext;
class SceneLoader;
struct Template;

class Scene
{
public:
    const std::string& Name() const { return name; }
    const std::vector<GameObject*>& Roots() const { return roots; }
    bool IsPersistent() const { return persistent; }

private:
    friend class World;
    friend class SceneLoader;
    std::string name;
    std::vector<GameObject*> roots;
    bool persistent = false;
};

// An engine service that joins the frame loop (physics, animation, rendering, audio).
// Made by World::System, it belongs to that world from its constructor on.
class WorldSystem
{
public:
    WorldSystem();
    virtual ~WorldSystem() = default;
    WorldSystem(const WorldSystem&) = delete;
    WorldSystem& operator=(const WorldSystem&) = delete;

    // The world that made it; a system made outside any world answers the current one.
    World& GetWorld() const;

    virtual void FrameBegin(float dt) {}
    virtual void FixedStep(float dt) {}     // after every FixedUpdate of the step
    virtual void AfterUpdates(float dt) {}  // after Update, delayed calls and routines
    virtual void LateFrame(float dt) {}     // after every AfterUpdate
    virtual void SceneUnloading(Scene& scene) {}
    virtual void SceneLoaded(Scene& scene) {}

private:
    friend class World;
    World* world = nullptr;
    static inline thread_local World* making = nullptr;  // set while World::System constructs one
};

struct TimeState
{
    float deltaTime = 0.0f;  // scaled, of the current frame (fixed step inside FixedUpdate)
    float unscaledDeltaTime = 0.0f;
    float fixedDeltaTime = 0.02f;  // game seconds per fixed step
    float maximumDeltaTime = 1.0f / 3.0f;
    float timeScale = 1.0f;
    double time = 0.0;  // game seconds since start
    double fixedTime = 0.0;
    double unscaledTime = 0.0;
    uint64_t frameCount = 0;
    bool inFixedStep = false;
};

// Progress of a background scene load.
struct SceneLoadOperation
{
    std::string sceneName;
    bool isDone = false;
    bool failed = false;
    float progress = 0.0f;
};

struct SceneLoadReport
{
    bool loaded = false;  // false: missing or unreadable file, nothing changed
    int problems = 0;     // fields, objects or references that were skipped
    std::string error;    // why it was not loaded
};

class World
{
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The last world made that still lives. With none, Current() logs once and answers
    // an inert world: it runs no frames, loads no scenes, and its objects never activate.
    static World& Current();
    static World* CurrentOrNull();
    bool IsInert() const { return inert; }

    // One rendered frame of `unscaledDt` real seconds.
    void Frame(float unscaledDt);
    TimeState& Time() { return time; }
    const TimeState& Time() const { return time; }

    // Objects
    GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
    // Destroys now (hooks run, handles go dead; memory is freed when the frame ends)
    // or, with a delay, after that many game seconds.
    void Destroy(GameObject& object, float delay = 0.0f);
    void Destroy(Component& component, float delay = 0.0f);
    GameObject* Instantiate(const Template& source, Vector3 position, Quaternion rotation,
                            GameObject* parent = nullptr);
    GameObject* Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                            GameObject* parent = nullptr);
    // First active object of that name in the loaded scenes; a '/' path goes down from a root.
    GameObject* FindObject(std::string_view name) const;
    // Every T on active objects of the loaded scenes, in scene order.
    template <class T>
    void FindAll(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T>
    T* FindFirst(bool includeInactive = false) const;

    // Scenes. LoadScene replaces every scene but the persistent one; called inside a
    // frame it takes effect when the frame ends. A missing or broken file changes nothing.
    SceneLoadReport LoadScene(std::string_view name);
    SceneLoadReport LoadSceneFromText(std::string_view name, std::string_view text);
    std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view name);
    Scene& ActiveScene() { return *scenes.front(); }
    Scene& PersistentScene() { return *persistent; }
    void KeepAcrossScenes(GameObject& object);
    const std::vector<std::unique_ptr<Scene>>& Scenes() const { return scenes; }
    bool InFrame() const { return inFrame; }

    // Systems, created on first use.
    template <class S>
    S& System();
    template <class S>
    S* FindSystem() const;

    // Every object with its components and fields, for checks from outside.
    Json Dump() const;
    int ObjectCount() const { return static_cast<int>(objects.size()); }

    // Delayed calls and routines of this world's components.
    Scheduler& Schedule() { return scheduler; }
    int PendingCallCount() const { return scheduler.PendingCallCount(); }
    int RoutineCount() const { return scheduler.RoutineCount(); }

    // Used by Component and GameObject.
    void SetObjectActive(GameObject& o, bool value);
    void SetComponentEnabled(Component& c, bool value);
    void ComponentAttached(Component& c);
    void Reparent(GameObject& o, GameObject* newParent);

private:
    friend class SceneLoader;
    struct DelayedDestroy;
    struct PendingLoad;
    struct InertTag
    {};

    explicit World(InertTag);
    static World& Inert();

    void Activate(GameObject& o);
    void Deactivate(GameObject& o);
    void Enable(Component& c);
    void Disable(Component& c);
    bool DeferDestroy(Object& target, float delay);  // true: it goes when the delay has passed
    void DestroyNow(GameObject& o);
    void DestroyComponentNow(Component& c);
    void RunFirstFrames();
    void RunFixedUpdates(float dt);
    void RunHookList(int list, float dt);
    void EndOfFrame();
    void InsertInHookLists(Component& c);
    void RemoveFromHookLists(Component& c);
    void CompactHookLists();
    void FreeDestroyed();
    void ApplySceneLoad(PendingLoad& load);
    void UnloadScenes();
    void AddRoot(Scene& scene, GameObject& o);
    void RemoveRoot(GameObject& o);
    void AdvanceAsyncLoads();
    // A new object of this world, in no scene and not active yet (scene loading places it).
    GameObject& MakeUnplaced();
    void Place(GameObject& root, GameObject* parent);
    void ActivatePlaced(GameObject& root);
    // Builds a copy from its data and brings it alive at that placement; nullptr when it cannot be built.
    GameObject* BuildCopy(const Json& node, LoadContext& ctx, Vector3 position, Quaternion rotation,
                          GameObject* parent);
    void AssignIds(const GameObject& o, SaveContext& save) const;
    Json ObjectToJson(const GameObject& o, SaveContext& save, bool forDump) const;
    static void SetSceneOfTree(GameObject& o, Scene* scene);

    template <class T>
    static void Collect(const GameObject& o, std::vector<T*>& out, bool includeInactive);

    TimeState time;
    Scheduler scheduler{time};
    std::vector<std::unique_ptr<Scene>> scenes;  // front: the active scene
    Scene* persistent = nullptr;
    std::vector<std::unique_ptr<GameObject>> objects;
    std::vector<std::unique_ptr<GameObject>> graveyard;
    std::vector<std::unique_ptr<Component>> componentGraveyard;
    std::vector<Component*> hookLists[3];
    std::vector<Component*> hookAdds[3];
    bool hookDirty[3] = {false, false, false};
    int iterating = 0;
    std::vector<Handle<Component>> firstFrameQueue;
    std::vector<Handle<Component>> firstFrameBatch;
    std::vector<DelayedDestroy> delayedDestroys;
    std::vector<std::unique_ptr<PendingLoad>> pendingLoads;
    struct AsyncLoad;
    std::vector<std::unique_ptr<AsyncLoad>> asyncLoads;
    // May grow while the frame loop walks it (a system made on first use): walked by index.
    std::vector<std::pair<std::type_index, std::unique_ptr<WorldSystem>>> systems;
    uint64_t nextSequence = 1;
    bool inFrame = false;
    int lastLoadProblems = 0;
    bool objectsDestroyed = false;  // since the last FreeDestroyed
    bool componentsDestroyed = false;
    bool bulkDestroy = false;  // unloading a scene: hook lists are swept once
    float fixedAccumulator = 0.0f;
    bool inert = false;
};

template <class T>
void World::Collect(const GameObject& o, std::vector<T*>& out, bool includeInactive)
{
    if (!includeInactive && !o.ActiveInHierarchy())
        return;
    o.GetComponents<T>(out);
    for (GameObject* child : o.Children())
        Collect<T>(*child, out, includeInactive);
}

template <class T>
void World::FindAll(std::vector<T*>& out, bool includeInactive) const
{
    for (const auto& scene : scenes)
        for (GameObject* root : scene->Roots())
            Collect<T>(*root, out, includeInactive);
}

template <class T>
T* World::FindFirst(bool includeInactive) const
{
    for (const auto& scene : scenes)
        for (GameObject* root : scene->Roots())
            if (T* t = root->FindInChildren<T>(includeInactive))
                return t;
    return nullptr;
}

template <class S>
S& World::System()
{
    if (S* s = FindSystem<S>())
        return *s;
    // A system may make others in its constructor: put back whichever world was being served.
    World* const outer = WorldSystem::making;
    WorldSystem::making = this;
    std::unique_ptr<S> made = std::make_unique<S>();
    WorldSystem::making = outer;
    systems.emplace_back(std::type_index(typeid(S)), std::move(made));
    return static_cast<S&>(*systems.back().second);
}

template <class S>
S* World::FindSystem() const
{
    for (const auto& [key, system] : systems)
        if (key == std::type_index(typeid(S)))
            return static_cast<S*>(system.get());
    return nullptr;
}

// Free functions as game code spells them; each goes to the object's own world.
inline void Destroy(GameObject& o, float delay = 0.0f)
{
    o.GetWorld().Destroy(o, delay);
}
inline void Destroy(Component& c, float delay = 0.0f)
{
    c.GetWorld().Destroy(c, delay);
}
