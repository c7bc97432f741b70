#pragma once
// One pooled bullet: flies under gravity, sweeps each frame's path with rays in
// sub-steps, and on its first hit damages a character of another team, announces a
// kill, plays the surface's impact effect and sound, and goes back to the pool. A
// bullet that hits nothing goes back once it has flown `maxRange` or fallen below
// `killHeight`, so open sky never keeps bullets out of the pool.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

class Actor;
class AudioClip;
class MeshRenderer;
class TrailRenderer;
class Weapon;
struct RaycastHit;

class Projectile : public Component
{
public:
    int shootableLayer = ~(1 << 2);    // layer mask of what it can hit; all but "Ignore Raycast"
    float speed = 40.0f;               // metres per second at launch
    int projectileStepPridiction = 4;  // sub-steps per frame
    Vector3 velocity;                  // metres per second
    Handle<Weapon> weapon;             // its gunPower is read at the hit
    Color color;                       // the shot's paint
    Handle<Actor> owner;               // the shooter
    std::vector<AudioClip*> impactClips;
    float maxRange = 1000.0f;    // metres from the launch point before it is given up
    float killHeight = -200.0f;  // world height below which it is given up

    // The gunPower at launch, used when the weapon is gone by the time of the hit.
    float launchPower = 0.0f;

    // Velocity along the bullet's forward at `speed`; the launch point is where it is now.
    void ResetProjectile();
    // Sends a bullet taken from the pool on its way from `from` along `dir`, in `paint` (its
    // trail and body take the colour), fired by `shooter` with `power`; `gun` may be none.
    void Launch(Vector3 from, Vector3 dir, Color paint, Actor* shooter, float power, Weapon* gun);

    TrailRenderer* Trail() const;
    MeshRenderer* Body() const;
    bool Queued() const { return queued; }

protected:
    void OnAlive() override;
    void Update(float dt) override;

private:
    friend class ProjectileBulletPool;

    void HandleHit(const RaycastHit& hit);
    void GiveBack();

    Handle<TrailRenderer> trail;
    Handle<MeshRenderer> body;
    Vector3 launchPoint;
    bool queued = false;  // idle in the pool
};
