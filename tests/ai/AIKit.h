#pragma once
// Small headless scenes for the AI suites: a floor the navigation mesh is baked from,
// armed AI characters built as scenes build them, and bodies to shoot at.

#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ai/AIShooting.h"
#include "ai/AIWakeZone.h"
#include "ai/CharacterAI.h"
#include "app/GameTypes.h"
#include "characters/Actor.h"
#include "characters/CharacterHealth.h"
#include "characters/CharacterMotor.h"
#include "characters/Hit.h"
#include "characters/InputHandler.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/input/Input.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "weapons/MachineGun.h"
#include "weapons/ProjectileBulletPool.h"

struct AISpec
{
    const char* name = "Gangster";
    int team = 0;
    Vector3 position{};
    bool active = false;  // the motor's isActive
    bool armed = true;    // AIShooting with a rifle below it
    bool brain = true;    // a CharacterAI
    float fireRate = 0.5f;
    bool selfTimed = false;
    bool input =
        true;  // an InputHandler, which turns it towards its target  // an automatic rifle that runs its own fire timer
};

class AITest : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterGameTypes();
        Assets::SetRoot(STREETPAINT_TEST_ASSETS);
        dataPath = testing::TempDir() + "streetpaint-ai-" + std::to_string(getpid());
        Paths::SetPersistentDataPath(dataPath);
        Input::Feed::Reset();
        Random::Seed(7);
        PrepareWorld(world);
        CharacterAI::OnEnemyDestroyed.Clear();
    }
    void TearDown() override
    {
        CharacterAI::OnEnemyDestroyed.Clear();
        Input::Feed::Reset();
        std::filesystem::remove_all(dataPath);
    }

    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            world.Step();
            Input::Feed::EndFrame(world.frameSeconds);
        }
    }

    BoxCollider& Box(const char* name, Vector3 position, Vector3 size)
    {
        GameObject& o = world.CreateObject(name);
        o.SetActive(false);
        o.SetPosition(position);
        BoxCollider& box = o.AddComponent<BoxCollider>();
        box.size = size;
        o.SetActive(true);
        return box;
    }
    // A square floor with its top at y = 0.
    void Floor(float size = 80.0f) { Box("Floor", {0, -0.5f, 0}, {size, 1, size}); }

    ProjectileBulletPool& Pool()
    {
        ProjectileBulletPool& pool = world.Spawn<ProjectileBulletPool>("Bullet Pool");
        return pool;
    }

    // A body of `team` that a sight ray at head height meets: 1 x 6 x 1 m, standing on y = 0.
    GameObject& Body(const char* name, Vector3 feet, int team, float health = 100.0f)
    {
        GameObject& o = world.CreateObject(name);
        o.SetActive(false);
        o.SetPosition(feet);
        BoxCollider& box = o.AddComponent<BoxCollider>();
        box.size = {1, 6, 1};
        box.center = {0, 3, 0};
        o.AddComponent<Actor>().actorID = team;
        o.AddComponent<CharacterHealth>().startingHealth = health;
        o.SetActive(true);
        return o;
    }

    // An AI character as a scene makes it: body, team, health, motor, brain, shooting, input
    // bridge, and a rifle below it with its muzzle at chest height.
    GameObject& MakeAI(const AISpec& spec)
    {
        GameObject& o = world.CreateObject(spec.name);
        o.SetActive(false);
        o.SetPosition(spec.position);
        o.SetLayer(8);
        o.AddComponent<Rigidbody>().freezeRotation = true;
        CapsuleCollider& capsule = o.AddComponent<CapsuleCollider>();
        capsule.center = {0, 0.9f, 0};
        capsule.radius = 0.35f;
        capsule.height = 1.8f;
        o.AddComponent<Actor>().actorID = spec.team;
        o.AddComponent<CharacterHealth>().startingHealth = 100.0f;
        CharacterMotor& motor = o.AddComponent<CharacterMotor>();
        motor.states.isActive = spec.active;
        motor.stats.moveSpeed = 3.0f;
        if (spec.brain)
            o.AddComponent<CharacterAI>();
        if (spec.armed) {
            AIShooting& shooting = o.AddComponent<AIShooting>();
            shooting.weaponDamage = 5.0f;
            shooting.paintData.colors = {Color(0.6f, 0.2f, 0.9f, 1.0f), Color(0.4f, 0.1f, 0.7f, 1.0f)};
            GameObject& gun = world.CreateObject("Rifle", &o);
            gun.SetLocalPosition({0.3f, 1.3f, 0.4f});
            GameObject& muzzle = world.CreateObject("Muzzle", &gun);
            muzzle.SetLocalPosition({0, 0, 0.5f});
            ParticleSystem& flash = muzzle.AddComponent<ParticleSystem>();
            flash.playOnAwake = false;
            Weapon& rifle = spec.selfTimed ? gun.AddComponent<MachineGun>() : gun.AddComponent<Weapon>();
            rifle.muzzleFlash = &flash;
            rifle.fireRate = spec.fireRate;
            rifle.acuraccyAddition = 0.0f;
        }
        if (spec.input)
            o.AddComponent<InputHandler>();
        o.SetActive(true);
        return o;
    }

    std::string dataPath;
    HeadlessWorld world{1.0f / 60.0f};
};
