#include "engine/core/World.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/Serialization.h"
#include "engine/core/Settings.h"

namespace
{
World* current = nullptr;
constexpr int LIST_UPDATE = 0, LIST_FIXED = 1, LIST_AFTER = 2;
constexpr int MAX_FIXED_STEPS_PER_FRAME = 8;
constexpr int MAX_TEMPLATE_DEPTH = 16;
} // namespace

struct World::PendingCall
{
    Component* target = nullptr;
    uint32_t slot = 0, generation = 0;
    const MethodInfo* method = nullptr;
    double fireAt = 0.0;
    float interval = 0.0f;
    bool repeating = false;
    bool cancelled = false;
    uint64_t sequence = 0;

    bool Alive() const { return LiveTable::Alive(slot, generation); }
    // Min-heap on (fireAt, sequence): calls due together fire in scheduling order.
    bool operator>(const PendingCall& o) const
    {
        return fireAt != o.fireAt ? fireAt > o.fireAt : sequence > o.sequence;
    }
};

struct World::RoutineSlot
{
    Component* owner = nullptr;
    uint32_t slot = 0, generation = 0;
    Routine::HandleType handle;
    RoutineId id = 0;
    bool running = false;
    bool finished = false;
};

struct World::DelayedDestroy
{
    Handle<Object> target;
    double at = 0.0;
};

struct World::PendingLoad
{
    std::string name;
    std::string file;
    Json document;
};

struct World::AsyncLoad
{
    std::shared_ptr<SceneLoadOperation> op;
    std::string file;
    std::string text;
    Json document;
    int stage = 0;
};

// ---- lifetime ---------------------------------------------------------------

World::World()
{
    previous = current;
    current = this;
    scenes.push_back(std::make_unique<Scene>());
    scenes.back()->name = "Untitled";
    scenes.push_back(std::make_unique<Scene>());
    persistent = scenes.back().get();
    persistent->name = "KeptAcrossScenes";
    persistent->persistent = true;
    for (auto& list : hookLists)
        list.reserve(1024);
    calls.reserve(256);
    dueCalls.reserve(64);
    routines.reserve(64);
}

World::~World()
{
    // Tear down without hooks: the game is over, nothing may run any more.
    for (RoutineSlot& r : routines)
        if (r.handle)
            r.handle.destroy();
    routines.clear();
    calls.clear();
    for (auto& o : objects)
        o->destroyed = true;
    graveyard.clear();
    componentGraveyard.clear();
    objects.clear();
    systems.clear();
    current = previous;
}

World& World::Current()
{
    return *current;
}

World* World::CurrentOrNull()
{
    return current;
}

// ---- the frame --------------------------------------------------------------

void World::Frame(float unscaledDt)
{
    if (!std::isfinite(unscaledDt) || unscaledDt < 0.0f)
        unscaledDt = 0.0f;
    inFrame = true;
    time.unscaledDeltaTime = unscaledDt;
    time.unscaledTime += unscaledDt;
    ++time.frameCount;
    const float scaled = std::min(unscaledDt, time.maximumDeltaTime) * time.timeScale;
    time.deltaTime = scaled;
    time.time += scaled;

    for (size_t si = 0; si < systems.size(); ++si)
        systems[si].second->FrameBegin(scaled);
    RunFirstFrames();
    RunFixedUpdates(scaled);
    RunFirstFrames();
    time.deltaTime = scaled;
    RunHookList(LIST_UPDATE, scaled);
    FireDueCalls();
    ResumeRoutines(Routine::WaitKind::None);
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
        firstFrameBatch.swap(firstFrameQueue);
        for (Handle<Component>& h : firstFrameBatch) {
            Component* c = h.Get();
            if (!c)
                continue;
            c->startQueued = false;
            if (c->activeAndEnabled && !c->started) {
                c->started = true;
                c->OnFirstFrame();
            }
        }
        firstFrameBatch.clear();
    }
}

void World::RunFixedUpdates(float scaled)
{
    const float step = time.fixedDeltaTime;
    if (!(step > 0.0f))
        return;
    fixedAccumulator += scaled;
    int steps = 0;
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
        ResumeRoutines(Routine::WaitKind::FixedStep);
        time.inFixedStep = false;
        fixedAccumulator -= step;
        ++steps;
    }
}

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
    if (--iterating == 0)
        CompactHookLists();
}

void World::EndOfFrame()
{
    for (size_t i = 0; i < delayedDestroys.size();) {
        DelayedDestroy& d = delayedDestroys[i];
        if (!d.target) {
            delayedDestroys[i] = delayedDestroys.back();
            delayedDestroys.pop_back();
            continue;
        }
        if (d.at <= time.time) {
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
        std::unique_ptr<PendingLoad> load = std::move(pendingLoads.back());
        pendingLoads.clear();
        ApplySceneLoad(*load);
    }
    AdvanceAsyncLoads();
    FreeDestroyed();
    if (Settings::Dirty())
        Settings::Save();
}

// ---- hook lists -------------------------------------------------------------

static bool HookOrderLess(const Component* a, const Component* b, uint64_t seqA, uint64_t seqB)
{
    const int oa = a->Type().order, ob = b->Type().order;
    if (oa != ob)
        return oa < ob;
    return seqA < seqB;
}

void World::InsertInHookLists(Component& c)
{
    for (int list = 0; list < 3; ++list) {
        const uint8_t bit = list == LIST_UPDATE ? HOOK_UPDATE : list == LIST_FIXED ? HOOK_FIXED_UPDATE : HOOK_AFTER_UPDATE;
        if (!(c.type->hooks & bit))
            continue;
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
                e = nullptr;
                hookDirty[list] = true;
            }
        std::erase(hookAdds[list], &c);
    }
}

void World::CompactHookLists()
{
    for (int list = 0; list < 3; ++list) {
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
                auto pos = std::upper_bound(entries.begin(), entries.end(), c, [](const Component* a, const Component* b) {
                    return HookOrderLess(a, b, a->sequence, b->sequence);
                });
                entries.insert(pos, c);
            }
            adds.clear();
            hookAdds[list].swap(adds);  // keep the buffer's capacity
        }
    }
}

void World::SetSceneOfTree(GameObject& o, Scene* scene)
{
    o.scene = scene;
    for (GameObject* child : o.children)
        SetSceneOfTree(*child, scene);
}

// ---- activation -------------------------------------------------------------

void World::ComponentAttached(Component& c)
{
    c.sequence = nextSequence++;
    GameObject& o = *c.owner;
    if (o.activeInHierarchy) {
        c.alive = true;
        InsertInHookLists(c);
        c.OnAlive();
        if (!c.destroyed && c.enabled && o.activeInHierarchy && !c.activeAndEnabled)
            Enable(c);
    }
}

void World::SetObjectActive(GameObject& o, bool value)
{
    if (o.destroyed || o.activeSelf == value)
        return;
    o.activeSelf = value;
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
    if (!c.alive || !c.owner->activeInHierarchy)
        return;
    if (value)
        Enable(c);
    else if (c.activeAndEnabled)
        Disable(c);
}

void World::Activate(GameObject& o)
{
    o.activeInHierarchy = true;
    o.everActivated = true;
    const size_t count = o.componentList.size();
    for (size_t i = 0; i < count && i < o.componentList.size(); ++i) {
        Component& c = *o.componentList[i];
        if (c.destroyed)
            continue;
        if (!c.alive) {
            c.alive = true;
            InsertInHookLists(c);
            c.OnAlive();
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
            StopRoutines(c, 0, true);
    }
    for (size_t i = 0; i < o.children.size(); ++i) {
        GameObject& child = *o.children[i];
        if (child.activeInHierarchy)
            Deactivate(child);
    }
}

void World::Enable(Component& c)
{
    c.activeAndEnabled = true;
    c.OnEnabled();
    if (!c.started && !c.startQueued && !c.destroyed) {
        c.startQueued = true;
        firstFrameQueue.emplace_back(&c);
    }
}

void World::Disable(Component& c)
{
    c.activeAndEnabled = false;
    StopRoutines(c, 0, true);
    c.OnDisabled();
}

// ---- objects ----------------------------------------------------------------

GameObject& World::CreateObject(std::string name, GameObject* parent)
{
    objects.push_back(std::make_unique<GameObject>(std::move(name)));
    GameObject& o = *objects.back();
    if (parent && !parent->destroyed) {
        o.parent = parent;
        o.scene = parent->scene;
        parent->children.push_back(&o);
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

void World::RemoveRoot(GameObject& o)
{
    if (o.scene)
        std::erase(o.scene->roots, &o);
}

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
        AddRoot(o.scene ? *o.scene : ActiveScene(), o);
    }
    const bool should = o.activeSelf && (newParent ? newParent->activeInHierarchy : true);
    if (should && !o.activeInHierarchy)
        Activate(o);
    else if (!should && o.activeInHierarchy)
        Deactivate(o);
}

void World::KeepAcrossScenes(GameObject& object)
{
    GameObject& root = *object.Root();
    if (root.scene == persistent)
        return;
    RemoveRoot(root);
    AddRoot(*persistent, root);
}

bool World::DeferDestroy(Object& target, float delay)
{
    if (!(delay > 0.0f))
        return false;
    delayedDestroys.push_back({Handle<Object>(&target), time.time + delay});
    return true;
}

void World::Destroy(GameObject& object, float delay)
{
    if (!object.destroyed && !DeferDestroy(object, delay))
        DestroyNow(object);
}

void World::Destroy(Component& component, float delay)
{
    if (!component.destroyed && !DeferDestroy(component, delay))
        DestroyComponentNow(component);
}

void World::DestroyNow(GameObject& o)
{
    if (o.destroyed)
        return;
    if (o.activeInHierarchy)
        Deactivate(o);
    struct Walk
    {
        static void Kill(World& w, GameObject& g)
        {
            g.destroyed = true;
            for (GameObject* child : g.children)
                Kill(w, *child);
            for (Component* c : g.componentList) {
                if (c->destroyed)
                    continue;
                c->destroyed = true;
                w.CancelCalls(*c, 0, true);
                w.StopRoutines(*c, 0, true);
                w.RemoveFromHookLists(*c);
                if (c->alive)
                    c->OnDestroyed();
                c->MarkDestroyed();
            }
            g.MarkDestroyed();
        }
    };
    Walk::Kill(*this, o);
    objectsDestroyed = true;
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
    CancelCalls(c, 0, true);
    StopRoutines(c, 0, true);
    RemoveFromHookLists(c);
    if (c.alive)
        c.OnDestroyed();
    c.MarkDestroyed();
    componentsDestroyed = true;
}

void World::FreeDestroyed()
{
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
        std::erase_if(o->componentList, [](Component* c) { return c->destroyed; });
        for (auto& c : o->components)
            if (c->destroyed)
                componentGraveyard.push_back(std::move(c));
        std::erase(o->components, nullptr);
    }
    if (objectsDestroyed) {
        for (auto& o : objects)
            if (o->destroyed)
                graveyard.push_back(std::move(o));
        std::erase(objects, nullptr);
    }
    graveyard.clear();
    componentGraveyard.clear();
    componentsDestroyed = objectsDestroyed = false;
}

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
                    if (!g->activeInHierarchy)
                        return nullptr;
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

// ---- delayed calls ----------------------------------------------------------

void World::ScheduleCall(Component& c, const MessageId& op, float delay, float interval, bool repeating)
{
    if (c.destroyed)
        return;
    const MethodInfo* method = c.type->FindMethod(op.hash);
    if (!method) {
        Log::Warning("%s on '%s' has no operation '%s' to call", c.type->name.c_str(), c.owner->Name().c_str(),
                     op.name);
        return;
    }
    if (method->argType) {
        Log::Warning("%s on '%s': operation '%s' takes an argument and cannot be called later",
                     c.type->name.c_str(), c.owner->Name().c_str(), op.name);
        return;
    }
    if (!std::isfinite(delay) || delay < 0.0f)
        delay = 0.0f;
    if (repeating && (!std::isfinite(interval) || interval < 0.0f))
        interval = 0.0f;
    PendingCall call;
    call.target = &c;
    call.slot = c.Slot();
    call.generation = c.Generation();
    call.method = method;
    call.fireAt = time.time + delay;
    call.interval = interval;
    call.repeating = repeating;
    call.sequence = nextSequence++;
    calls.push_back(call);
    std::push_heap(calls.begin(), calls.end(), std::greater<>());
}

void World::CancelCalls(const Component& c, uint64_t hash, bool all)
{
    auto match = [&](PendingCall& p) {
        const bool hit = !p.cancelled && p.target == &c && p.slot == c.Slot() && p.generation == c.Generation() &&
                         (all || p.method->hash == hash);
        if (hit)
            p.cancelled = true;
        return hit;
    };
    for (PendingCall& p : calls)
        cancelledInHeap += match(p) ? 1 : 0;
    for (PendingCall& p : dueCalls)
        match(p);
}

bool World::HasPendingCall(const Component& c, uint64_t hash) const
{
    for (const PendingCall& p : calls)
        if (!p.cancelled && p.target == &c && p.generation == c.Generation() && p.method->hash == hash)
            return true;
    return false;
}

int World::PendingCallCount() const
{
    int n = 0;
    for (const PendingCall& p : calls)
        n += !p.cancelled && p.Alive();
    return n;
}

void World::FireDueCalls()
{
    dueCalls.clear();
    while (!calls.empty() && calls.front().fireAt <= time.time) {
        std::pop_heap(calls.begin(), calls.end(), std::greater<>());
        PendingCall call = calls.back();
        calls.pop_back();
        if (call.cancelled)
            --cancelledInHeap;
        else if (call.Alive())
            dueCalls.push_back(call);
    }
    for (size_t i = 0; i < dueCalls.size(); ++i) {
        PendingCall call = dueCalls[i];
        if (call.cancelled || !call.Alive())
            continue;
        if (call.repeating) {
            // The next run counts from this one's due time, so repeats don't drift.
            PendingCall next = call;
            next.fireAt = call.fireAt + std::max(call.interval, 1e-6f);
            if (next.fireAt <= time.time && call.interval <= 0.0f)
                next.fireAt = time.time + 1e-6;
            next.sequence = nextSequence++;
            calls.push_back(next);
            std::push_heap(calls.begin(), calls.end(), std::greater<>());
        }
        call.method->invoke(*call.target, MessageArg{});
    }
    dueCalls.clear();
    // Drop cancelled entries once they make up most of the heap (a destroyed component's
    // calls are cancelled with it, so the count covers those too).
    if (calls.size() > 64 && cancelledInHeap * 2 > calls.size()) {
        std::erase_if(calls, [](const PendingCall& p) { return p.cancelled || !p.Alive(); });
        std::make_heap(calls.begin(), calls.end(), std::greater<>());
        cancelledInHeap = 0;
    }
}

// ---- routines ---------------------------------------------------------------

RoutineId World::StartRoutine(Component& c, Routine&& r)
{
    Routine::HandleType h = r.Release();
    if (!h)
        return 0;
    if (c.destroyed || !c.activeAndEnabled) {
        Log::Warning("%s on '%s': a routine cannot start while the component is inactive", c.type->name.c_str(),
                     c.owner->Name().c_str());
        h.destroy();
        return 0;
    }
    RoutineSlot slot;
    slot.owner = &c;
    slot.slot = c.Slot();
    slot.generation = c.Generation();
    slot.handle = h;
    slot.id = nextRoutineId++;
    const RoutineId id = slot.id;
    routines.push_back(slot);
    const size_t index = routines.size() - 1;
    // Runs at once up to its first wait.
    routines[index].running = true;
    h.resume();
    RoutineSlot& after = routines[index];
    after.running = false;
    if (h.done() || after.finished) {
        h.destroy();
        after.handle = {};
        after.finished = true;
    }
    return id;
}

void World::StopRoutines(const Component& c, RoutineId id, bool all)
{
    for (RoutineSlot& r : routines) {
        if (r.finished || r.owner != &c || r.generation != c.Generation() || (!all && r.id != id))
            continue;
        r.finished = true;
        if (!r.running && r.handle) {
            r.handle.destroy();
            r.handle = {};
        }
    }
}

int World::RoutineCount() const
{
    int n = 0;
    for (const RoutineSlot& r : routines)
        n += !r.finished;
    return n;
}

bool World::StepRoutine(RoutineSlot& slotRef, Routine::WaitKind phase)
{
    // Find the innermost running child: it is the one waiting.
    Routine::HandleType leaf = slotRef.handle;
    while (leaf.promise().wait == Routine::WaitKind::Child && leaf.promise().child)
        leaf = leaf.promise().child;
    auto& p = leaf.promise();
    bool ready = false;
    const bool normal = phase == Routine::WaitKind::None;
    switch (p.wait) {
    case Routine::WaitKind::None: ready = normal; break;
    case Routine::WaitKind::Seconds: ready = normal && time.time >= p.resumeAt; break;
    case Routine::WaitKind::NextFrame: ready = normal && time.frameCount > p.frame; break;
    case Routine::WaitKind::FixedStep: ready = phase == Routine::WaitKind::FixedStep; break;
    case Routine::WaitKind::Until: ready = normal && p.check(p.checkSelf); break;
    case Routine::WaitKind::Child: ready = normal; break;
    }
    if (!ready)
        return false;
    p.wait = Routine::WaitKind::None;
    leaf.resume();
    return true;
}

void World::ResumeRoutines(Routine::WaitKind phase)
{
    const size_t count = routines.size();
    for (size_t i = 0; i < count; ++i) {
        if (routines[i].finished || !routines[i].handle)
            continue;
        routines[i].running = true;
        Routine::HandleType root = routines[i].handle;
        for (;;) {
            if (!StepRoutine(routines[i], phase))
                break;
            if (routines[i].finished)
                break;
            // A child that just ended hands control back to its parent at once.
            Routine::HandleType parent = root, leaf = root;
            while (leaf.promise().wait == Routine::WaitKind::Child && leaf.promise().child) {
                parent = leaf;
                leaf = leaf.promise().child;
            }
            if (!leaf.done())
                break;
            if (leaf == root)
                break;
            leaf.destroy();
            parent.promise().child = {};
            parent.promise().wait = Routine::WaitKind::None;
        }
        RoutineSlot& r = routines[i];
        r.running = false;
        if (r.finished || root.done()) {
            root.destroy();
            r.handle = {};
            r.finished = true;
        }
    }
    if (routines.size() > 32 || phase == Routine::WaitKind::None)
        std::erase_if(routines, [](const RoutineSlot& r) { return r.finished && !r.running; });
}

// ---- scenes -----------------------------------------------------------------

SceneLoadReport World::LoadScene(std::string_view name)
{
    SceneLoadReport report;
    if (!Assets::ValidName(name)) {
        report.error = "scene name '" + std::string(name) + "' is not a plain name";
        Log::Error("cannot load scene: %s", report.error.c_str());
        return report;
    }
    const std::string file = Assets::ScenePath(name);
    std::string text;
    if (!Assets::ReadTextFile(file, text, report.error)) {
        Log::Error("cannot load scene '%.*s': %s", int(name.size()), name.data(), report.error.c_str());
        return report;
    }
    return LoadSceneFromText(name, text);
}

SceneLoadReport World::LoadSceneFromText(std::string_view name, std::string_view text)
{
    SceneLoadReport report;
    auto load = std::make_unique<PendingLoad>();
    load->name = std::string(name);
    load->file = "scenes/" + std::string(name) + ".json";
    if (!Assets::ParseJson(text, load->file, load->document, report.error)) {
        Log::Error("cannot load scene '%s': %s", load->name.c_str(), report.error.c_str());
        return report;
    }
    if (!load->document.is_object() || !load->document.contains("objects") || !load->document["objects"].is_array()) {
        report.error = load->file + ": a scene is an object with an \"objects\" list";
        Log::Error("cannot load scene '%s': %s", load->name.c_str(), report.error.c_str());
        return report;
    }
    report.loaded = true;
    if (inFrame) {
        pendingLoads.push_back(std::move(load));
        return report;
    }
    ApplySceneLoad(*load);
    report.problems = lastLoadProblems;
    return report;
}

std::shared_ptr<SceneLoadOperation> World::LoadSceneAsync(std::string_view name)
{
    auto op = std::make_shared<SceneLoadOperation>();
    op->sceneName = std::string(name);
    auto load = std::make_unique<AsyncLoad>();
    load->op = op;
    if (!Assets::ValidName(name)) {
        Log::Error("cannot load scene: scene name '%.*s' is not a plain name", int(name.size()), name.data());
        op->failed = op->isDone = true;
        return op;
    }
    load->file = Assets::ScenePath(name);
    asyncLoads.push_back(std::move(load));
    return op;
}

void World::AdvanceAsyncLoads()
{
    // One stage per frame: read, parse, then swap the scenes in.
    for (size_t i = 0; i < asyncLoads.size();) {
        AsyncLoad& a = *asyncLoads[i];
        std::string error;
        bool fail = false;
        if (a.stage == 0) {
            fail = !Assets::ReadTextFile(a.file, a.text, error);
            a.op->progress = 0.3f;
        } else if (a.stage == 1) {
            fail = !Assets::ParseJson(a.text, "scenes/" + a.op->sceneName + ".json", a.document, error);
            if (!fail && (!a.document.is_object() || !a.document.contains("objects") || !a.document["objects"].is_array())) {
                error = "a scene is an object with an \"objects\" list";
                fail = true;
            }
            a.op->progress = 0.6f;
        } else {
            PendingLoad load{a.op->sceneName, "scenes/" + a.op->sceneName + ".json", std::move(a.document)};
            ApplySceneLoad(load);
            a.op->progress = 1.0f;
            a.op->isDone = true;
        }
        if (fail) {
            Log::Error("cannot load scene '%s': %s", a.op->sceneName.c_str(), error.c_str());
            a.op->failed = a.op->isDone = true;
        }
        if (a.op->isDone) {
            asyncLoads.erase(asyncLoads.begin() + static_cast<long>(i));
            continue;
        }
        ++a.stage;
        ++i;
    }
}

void World::UnloadScenes()
{
    for (auto& scene : scenes) {
        if (scene->persistent)
            continue;
        for (size_t si = 0; si < systems.size(); ++si)
            systems[si].second->SceneUnloading(*scene);
        const std::vector<GameObject*> roots = scene->roots;
        bulkDestroy = true;
        for (GameObject* root : roots)
            DestroyNow(*root);
        bulkDestroy = false;
    }
    if (iterating == 0)
        CompactHookLists();
    std::erase_if(scenes, [](const std::unique_ptr<Scene>& s) { return !s->persistent; });
    FreeDestroyed();
}

void World::ApplySceneLoad(PendingLoad& load)
{
    UnloadScenes();
    scenes.insert(scenes.begin(), std::make_unique<Scene>());
    Scene& scene = *scenes.front();
    scene.name = load.name;

    LoadContext ctx(load.file);
    std::vector<GameObject*> roots;
    for (const Json& node : load.document["objects"])
        if (GameObject* root = BuildTree(node, ctx, 0))
            roots.push_back(root);
    ctx.RunFixups();
    for (GameObject* root : roots)
        AddRoot(scene, *root);
    for (GameObject* root : roots)
        if (root->activeSelf && !root->destroyed && !root->activeInHierarchy)
            Activate(*root);
    lastLoadProblems = ctx.problems;
    if (ctx.problems > 0)
        Log::Warning("scene '%s' loaded with %d problem(s)", scene.name.c_str(), ctx.problems);
    for (size_t si = 0; si < systems.size(); ++si)
        systems[si].second->SceneLoaded(scene);
}

GameObject* World::Instantiate(const Template& source, Vector3 position, Quaternion rotation, GameObject* parent)
{
    LoadContext ctx(source.file);
    GameObject* root = BuildTree(source.root, ctx, 0);
    if (!root)
        return nullptr;
    ctx.RunFixups();
    Place(*root, parent);
    root->SetPositionAndRotation(position, rotation);
    ActivatePlaced(*root);
    return root;
}

GameObject* World::Instantiate(const GameObject& original, Vector3 position, Quaternion rotation, GameObject* parent)
{
    if (original.destroyed)
        return nullptr;
    std::vector<Object*> externals;
    SaveContext save;
    save.externals = &externals;
    AssignIds(original, save);
    const Json node = ObjectToJson(original, save, false);
    LoadContext ctx("copy of '" + original.name + "'");
    ctx.externals = &externals;
    GameObject* root = BuildTree(node, ctx, 0);
    if (!root)
        return nullptr;
    ctx.RunFixups();
    Place(*root, parent);
    root->SetPositionAndRotation(position, rotation);
    ActivatePlaced(*root);
    return root;
}

void World::Place(GameObject& root, GameObject* parent)
{
    if (parent && !parent->destroyed) {
        root.parent = parent;
        parent->children.push_back(&root);
        SetSceneOfTree(root, parent->scene);
    } else {
        AddRoot(ActiveScene(), root);
    }
}

void World::ActivatePlaced(GameObject& root)
{
    const bool parentActive = root.parent ? root.parent->activeInHierarchy : true;
    if (root.activeSelf && parentActive && !root.destroyed)
        Activate(root);
}

GameObject* World::BuildTree(const Json& node, LoadContext& ctx, int depth)
{
    const std::string savedObject = ctx.object;
    if (!node.is_object()) {
        ctx.Problem(LogLevel::Error, "an object entry must be a JSON object, got %s", JsonKindName(node));
        return nullptr;
    }
    GameObject* root = nullptr;
    if (node.contains("template")) {
        const Json& t = node["template"];
        if (!t.is_string()) {
            ctx.Problem(LogLevel::Error, "\"template\" must name a template");
            return nullptr;
        }
        if (depth >= MAX_TEMPLATE_DEPTH) {
            ctx.Problem(LogLevel::Error, "templates nest deeper than %d (a template that includes itself?)",
                        MAX_TEMPLATE_DEPTH);
            return nullptr;
        }
        const Template* source = Resources::LoadTemplate(t.get<std::string>());
        if (!source) {
            ctx.Problem(LogLevel::Error, "template '%s' could not be loaded", t.get<std::string>().c_str());
            return nullptr;
        }
        LoadContext inner(source->file);
        inner.externals = ctx.externals;
        root = BuildTree(source->root, inner, depth + 1);
        inner.RunFixups();
        ctx.problems += inner.problems;
        if (!root)
            return nullptr;
    } else {
        objects.push_back(std::make_unique<GameObject>());
        root = objects.back().get();
        root->activeSelf = true;
    }
    GameObject& o = *root;
    if (const auto it = node.find("name"); it != node.end()) {
        if (it->is_string())
            o.name = it->get<std::string>();
        else
            ctx.Problem(LogLevel::Warning, "\"name\" must be text");
    }
    ctx.object = o.name;
    ctx.component.clear();
    ctx.field.clear();
    auto readKey = [&](const char* key, auto& target) {
        if (const auto it = node.find(key); it != node.end()) {
            FieldScope scope(ctx, key);
            using V = std::remove_reference_t<decltype(target)>;
            V value = target;
            if (FieldTraits<V>::Read(*it, value, ctx))
                target = value;
        }
    };
    if (const auto it = node.find("id"); it != node.end()) {
        const std::string id = it->is_string() ? it->get<std::string>() : it->dump();
        if (!ctx.objects.emplace(id, &o).second)
            ctx.Problem(LogLevel::Warning, "id '%s' is used twice; references go to the first", id.c_str());
    }
    readKey("tag", o.tag);
    int layer = o.layer;
    readKey("layer", layer);
    if (layer < 0 || layer > 31)
        ctx.Problem(LogLevel::Warning, "layer %d is outside 0..31", layer);
    else
        o.layer = layer;
    readKey("active", o.activeSelf);
    readKey("position", o.localPosition);
    readKey("scale", o.localScale);
    if (const auto it = node.find("rotation"); it != node.end()) {
        FieldScope scope(ctx, "rotation");
        Quaternion q;
        if (FieldTraits<Quaternion>::Read(*it, q, ctx))
            o.localRotation = q;
    }

    if (const auto it = node.find("components"); it != node.end()) {
        if (!it->is_array()) {
            ctx.Problem(LogLevel::Error, "\"components\" must be a list");
        } else {
            for (const Json& cnode : *it) {
                ctx.component.clear();
                ctx.field.clear();
                if (!cnode.is_object() || !cnode.contains("type") || !cnode["type"].is_string()) {
                    ctx.Problem(LogLevel::Error, "a component entry needs a \"type\" name");
                    continue;
                }
                const std::string typeName = cnode["type"].get<std::string>();
                ctx.component = typeName;
                const TypeInfo* type = TypeRegistry::Find(typeName);
                if (!type || !type->isComponent || !type->createComponent) {
                    ctx.Problem(LogLevel::Error, "unknown component type '%s'; skipped", typeName.c_str());
                    continue;
                }
                Component* c = o.Attach(type->createComponent(), *type);
                for (auto field = cnode.begin(); field != cnode.end(); ++field) {
                    const std::string& key = field.key();
                    if (key == "type")
                        continue;
                    if (key == "id") {
                        const std::string id = field->is_string() ? field->get<std::string>() : field->dump();
                        if (!ctx.components.emplace(id, c).second)
                            ctx.Problem(LogLevel::Warning, "id '%s' is used twice; references go to the first",
                                        id.c_str());
                        continue;
                    }
                    if (key == "enabled") {
                        FieldScope scope(ctx, key);
                        FieldTraits<bool>::Read(*field, c->enabled, ctx);
                        continue;
                    }
                    const FieldInfo* info = type->FindField(key);
                    FieldScope scope(ctx, key);
                    if (!info) {
                        ctx.Problem(LogLevel::Warning, "%s has no such field; skipped", typeName.c_str());
                        continue;
                    }
                    info->read(c, *field, ctx);
                }
            }
        }
    }
    ctx.component.clear();
    ctx.field.clear();

    if (const auto it = node.find("children"); it != node.end()) {
        if (!it->is_array()) {
            ctx.Problem(LogLevel::Error, "\"children\" must be a list");
        } else {
            for (const Json& child : *it)
                if (GameObject* c = BuildTree(child, ctx, depth)) {
                    c->parent = &o;
                    o.children.push_back(c);
                }
        }
    }
    ctx.object = savedObject;
    return root;
}

// ---- dump and copies --------------------------------------------------------

void World::AssignIds(const GameObject& o, SaveContext& save) const
{
    save.ids.emplace(&o, "#o" + std::to_string(save.ids.size()));
    for (const Component* c : o.componentList)
        if (!c->destroyed)
            save.ids.emplace(c, "#c" + std::to_string(save.ids.size()));
    for (const GameObject* child : o.children)
        if (!child->destroyed)
            AssignIds(*child, save);
}

Json World::ObjectToJson(const GameObject& o, SaveContext& save, bool forDump) const
{
    Json node = Json::object();
    if (!forDump)
        if (auto it = save.ids.find(&o); it != save.ids.end())
            node["id"] = it->second;
    node["name"] = o.name;
    node["tag"] = o.tag;
    node["layer"] = o.layer;
    node["active"] = o.activeSelf;
    if (forDump) {
        node["activeInHierarchy"] = o.activeInHierarchy;
        node["worldPosition"] = FieldTraits<Vector3>::Write(o.Position(), save);
    }
    node["position"] = FieldTraits<Vector3>::Write(o.localPosition, save);
    const Quaternion& q = o.localRotation;
    node["rotation"] = forDump ? FieldTraits<Vector3>::Write(q.EulerAngles(), save) : Json::array({q.x, q.y, q.z, q.w});
    node["scale"] = FieldTraits<Vector3>::Write(o.localScale, save);
    Json comps = Json::array();
    for (const Component* c : o.componentList) {
        if (c->destroyed)
            continue;
        Json cj = Json::object();
        cj["type"] = c->type->name;
        if (!forDump)
            if (auto it = save.ids.find(c); it != save.ids.end())
                cj["id"] = it->second;
        cj["enabled"] = c->enabled;
        for (const TypeInfo* t = c->type; t; t = t->base)
            for (const FieldInfo& f : t->fields)
                if (!cj.contains(f.name))
                    cj[f.name] = f.write(c, save);
        comps.push_back(std::move(cj));
    }
    node["components"] = std::move(comps);
    Json kids = Json::array();
    for (const GameObject* child : o.children)
        if (!child->destroyed)
            kids.push_back(ObjectToJson(*child, save, forDump));
    node["children"] = std::move(kids);
    return node;
}

Json World::Dump() const
{
    Json out = Json::object();
    out["frame"] = time.frameCount;
    out["time"] = time.time;
    out["timeScale"] = time.timeScale;
    Json list = Json::array();
    SaveContext save;
    for (const auto& scene : scenes) {
        Json s = Json::object();
        s["name"] = scene->name;
        s["persistent"] = scene->persistent;
        Json roots = Json::array();
        for (const GameObject* root : scene->roots)
            roots.push_back(ObjectToJson(*root, save, true));
        s["objects"] = std::move(roots);
        list.push_back(std::move(s));
    }
    out["scenes"] = std::move(list);
    return out;
}
