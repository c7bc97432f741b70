#pragma once
// Base of all behaviour attached to a GameObject. The world calls the hooks below
// with these rules: OnAlive once, on the object's first activation; OnEnabled and
// OnDisabled each time the component starts or stops taking part; OnFirstFrame once,
// before the first Update; Update each frame, FixedUpdate each fixed step,
// AfterUpdate after every Update of the frame. An inactive object's components get none.

#include <cstdint>

#include "engine/core/Ids.h"
#include "engine/core/Object.h"

class GameObject;
class World;
class Collider;
struct TypeInfo;
class Routine;

using RoutineId = uint32_t;

class Component : public Object
{
public:
    Component() = default;
    ~Component() override;

    GameObject& Owner() const { return *owner; }
    // The world of its object, taken when it was attached.
    World& GetWorld() const { return *world; }
    const TypeInfo& Type() const { return *type; }
    const char* TypeName() const;

    bool Enabled() const { return enabled; }
    void SetEnabled(bool value);
    // Enabled, alive and on an object that is active in the hierarchy.
    bool IsActiveAndEnabled() const { return activeAndEnabled; }

    template <class T>
    T* GetComponent() const;

    // Delayed and repeating calls of one of this component's registered operations,
    // on game time. They keep running while the object is inactive and end with the component.
    void CallLater(const MessageId& operation, float delay);
    void CallRepeating(const MessageId& operation, float delay, float interval);
    void CancelCall(const MessageId& operation);
    void CancelAllCalls();
    bool IsCallPending(const MessageId& operation) const;

    // Timed routines run until they finish, the component is disabled or destroyed,
    // or the object is deactivated. The routine runs at once up to its first wait.
    RoutineId StartRoutine(Routine&& routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

protected:
    virtual void OnAlive() {}
    virtual void OnEnabled() {}
    virtual void OnDisabled() {}
    virtual void OnFirstFrame() {}
    virtual void Update(float dt) {}
    virtual void FixedUpdate(float dt) {}
    virtual void AfterUpdate(float dt) {}
    virtual void OnTriggerEnter(Collider& other) {}
    virtual void OnTriggerLeave(Collider& other) {}
    virtual void OnDestroyed() {}

private:
    friend class World;
    friend class GameObject;
    friend class Scheduler;
    friend class SceneLoader;
    friend struct ComponentAccess;

    // Its world, or nullptr (with a log line) while it is on no object yet.
    World* Home() const;

    GameObject* owner = nullptr;
    World* world = nullptr;
    const TypeInfo* type = nullptr;
    uint64_t sequence = 0;  // creation order, for stable hook order
    bool enabled = true;
    bool alive = false;    // OnAlive has run
    bool started = false;  // OnFirstFrame has run
    bool startQueued = false;
    bool activeAndEnabled = false;
    bool destroyed = false;
};

// Calls the protected hooks; for the engine's own systems (physics fires the trigger hooks).
struct ComponentAccess
{
    static void TriggerEnter(Component& c, Collider& other) { c.OnTriggerEnter(other); }
    static void TriggerLeave(Component& c, Collider& other) { c.OnTriggerLeave(other); }
};
