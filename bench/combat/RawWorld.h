#pragma once
// Plain Bullet worlds holding copies of the combat level's colliders: a collision world for
// replaying the game's queries straight on Bullet (rays through rayTest with the closest-hit
// callback, spheres through a broadphase box query and Bullet's pair test on each candidate),
// and dynamics worlds where capsule bodies walk with the velocities the game's characters had
// at each fixed step, stepped as often as the game stepped its own.

#include <memory>
#include <vector>

#include "QueryLog.h"
#include "engine/core/Math.h"

class RawWorld
{
public:
    RawWorld();
    ~RawWorld();
    RawWorld(const RawWorld&) = delete;
    RawWorld& operator=(const RawWorld&) = delete;

    // Friction and bounciness are the level piece's material's, for the dynamics world.
    void AddBox(Vector3 position, Quaternion rotation, Vector3 size, int layer, float friction = 0.5f,
                float bounciness = 0.0f);
    // A capsule standing up, its centre `centre` above `foot`; height is end to end.
    void AddCapsule(Vector3 foot, float centre, float radius, float height, int layer);
    void AddMesh(std::vector<Vector3> vertices, std::vector<int> triangles, int layer, float friction = 0.5f,
                 float bounciness = 0.0f);
    void Finish();

    // A capsule body standing up, as a character's: `mass` kg, no rotation; returns its index
    // for the velocities given to Walk. It stands in two dynamics worlds: on its own, centred
    // on itself, as plain Bullet would have it; and inside a one-child compound shape placed at
    // the feet, as the engine's Rigidbody holds its colliders.
    int AddWalker(Vector3 foot, float centre, float radius, float height, float mass, int layer, int mask);
    // Steps one of the dynamics worlds `steps` times by `dt`, giving the walkers their recorded
    // velocities first, `walkers` a step in AddWalker order; returns the wall-clock seconds.
    double Walk(const std::vector<Vector3>& velocities, int steps, float dt, bool asCompound = false);
    // Where a walker's feet are now.
    Vector3 WalkerFoot(int index, bool asCompound = false) const;

    // Makes `count` queries cycling through `kept`; returns the wall-clock seconds and
    // counts the hits (rays) or colliders found (spheres).
    double Replay(QueryLog::Kind kind, const QueryLog::Kept& kept, uint64_t count, uint64_t& found);

private:
    struct Parts;
    std::unique_ptr<Parts> parts;
};
