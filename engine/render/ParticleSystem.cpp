/*
 * Simulates particles on the CPU in a fixed pool whose first `alive` slots are the living ones, in
 * no lasting order. Play resets the clocks and fires the burst; each Update then turns elapsed
 * time into new particles, and ages, moves and resizes the living. Ending emission leaves those in
 * flight to finish, while disabling drops them at once. Calls on children walk the whole subtree
 * and pass false, so no system is reached twice.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"

namespace
{
constexpr int MAX_POOL = 100000;
constexpr float GRAVITY = 9.81f;  // metres per second squared

template <class Fn>
void ForSystemsBelow(GameObject& root, bool includeInactive, Fn&& fn)
{
    // An inactive root ends the walk here, so nothing beneath it is visited either.
    if (!includeInactive && !root.ActiveInHierarchy())
        return;
    for (Component* c : root.Components())
        if (auto* ps = dynamic_cast<ParticleSystem*>(c))
            fn(*ps);
    for (GameObject* child : root.Children())
        ForSystemsBelow(*child, includeInactive, fn);
}
}  // namespace

void ParticleSystem::SetStartColorInChildren(GameObject& root, Color color, bool includeInactive)
{
    ForSystemsBelow(root, includeInactive, [color](ParticleSystem& ps) { ps.startColor = color; });
}

void ParticleSystem::ForEachChildSystem(void (*fn)(ParticleSystem&))
{
    for (GameObject* child : Owner().Children())
        ForSystemsBelow(*child, true, fn);
}

Color ParticleSystem::DrawColor(const Particle& p) const
{
    if (!fadeOut)
        return p.color;
    return p.color.WithAlpha(p.color.a * (1.0f - p.age / p.lifetime));
}

Material& ParticleSystem::DrawMaterial() const
{
    return material ? *material : *Materials::DefaultParticle();
}

void ParticleSystem::OnAlive()
{
    // Checked before the cast below, where a negative count would become a huge size.
    if (maxParticles < 0 || maxParticles > MAX_POOL) {
        Log::Warning("ParticleSystem on '%s': maxParticles %d is outside 0..%d; using 200", Owner().Name().c_str(),
                     maxParticles, MAX_POOL);
        maxParticles = 200;
    }
    pool.resize(static_cast<size_t>(maxParticles));
}

void ParticleSystem::OnEnabled()
{
    membership.Join(this);
    if (playOnAwake)
        Play(false);
}

void ParticleSystem::OnDisabled()
{
    // A switched-off effect ends: nothing keeps flying while it is hidden.
    membership.Leave(this);
    playing = false;
    alive = 0;
}

void ParticleSystem::Play(bool withChildren)
{
    if (pool.size() != static_cast<size_t>(maxParticles) && maxParticles >= 0 && maxParticles <= MAX_POOL) {
        pool.resize(static_cast<size_t>(maxParticles));  // not alive yet, or the cap changed
        // After a shrink the living count must not point past the pool's end; particles in the cut
        // slots are lost.
        alive = std::min(alive, maxParticles);
    }
    // Calling Play on a system already playing neither restarts its clock nor repeats the burst.
    if (!playing) {
        playing = true;
        playTime = 0.0f;
        emitCarry = 0.0f;
        Emit(burst);
    }
    if (withChildren)
        ForEachChildSystem([](ParticleSystem& ps) { ps.Play(false); });
}

void ParticleSystem::Stop(bool withChildren)
{
    playing = false;
    emitCarry = 0.0f;
    if (withChildren)
        ForEachChildSystem([](ParticleSystem& ps) { ps.Stop(false); });
}

void ParticleSystem::Clear(bool withChildren)
{
    alive = 0;
    if (withChildren)
        ForEachChildSystem([](ParticleSystem& ps) { ps.Clear(false); });
}

void ParticleSystem::Emit(int count)
{
    // Never more than the pool holds: a huge burst from data must not spin.
    count = std::min(count, static_cast<int>(pool.size()) - alive);
    for (int i = 0; i < count; ++i)
        EmitOne();
}

void ParticleSystem::EmitOne()
{
    if (alive >= static_cast<int>(pool.size()))
        return;  // full: the pool never grows in play
    Particle& p = pool[static_cast<size_t>(alive++)];
    const GameObject& o = Owner();
    // A direction inside the cone around forward, uniform over the cap.
    const float spread = Mathf::Clamp(coneAngle, 0.0f, 180.0f) * Mathf::DEG2RAD;
    const float cosMin = std::cos(spread);
    // Equal steps in cosine cover equal areas of the sphere, so directions don't bunch around
    // forward. At coneAngle 180 cosMin is -1, and a random value of 0.5 gives cz = 0, straight
    // sideways.
    const float cz = 1.0f - Random::Value() * (1.0f - cosMin);
    const float sz = std::sqrt(std::fmax(0.0f, 1.0f - cz * cz));
    const float phi = Random::Range(0.0f, 2.0f * Mathf::PI);
    const Vector3 local{sz * std::cos(phi), sz * std::sin(phi), cz};
    p.position = o.Position() + Random::InsideUnitSphere() * shapeRadius;
    p.velocity = o.Rotation() * local * startSpeed;
    p.color = startColor;
    p.size = startSize;
    p.age = 0.0f;
    // The floor keeps age / lifetime from dividing by zero.
    p.lifetime = startLifetime > 0.001f ? startLifetime : 0.001f;
}

void ParticleSystem::Update(float dt)
{
    if (playing) {
        playTime += dt;
        if (!looping && playTime >= duration) {
            playing = false;
        } else if (emissionRate > 0.0f) {
            // Never owe more than the pool holds (a long frame, a huge rate).
            emitCarry = std::min(emitCarry + emissionRate * dt, static_cast<float>(pool.size()) + 1.0f);
            // Whole particles are emitted and the fraction waits: at rate 10 and dt 0.016 each
            // frame adds 0.16, so the seventh reaches 1.12, emits one and keeps 0.12. Particles
            // that find the pool full are dropped, not owed.
            const int n = static_cast<int>(emitCarry);
            emitCarry -= static_cast<float>(n);
            Emit(n);
        }
    }
    const Vector3 gravity{0.0f, -GRAVITY * gravityModifier * dt, 0.0f};
    for (int i = 0; i < alive;) {
        Particle& p = pool[static_cast<size_t>(i)];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // Swap the last living particle in; its fields move with it.
            p = pool[static_cast<size_t>(--alive)];
            // `i` stays put, because the particle just moved into this slot hasn't been aged this
            // frame.
            continue;
        }
        p.velocity += gravity;
        p.position += p.velocity * dt;
        const float t = p.age / p.lifetime;
        // Size follows the current startSize, so changing it resizes living particles, unlike
        // colour, which is fixed at birth. With endSizeScale 0.5, a particle halfway through its
        // life is at 0.75 of startSize.
        p.size = startSize * Mathf::LerpUnclamped(1.0f, endSizeScale, t);
        ++i;
    }
}
