#pragma once
// The scene's bullets: 20 made when the level starts, one more whenever a shot finds
// none idle. Idle bullets wait switched off in a first-in first-out queue; bullets are
// never destroyed. Lives on one object of each level scene.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Serialization.h"

class Projectile;
struct Template;

// First-in first-out ring of idle bullets; its storage grows only when every slot is taken.
class ProjectileQueue
{
public:
    void Push(Projectile* p);
    // The oldest living bullet, or nullptr when none is left.
    Projectile* Pop();
    int Count() const { return count; }
    // i = 0 is the oldest.
    Projectile* At(int i) const;
    void Clear();

private:
    std::vector<Handle<Projectile>> ring;
    int head = 0;
    int count = 0;
};

// Scene data and the dump see the queue as a list of bullets, oldest first.
template <>
struct FieldTraits<ProjectileQueue>
{
    static bool Read(const Json& v, ProjectileQueue& out, LoadContext& ctx);
    static Json Write(const ProjectileQueue& value, SaveContext& ctx);
};

class ProjectileBulletPool : public Component
{
public:
    ProjectileQueue projectilePool;
    int initialShots = 20;  // bullets made on the pool's first frame

    // The scene's pool: the last one that came alive; nullptr when there is none.
    static ProjectileBulletPool* Instance();

    // The oldest idle bullet, still switched off; one more is made first when none is idle.
    Projectile* Get(Vector3 pos, Vector3 rot);
    void AddShots(int Count, Vector3 pos, Vector3 rot);
    void ReturnToPool(Projectile* projectile);
    // Bullets this pool has made, idle or flying.
    int MadeCount() const { return made; }

protected:
    void OnAlive() override;
    void OnFirstFrame() override;
    void OnDestroyed() override;

private:
    const Template* BulletTemplate();

    const Template* bulletTemplate = nullptr;
    bool templateMissing = false;
    int made = 0;
};
