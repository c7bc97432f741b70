#pragma once
// Small headless scenes for the weapon suites: a world with physics, a pool, guns built
// in code with a muzzle, walls, and targets that take damage.

#include <gtest/gtest.h>

#include "app/GameTypes.h"
#include "characters/Actor.h"
#include "characters/Hit.h"
#include "characters/IDamageable.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsMaterial.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "weapons/HandGun.h"
#include "weapons/MachineGun.h"
#include "weapons/Projectile.h"
#include "weapons/ProjectileBulletPool.h"
#include "weapons/Sniper.h"

// A body that takes bullet hits: counts them, keeps the last, and dies at zero health.
class TestTarget : public Component, public IDamageable
{
public:
    float health = 100.0f;
    int hits = 0;
    Hit last;

    void SetImmortal(bool) override {}
    bool Immortal() const override { return false; }
    void SetIsDead(bool value) override { dead = value; }
    bool IsDead() const override { return dead; }
    void SetStartingHealth(float value) override { health = value; }
    float StartingHealth() const override { return health; }
    void SetCurrentHealth(float value) override { health = value; }
    float CurrentHealth() const override { return health; }
    void TakeDamage(int damageAmount) override { health -= float(damageAmount); }
    void TakeDamage(const Hit& hit, bool& killShot) override
    {
        ++hits;
        last = hit;
        health -= hit.damage;
        if (health <= 0.0f && !dead) {
            dead = true;
            killShot = true;
        }
    }
    void TakeDamage(int damageAmount, const Vector3&) override { health -= float(damageAmount); }

private:
    bool dead = false;
};

class WeaponsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterGameTypes();
        Assets::SetRoot(STREETPAINT_TEST_ASSETS);
        Input::Feed::Reset();
        Random::Seed(7);
        world.System<Physics>();
    }
    void TearDown() override { Input::Feed::Reset(); }

    // Frames with the input edges moved on after each, as the program's loop does.
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            world.Step();
            Input::Feed::EndFrame(world.frameSeconds);
        }
    }
    void Tap(const char* button)
    {
        Input::Feed::SetButton(button, true);
        Step();
        Input::Feed::SetButton(button, false);
    }

    ProjectileBulletPool& MakePool()
    {
        ProjectileBulletPool& pool = world.Spawn<ProjectileBulletPool>("Bullet Pool");
        Step();
        return pool;
    }

    // A gun of type T at `position` looking along +z (or `rotation`), under `parent`, with
    // its muzzle 0.5 m ahead; `setup` fills the fields before the gun wakes.
    template <class T, class F>
    T& MakeGun(F setup, GameObject* parent = nullptr, Vector3 position = {}, Quaternion rotation = {})
    {
        GameObject& o = world.CreateObject("Gun", parent);
        o.SetActive(false);
        o.SetLocalPosition(position);
        o.SetLocalRotation(rotation);
        o.AddComponent<Animator>().controller = "Gun";
        o.AddComponent<AudioSource>().playOnAwake = false;
        GameObject& muzzle = world.CreateObject("Muzzle", &o);
        muzzle.SetLocalPosition({0, 0, 0.5f});
        ParticleSystem& flash = muzzle.AddComponent<ParticleSystem>();
        flash.playOnAwake = false;
        T& gun = o.AddComponent<T>();
        gun.muzzleFlash = &flash;
        gun.acuraccyAddition = 0.0f;
        setup(gun);
        o.SetActive(true);
        return gun;
    }
    template <class T>
    T& MakeGun()
    {
        return MakeGun<T>([](T&) {});
    }

    BoxCollider& MakeWall(const char* name, Vector3 position, Vector3 size, PhysicsMaterial* material = nullptr)
    {
        GameObject& o = world.CreateObject(name);
        o.SetActive(false);
        o.SetPosition(position);
        BoxCollider& box = o.AddComponent<BoxCollider>();
        box.size = size;
        box.material = material;
        o.SetActive(true);
        return box;
    }

    // A target with a team of its own, 1 m x 2 m x 1 m at `position`.
    TestTarget& MakeTarget(const char* name, Vector3 position, int team, float health = 100.0f)
    {
        BoxCollider& box = MakeWall(name, position, {1, 2, 1});
        box.Owner().AddComponent<Actor>().actorID = team;
        TestTarget& t = box.Owner().AddComponent<TestTarget>();
        t.health = health;
        return t;
    }

    int CountBullets()
    {
        std::vector<Projectile*> all;
        world.FindAll<Projectile>(all, true);
        return int(all.size());
    }

    AudioSystem& Sounds() { return world.System<AudioSystem>(); }

    HeadlessWorld world{1.0f / 60.0f};
};
