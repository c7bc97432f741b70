/*
 * Runs the frames of a game world and the life cycle of its objects and components. A frame goes
 * through first-frame hooks, fixed steps, updates, due calls and routines, after-updates, and an
 * end step that carries out delayed destroys and scene loads. A component becomes alive once, when
 * its object is first active, and from then on sits in sorted hook lists, where it is skipped
 * while disabled. Destruction has two phases: targets are flagged and notified at once, but their
 * memory is released in FreeDestroyed, when no hook list is being walked.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Settings.h"

namespace
{
// Live worlds in the order they were made; the last is current.
std::vector<World*> liveWorlds;
// Reset by each new world, so the warning comes once per stretch without a world.
bool warnedNoWorld = false;
constexpr int LIST_UPDATE = 0, LIST_FIXED = 1, LIST_AFTER = 2;
constexpr int MAX_FIXED_STEPS_PER_FRAME = 8;
}  // namespace

// `at` is compared with the scaled game time, so the wait stands still while the time scale is 0.
struct World::DelayedDestroy
{
    Handle<Object> target;
    double at = 0.0;
};

WorldSystem::WorldSystem() : world(making) {}

// A system that was built with no world in `making` follows whichever world is current at the time
// of each call.
World& WorldSystem::GetWorld() const
{
    return world ? *world : World::Current();
}

World::World()
{
    liveWorlds.push_back(this);
    warnedNoWorld = false;
    scenes.push_back(std::make_unique<Scene>());
    scenes.back()->name = "Untitled";
    scenes.push_back(std::make_unique<Scene>());
    persistent = scenes.back().get();
    persistent->name = "KeptAcrossScenes";
    persistent->persistent = true;
    for (auto& list : hookLists)
        list.reserve(1024);
}

// Leaves itself out of liveWorlds, so it can never become the current world or hide that none is
// running.
World::World(InertTag) : inert(true)
{
    scenes.push_back(std::make_unique<Scene>());
    scenes.back()->name = "NoWorld";
    scenes.push_back(std::make_unique<Scene>());
    persistent = scenes.back().get();
    persistent->name = "KeptAcrossScenes";
    persistent->persistent = true;
}

World::~World()
{
    // Tear down without hooks: the game is over, nothing may run any more.
    scheduler.Clear();
    for (auto& o : objects)
        o->destroyed = true;
    graveyard.clear();
    componentGraveyard.clear();
    objects.clear();
    systems.clear();
    // Done last, so that destructors run by the clears above can still find this world through
    // Current.
    std::erase(liveWorlds, this);
}

World& World::Current()
{
    if (!liveWorlds.empty())
        return *liveWorlds.back();
    if (!warnedNoWorld) {
        warnedNoWorld = true;
        Log::Warning("no world is running: the call is answered by an empty one that runs nothing");
    }
    return Inert();
}

// For callers that can do without a world: unlike Current, it neither warns nor falls back to the
// inert one.
World* World::CurrentOrNull()
{
    return liveWorlds.empty() ? nullptr : liveWorlds.back();
}

World& World::Inert()
{
    // Never freed: it may be asked for while other statics are going away at exit.
    static World* const inertWorld = new World(InertTag{});
    return *inertWorld;
}

void World::Frame(float unscaledDt)
{
    if (inert)
        return;
    // A NaN, infinite or negative step would spoil the running clocks for good, so it counts as no
    // time passed.
    if (!std::isfinite(unscaledDt) || unscaledDt < 0.0f)
        unscaledDt = 0.0f;
    inFrame = true;
    time.unscaledDeltaTime = unscaledDt;
    time.unscaledTime += unscaledDt;
    ++time.frameCount;
    // The cap applies before the scale: with a maximum of 0.1 and a scale of 0.5, a 0.3 s hitch
    // advances game time by 0.05 s, while unscaledTime still gains the full 0.3.
    const float scaled = std::min(unscaledDt, time.maximumDeltaTime) * time.timeScale;
    time.deltaTime = scaled;
    time.time += scaled;

    // Indexed, with the size read again on each pass, so a system added by a callback does not
    // invalidate the loop.
    for (size_t si = 0; si < systems.size(); ++si)
        systems[si].second->FrameBegin(scaled);
    RunFirstFrames();
    RunFixedUpdates(scaled);
    // Second pass, for components enabled during the fixed steps: without it they would miss this
    // frame's Update, as RunHookList skips those not yet started.
    RunFirstFrames();
    // The fixed steps left their own step length here.
    time.deltaTime = scaled;
    RunHookList(LIST_UPDATE, scaled);
    scheduler.FireDueCalls();
    scheduler.ResumeRoutines(Routine::WaitKind::None);
    for (size_t si = 0; si < systems.size(); ++si)
        systems[si].second->AfterUpdates(scaled);
    RunHookList(LIST_AFTER, scaled);
    for (size_t si = 0; si < systems.size(); ++si)
        systems[si].second->LateFrame(scaled);
    EndOfFrame();
    inFrame = false;
}

void World::RunFirstFrames()
{
    // Components that come alive during a first frame get theirs in the same pass.
    while (!firstFrameQueue.empty()) {
        // Hooks may enable more components, which append to firstFrameQueue; swapping keeps the
        // batch being walked unchanged, and the outer loop picks up the newcomers.
        firstFrameBatch.swap(firstFrameQueue);
        for (Handle<Component>& h : firstFrameBatch) {
            Component* c = h.Get();
            if (!c)
                continue;
            // Cleared even when the hook is skipped below, so a component disabled while waiting
            // is queued again by its next Enable.
            c->startQueued = false;
            if (c->activeAndEnabled && !c->started) {
                c->started = true;
                c->OnFirstFrame();
            }
        }
        firstFrameBatch.clear();
    }
}

// Turns variable frame time into whole steps and carries the rest over. With a step of 0.02 and an
// empty accumulator, a 0.05 s frame runs two steps and leaves 0.01 for the next.
void World::RunFixedUpdates(float scaled)
{
    const float step = time.fixedDeltaTime;
    // Written as a negation so that NaN is refused along with zero and negative steps, with which
    // the loop below could not count down.
    if (!(step > 0.0f))
        return;
    fixedAccumulator += scaled;
    int steps = 0;
    // The small tolerance keeps float rounding from pushing a step that is just due into the next
    // frame.
    while (fixedAccumulator + 1e-6f >= step) {
        if (steps == MAX_FIXED_STEPS_PER_FRAME) {
            fixedAccumulator = 0.0f;  // too far behind: drop the backlog rather than spiral
            break;
        }
        time.inFixedStep = true;
        time.deltaTime = step;
        time.fixedTime += step;
        RunHookList(LIST_FIXED, step);
        for (size_t si = 0; si < systems.size(); ++si)
            systems[si].second->FixedStep(step);
        scheduler.ResumeRoutines(Routine::WaitKind::FixedStep);
        time.inFixedStep = false;
        fixedAccumulator -= step;
        ++steps;
    }
}

// Calls one kind of hook on the active, started components. While `iterating` is above zero,
// removals only null their slot and insertions wait in hookAdds, so indices, count and the
// `entries` reference stay valid whatever the hooks do.
void World::RunHookList(int list, float dt)
{
    ++iterating;
    std::vector<Component*>& entries = hookLists[list];
    const size_t count = entries.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = entries[i];
        if (!c || !c->activeAndEnabled || !c->started)
            continue;
        switch (list) {
        case LIST_UPDATE: c->Update(dt); break;
        case LIST_FIXED: c->FixedUpdate(dt); break;
        default: c->AfterUpdate(dt); break;
        }
    }
    // Hooks can lead to a nested run, so only the outermost one may shift the entries.
    if (--iterating == 0)
        CompactHookLists();
}

// The order matters: objects whose delay ran out go first, then a requested scene load is applied,
// and memory is freed after both so that it covers what they destroyed.
void World::EndOfFrame()
{
    for (size_t i = 0; i < delayedDestroys.size();) {
        DelayedDestroy& d = delayedDestroys[i];
        if (!d.target) {
            // Swap with the last and pop: order is not kept, and `i` stays put because the slot
            // now holds an unchecked entry.
            delayedDestroys[i] = delayedDestroys.back();
            delayedDestroys.pop_back();
            continue;
        }
        if (d.at <= time.time) {
            // The target is taken and the entry removed before destroying, since OnDestroyed may
            // add delayed destroys and reallocate the vector that `d` refers to.
            Object* target = d.target.Get();
            delayedDestroys[i] = delayedDestroys.back();
            delayedDestroys.pop_back();
            if (auto* o = dynamic_cast<GameObject*>(target))
                DestroyNow(*o);
            else if (auto* c = dynamic_cast<Component*>(target))
                DestroyComponentNow(*c);
            continue;
        }
        ++i;
    }
    if (!pendingLoads.empty()) {
        // Of several loads requested in one frame the last wins. The queue is emptied before
        // applying, so requests made by the load itself survive until the next frame.
        std::unique_ptr<PendingLoad> load = std::move(pendingLoads.back());
        pendingLoads.clear();
        ApplySceneLoad(*load);
    }
    AdvanceAsyncLoads();
    FreeDestroyed();
    if (Settings::Dirty())
        Settings::Save();
}

// Lower order runs first and ties go to the component attached earlier: order -1 with sequence 9
// comes before order 0 with sequence 3.
static bool HookOrderLess(const Component* a, const Component* b, uint64_t seqA, uint64_t seqB)
{
    const int oa = a->Type().order, ob = b->Type().order;
    if (oa != ob)
        return oa < ob;
    return seqA < seqB;
}

// Adds the component to the lists of the hooks its type overrides. Called once, on becoming alive;
// its sequence must be set by then because it decides the position.
void World::InsertInHookLists(Component& c)
{
    for (int list = 0; list < 3; ++list) {
        const uint8_t bit = list == LIST_UPDATE  ? HOOK_UPDATE
                            : list == LIST_FIXED ? HOOK_FIXED_UPDATE
                                                 : HOOK_AFTER_UPDATE;
        if (!(c.type->hooks & bit))
            continue;
        // Inserting now would shift entries under the running loop; CompactHookLists merges these
        // when the outermost run ends.
        if (iterating > 0) {
            hookAdds[list].push_back(&c);
            continue;
        }
        std::vector<Component*>& entries = hookLists[list];
        auto pos = std::upper_bound(entries.begin(), entries.end(), &c, [](const Component* a, const Component* b) {
            if (!b)
                return true;
            return HookOrderLess(a, b, a->sequence, b->sequence);
        });
        entries.insert(pos, &c);
    }
}

void World::RemoveFromHookLists(Component& c)
{
    if (bulkDestroy) {
        // A whole scene is going: one sweep at the end instead of a search per component.
        for (bool& dirty : hookDirty)
            dirty = true;
        return;
    }
    for (int list = 0; list < 3; ++list) {
        for (Component*& e : hookLists[list])
            if (e == &c) {
                // Nulled rather than erased, since a loop may be standing on this list; the slot
                // goes at the next compaction.
                e = nullptr;
                hookDirty[list] = true;
            }
        // It may still be waiting from the same run, and merging it later would put a destroyed
        // component in the list.
        std::erase(hookAdds[list], &c);
    }
}

void World::CompactHookLists()
{
    for (int list = 0; list < 3; ++list) {
        // Stale entries go first, so the sorted insertion below compares live components only.
        if (hookDirty[list]) {
            std::erase_if(hookLists[list], [](const Component* c) { return !c || c->destroyed; });
            std::erase_if(hookAdds[list], [](const Component* c) { return c->destroyed; });
            hookDirty[list] = false;
        }
        if (!hookAdds[list].empty()) {
            std::vector<Component*> adds;
            adds.swap(hookAdds[list]);
            for (Component* c : adds) {
                std::vector<Component*>& entries = hookLists[list];
                auto pos =
                    std::upper_bound(entries.begin(), entries.end(), c, [](const Component* a, const Component* b) {
                        return HookOrderLess(a, b, a->sequence, b->sequence);
                    });
                entries.insert(pos, c);
            }
            adds.clear();
            hookAdds[list].swap(adds);  // keep the buffer's capacity
        }
    }
}

// Each object stores its scene, so the whole subtree has to follow whenever a root changes scene.
void World::SetSceneOfTree(GameObject& o, Scene* scene)
{
    o.scene = scene;
    for (GameObject* child : o.children)
        SetSceneOfTree(*child, scene);
}

void World::ComponentAttached(Component& c)
{
    // Counts attachments, not awakenings, so a component on an inactive object keeps its place in
    // the order when it wakes later.
    c.sequence = nextSequence++;
    GameObject& o = *c.owner;
    if (o.activeInHierarchy) {
        c.alive = true;
        InsertInHookLists(c);
        c.OnAlive();
        // OnAlive may have destroyed, disabled or already enabled the component, or switched its
        // object off, so everything is checked again.
        if (!c.destroyed && c.enabled && o.activeInHierarchy && !c.activeAndEnabled)
            Enable(c);
    }
}

void World::SetObjectActive(GameObject& o, bool value)
{
    if (o.destroyed || o.activeSelf == value)
        return;
    o.activeSelf = value;
    // A root has no parent to ask; it counts as active only once it has been placed in a scene.
    const bool parentActive = o.parent ? o.parent->activeInHierarchy : o.scene != nullptr;
    const bool should = value && parentActive;
    if (should && !o.activeInHierarchy)
        Activate(o);
    else if (!should && o.activeInHierarchy)
        Deactivate(o);
}

void World::SetComponentEnabled(Component& c, bool value)
{
    if (c.destroyed || c.enabled == value)
        return;
    c.enabled = value;
    // On an inactive object only the flag is stored; Activate reads it when the object comes on.
    if (!c.alive || !c.owner->activeInHierarchy)
        return;
    if (value)
        Enable(c);
    else if (c.activeAndEnabled)
        Disable(c);
}

// Wakes the object's own components before its children. The active flag is set first, so that
// components attached by a hook are woken by ComponentAttached.
void World::Activate(GameObject& o)
{
    o.activeInHierarchy = true;
    o.everActivated = true;
    // Components appended by hooks lie beyond this count and were handled on attachment; the
    // second bound covers a list that shrinks.
    const size_t count = o.componentList.size();
    for (size_t i = 0; i < count && i < o.componentList.size(); ++i) {
        Component& c = *o.componentList[i];
        if (c.destroyed)
            continue;
        if (!c.alive) {
            c.alive = true;
            InsertInHookLists(c);
            c.OnAlive();
            // The hook switched this object off or destroyed it, so the rest must not wake.
            if (o.destroyed || !o.activeInHierarchy)
                return;
        }
        if (c.enabled && !c.activeAndEnabled && !c.destroyed) {
            Enable(c);
            if (o.destroyed || !o.activeInHierarchy)
                return;
        }
    }
    for (size_t i = 0; i < o.children.size(); ++i) {
        GameObject& child = *o.children[i];
        if (child.activeSelf && !child.activeInHierarchy && !child.destroyed)
            Activate(child);
        if (o.destroyed || !o.activeInHierarchy)
            return;
    }
}

void World::Deactivate(GameObject& o)
{
    o.activeInHierarchy = false;
    for (size_t i = 0; i < o.componentList.size(); ++i) {
        Component& c = *o.componentList[i];
        if (c.activeAndEnabled)
            Disable(c);
        else
            scheduler.StopRoutines(c, 0, true);
    }
    for (size_t i = 0; i < o.children.size(); ++i) {
        GameObject& child = *o.children[i];
        if (child.activeInHierarchy)
            Deactivate(child);
    }
}

void World::Enable(Component& c)
{
    // Set before the hook, so OnEnabled already sees itself as active and a nested request to
    // enable does nothing.
    c.activeAndEnabled = true;
    c.OnEnabled();
    // The first frame happens once in a component's life; startQueued keeps quick toggling from
    // queuing it twice.
    if (!c.started && !c.startQueued && !c.destroyed) {
        c.startQueued = true;
        firstFrameQueue.emplace_back(&c);
    }
}

void World::Disable(Component& c)
{
    c.activeAndEnabled = false;
    scheduler.StopRoutines(c, 0, true);
    c.OnDisabled();
}

// The object has no scene, so SetObjectActive cannot wake it until it is placed under a root or
// parent.
GameObject& World::MakeUnplaced()
{
    objects.push_back(std::make_unique<GameObject>(*this));
    return *objects.back();
}

GameObject& World::CreateObject(std::string name, GameObject* parent)
{
    objects.push_back(std::make_unique<GameObject>(*this, std::move(name)));
    GameObject& o = *objects.back();
    if (inert) {
        // Callers hold a reference, so one is made; it stays in no scene and never wakes.
        Log::Error("object '%s' made with no world running; it never becomes active", o.name.c_str());
        return o;
    }
    if (parent && parent->world != this) {
        Log::Warning("object '%s': parent '%s' belongs to another world; made a root instead", o.name.c_str(),
                     parent->name.c_str());
        parent = nullptr;
    }
    // A destroyed parent is passed over and the object becomes a root of the active scene.
    if (parent && !parent->destroyed) {
        o.parent = parent;
        o.scene = parent->scene;
        parent->children.push_back(&o);
        // Set directly instead of through Activate: a new object has no components to wake yet,
        // and those added later are woken on attachment.
        o.activeInHierarchy = parent->activeInHierarchy;
    } else {
        AddRoot(ActiveScene(), o);
        o.activeInHierarchy = true;
    }
    o.everActivated = o.activeInHierarchy;
    return o;
}

void World::AddRoot(Scene& scene, GameObject& o)
{
    scene.roots.push_back(&o);
    SetSceneOfTree(o, &scene);
}

// Leaves o.scene as it was; Reparent and others that place the object again rely on or overwrite
// it.
void World::RemoveRoot(GameObject& o)
{
    if (o.scene)
        std::erase(o.scene->roots, &o);
}

// `newParent` must not be `o` or lie below it, as SetSceneOfTree would then recurse without end.
// Hooks run only if the move changes whether the object is active in the hierarchy.
void World::Reparent(GameObject& o, GameObject* newParent)
{
    if (o.parent)
        std::erase(o.parent->children, &o);
    else
        RemoveRoot(o);
    o.parent = newParent;
    if (newParent) {
        newParent->children.push_back(&o);
        SetSceneOfTree(o, newParent->scene);
    } else {
        // A child that becomes a root stays in the scene it was in.
        AddRoot(o.scene ? *o.scene : ActiveScene(), o);
    }
    const bool should = o.activeSelf && (newParent ? newParent->activeInHierarchy : true);
    if (should && !o.activeInHierarchy)
        Activate(o);
    else if (!should && o.activeInHierarchy)
        Deactivate(o);
}

// Moves the whole tree the object belongs to, not the object alone, since scenes list only roots.
// No hooks run.
void World::KeepAcrossScenes(GameObject& object)
{
    GameObject& root = *object.Root();
    if (root.scene == persistent)
        return;
    RemoveRoot(root);
    AddRoot(*persistent, root);
}

// Returns false for a zero, negative or NaN delay, which tells the caller to destroy at once. A
// delay of 2 asked for at game time 10 is carried out at the end of the first frame that reaches
// 12.
bool World::DeferDestroy(Object& target, float delay)
{
    if (!(delay > 0.0f))
        return false;
    delayedDestroys.push_back({Handle<Object>(&target), time.time + delay});
    return true;
}

void World::Destroy(GameObject& object, float delay)
{
    // An object must be unlinked from the lists of the world that owns it, so the request is
    // passed on.
    if (object.world != this) {
        object.world->Destroy(object, delay);
        return;
    }
    if (!object.destroyed && !DeferDestroy(object, delay))
        DestroyNow(object);
}

void World::Destroy(Component& component, float delay)
{
    if (component.world && component.world != this) {
        component.world->Destroy(component, delay);
        return;
    }
    if (!component.destroyed && !DeferDestroy(component, delay))
        DestroyComponentNow(component);
}

void World::DestroyNow(GameObject& o)
{
    if (o.destroyed)
        return;
    // Runs OnDisabled over the whole tree while nothing in it is flagged as destroyed yet.
    if (o.activeInHierarchy)
        Deactivate(o);
    struct Walk
    {
        // Flags the object, then finishes its children before its own components, so OnDestroyed
        // runs from the leaves upwards.
        static void Kill(World& w, GameObject& g)
        {
            g.destroyed = true;
            for (GameObject* child : g.children)
                Kill(w, *child);
            for (Component* c : g.componentList) {
                if (c->destroyed)
                    continue;
                c->destroyed = true;
                w.scheduler.CancelCalls(*c, 0, true);
                // Also catches routines that OnDisabled may have started after Disable stopped the
                // earlier ones.
                w.scheduler.StopRoutines(*c, 0, true);
                w.RemoveFromHookLists(*c);
                // OnDestroyed pairs with OnAlive: a component that never woke gets neither.
                if (c->alive)
                    c->OnDestroyed();
                c->MarkDestroyed();
            }
            g.MarkDestroyed();
        }
    };
    Walk::Kill(*this, o);
    objectsDestroyed = true;
    // Only the top object is unlinked; the links inside the dead tree remain until it is freed.
    if (o.parent)
        std::erase(o.parent->children, &o);
    else
        RemoveRoot(o);
    o.parent = nullptr;
}

void World::DestroyComponentNow(Component& c)
{
    if (c.destroyed)
        return;
    if (c.activeAndEnabled)
        Disable(c);
    c.destroyed = true;
    scheduler.CancelCalls(c, 0, true);
    scheduler.StopRoutines(c, 0, true);
    RemoveFromHookLists(c);
    if (c.alive)
        c.OnDestroyed();
    c.MarkDestroyed();
    // The component stays in its owner's lists, flagged, until FreeDestroyed, so loops over
    // componentList are not disturbed.
    componentsDestroyed = true;
}

void World::FreeDestroyed()
{
    // A running hook may belong to a destroyed component, so freeing waits; the flags stay set and
    // a later call does the work.
    if (iterating > 0 || (!componentsDestroyed && !objectsDestroyed))
        return;
    // Components destroyed on their own leave their object's lists now.
    for (auto& o : objects) {
        if (o->destroyed)
            continue;
        bool any = false;
        for (Component* c : o->componentList)
            any = any || c->destroyed;
        if (!any)
            continue;
        // The raw list is filtered while the components still exist, because the test reads their
        // destroyed flag.
        std::erase_if(o->componentList, [](Component* c) { return c->destroyed; });
        for (auto& c : o->components)
            if (c->destroyed)
                componentGraveyard.push_back(std::move(c));
        std::erase(o->components, nullptr);
    }
    if (objectsDestroyed) {
        // Moving leaves null slots, which the erase removes before any destructor runs in
        // graveyard.clear, so those see a list without gaps.
        for (auto& o : objects)
            if (o->destroyed)
                graveyard.push_back(std::move(o));
        std::erase(objects, nullptr);
    }
    graveyard.clear();
    componentGraveyard.clear();
    componentsDestroyed = objectsDestroyed = false;
}

// Finds active objects only and returns the first match in scene order, or null.
// "Level/Door/Handle" needs an active root called "Level" and hands "Door/Handle" to its
// FindChild; a name without a slash is searched for at any depth.
GameObject* World::FindObject(std::string_view name) const
{
    const size_t slash = name.find('/');
    const std::string_view first = name.substr(0, slash);
    for (const auto& scene : scenes)
        for (GameObject* root : scene->roots) {
            if (slash != std::string_view::npos) {
                if (root->name == first && root->activeInHierarchy)
                    if (GameObject* g = root->FindChild(name.substr(slash + 1)); g && g->activeInHierarchy)
                        return g;
                continue;
            }
            struct Walk
            {
                static GameObject* Find(GameObject* g, std::string_view n)
                {
                    // Nothing below an inactive object can be active, so the whole branch is
                    // skipped.
                    if (!g->activeInHierarchy)
                        return nullptr;
                    // The object is tested before its children, so a parent wins over a descendant
                    // of the same name.
                    if (g->name == n)
                        return g;
                    for (GameObject* child : g->children)
                        if (GameObject* hit = Find(child, n))
                            return hit;
                    return nullptr;
                }
            };
            if (GameObject* hit = Walk::Find(root, name))
                return hit;
        }
    return nullptr;
}
