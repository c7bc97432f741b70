#pragma once
// Small headless scenes for the character suites: characters assembled as scenes do
// (the object switched on once its parts are set), a popup pool on a canvas, and a
// recorder of the character messages.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/GameTypes.h"
#include "characters/Actor.h"
#include "characters/CharacterHealth.h"
#include "characters/CharacterMessages.h"
#include "characters/CharacterMotor.h"
#include "characters/Hit.h"
#include "characters/InputHandler.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "hud/PopupTextPool.h"
#include "support/TempDir.h"

// Appends the name of each character message its object receives, in order.
class MessageRecorder : public Component
{
public:
    std::vector<std::string> heard;
    float healthAtHit = -1.0f;  // the health that "OnHit" receivers see

    void OnHit(const Hit&)
    {
        heard.push_back("OnHit");
        if (const CharacterHealth* h = GetComponent<CharacterHealth>())
            healthAtHit = h->CurrentHealth();
    }
    void OnKnockOut(const Hit&) { heard.push_back("OnKnockOut"); }
    void OnKill() { heard.push_back("OnKill"); }
};

inline void RegisterFixtureTypes()
{
    RegisterGameTypes();
    RegisterComponent<MessageRecorder>("MessageRecorder")
        .Receiver(MSG_ON_HIT, &MessageRecorder::OnHit)
        .Receiver(MSG_ON_KNOCK_OUT, &MessageRecorder::OnKnockOut)
        .Receiver(MSG_ON_KILL, &MessageRecorder::OnKill);
}

struct CharacterSpec
{
    const char* name = "Character";
    int team = 0;
    Vector3 position{};
    float health = 100.0f;
    bool body = true;       // rigid body and capsule
    bool input = true;      // an InputHandler drives the motor
    bool animator = false;  // the Humanoid controller on the root
    bool active = false;    // states.isActive
    float moveSpeed = 2.0f;
    float tracking = 5.0f;
};

// A character as a scene would make it: body, team, health, motor, then the input bridge.
inline GameObject& MakeCharacter(World& world, const CharacterSpec& spec)
{
    GameObject& o = world.CreateObject(spec.name);
    o.SetActive(false);
    o.SetPosition(spec.position);
    o.SetLayer(8);
    if (spec.body) {
        Rigidbody& body = o.AddComponent<Rigidbody>();
        body.freezeRotation = true;
        CapsuleCollider& capsule = o.AddComponent<CapsuleCollider>();
        (void)capsule;
    }
    if (spec.animator)
        o.AddComponent<Animator>().controller = "Humanoid";
    o.AddComponent<Actor>().actorID = spec.team;
    CharacterHealth& health = o.AddComponent<CharacterHealth>();
    health.startingHealth = spec.health;
    CharacterMotor& motor = o.AddComponent<CharacterMotor>();
    motor.stats.moveSpeed = spec.moveSpeed;
    motor.stats.tracking = spec.tracking;
    motor.states.isActive = spec.active;
    o.AddComponent<MessageRecorder>();
    if (spec.input)
        o.AddComponent<InputHandler>();
    o.SetActive(true);
    return o;
}

// A canvas carrying the scene's popup pool.
inline PopupTextPool& MakePopupPool(World& world)
{
    GameObject& o = world.CreateObject("Popups");
    o.SetActive(false);
    o.AddComponent<Canvas>();
    PopupTextPool& pool = o.AddComponent<PopupTextPool>();
    o.SetActive(true);
    return pool;
}

inline Camera& MakeCamera(World& world, Vector3 position, Vector3 euler)
{
    GameObject& o = world.CreateObject("Main Camera");
    o.SetTag("MainCamera");
    o.SetPosition(position);
    o.SetRotation(Quaternion::Euler(euler));
    return o.AddComponent<Camera>();
}

// A headless world with physics, the game's types and assets, and no input held.
class CharacterTest : public testing::Test
{
protected:
    explicit CharacterTest(float frame = 1.0f / 60.0f) : world(frame)
    {
        RegisterFixtureTypes();
        Paths::SetPersistentDataPath(data.path);
        Assets::SetRoot(STREETPAINT_TEST_ASSETS);
        Random::Seed(7);
        Input::Feed::Reset();
        PrepareWorld(world);
    }
    ~CharacterTest() override { Input::Feed::Reset(); }

    // One frame, then the input frame ends as the program's loop ends it.
    void Frame()
    {
        world.Step(1);
        Input::Feed::EndFrame(world.frameSeconds);
    }

    TempDir data;
    HeadlessWorld world;
};
