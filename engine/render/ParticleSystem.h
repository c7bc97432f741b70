#pragma once
// CPU-simulated particles drawn as camera-facing soft dots. The pool is filled when
// the system comes alive (maxParticles slots) and never grows; a new particle takes
// a free slot and sets every field. Play and Stop act on child systems too. Switching
// the system off clears it; switching it on plays it again when playOnAwake is set.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/RenderMembership.h"

class GameObject;
class Material;

class ParticleSystem : public Component
{
public:
    struct Particle
    {
        Vector3 position;
        Vector3 velocity;
        Color color;  // the start colour at its birth
        float size = 0.0f;
        float age = 0.0f;
        float lifetime = 1.0f;
    };

    Color startColor = Color::White;
    float startLifetime = 1.0f;  // seconds
    float startSpeed = 4.0f;     // metres per second
    float startSize = 0.25f;     // metres across
    float endSizeScale = 1.0f;   // size at the end of life, times startSize
    float emissionRate = 10.0f;  // particles per second while playing
    int burst = 0;               // particles emitted at once on Play
    float duration = 1.0f;       // seconds of emission when not looping
    bool looping = true;
    bool playOnAwake = true;
    float coneAngle = 25.0f;   // degrees around the object's forward
    float shapeRadius = 0.0f;  // metres; particles start inside this sphere
    float gravityModifier = 0.0f;
    bool fadeOut = true;  // alpha falls to 0 over the lifetime
    int maxParticles = 200;
    Material* material = nullptr;  // nullptr: the built-in "Particle"

    void Play(bool withChildren = true);
    void Stop(bool withChildren = true);  // emission stops; living particles fade out
    void Clear(bool withChildren = true);
    void Emit(int count);
    bool IsPlaying() const { return playing; }
    // Playing, or particles still alive.
    bool IsAlive() const { return playing || alive > 0; }
    int ParticleCount() const { return alive; }
    const Particle* Particles() const { return pool.data(); }
    int Capacity() const { return static_cast<int>(pool.size()); }
    Material& DrawMaterial() const;
    // The particle's colour now (faded with age when fadeOut is on).
    Color DrawColor(const Particle& p) const;

    // Sets the start colour of every particle system on `root` and below it (active
    // ones only unless asked), as effects tinted with a shot's colour need.
    static void SetStartColorInChildren(GameObject& root, Color color, bool includeInactive = false);

protected:
    void OnAlive() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void Update(float dt) override;

private:
    void EmitOne();
    void ForEachChildSystem(void (*fn)(ParticleSystem&));

    std::vector<Particle> pool;
    RenderMembership membership;
    int alive = 0;
    bool playing = false;
    float playTime = 0.0f;   // seconds since Play
    float emitCarry = 0.0f;  // fractional particles owed
};
