#pragma once
// Small scenes for the physics suites: colliders placed with their sizes set before
// they take part, and a recorder of trigger hooks.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsMaterial.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/Rigidbody.h"

// Adds T to `o` while it is switched off, lets `setup` fill the fields, then switches it on.
template <class T, class F>
T& AddConfigured(GameObject& o, F setup)
{
    const bool wasActive = o.ActiveSelf();
    o.SetActive(false);
    T& c = o.AddComponent<T>();
    setup(c);
    o.SetActive(wasActive);
    return c;
}

inline GameObject& PlaceObject(World& w, const char* name, Vector3 position, int layer = 0)
{
    GameObject& o = w.CreateObject(name);
    o.SetPosition(position);
    o.SetLayer(layer);
    return o;
}

inline BoxCollider& AddBox(World& w, const char* name, Vector3 position, Vector3 size, int layer = 0,
                           bool trigger = false)
{
    GameObject& o = PlaceObject(w, name, position, layer);
    return AddConfigured<BoxCollider>(o, [&](BoxCollider& b) {
        b.size = size;
        b.isTrigger = trigger;
    });
}

inline SphereCollider& AddSphere(World& w, const char* name, Vector3 position, float radius, bool trigger = false)
{
    GameObject& o = PlaceObject(w, name, position);
    return AddConfigured<SphereCollider>(o, [&](SphereCollider& s) {
        s.radius = radius;
        s.isTrigger = trigger;
    });
}

// Appends "enter Other" / "leave Other" for each trigger hook its object receives.
class TriggerRecorder : public Component
{
public:
    std::vector<std::string>* log = nullptr;

protected:
    void OnTriggerEnter(Collider& other) override { Note("enter ", other); }
    void OnTriggerLeave(Collider& other) override { Note("leave ", other); }

private:
    void Note(const char* what, Collider& other)
    {
        if (log)
            log->push_back(Owner().Name() + ": " + what + other.Owner().Name());
    }
};

class PhysicsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterPhysicsTypes();
        Physics::SetQueriesHitTriggers(true);
    }
    HeadlessWorld world{1.0f / 50.0f};  // one fixed step per frame
};
