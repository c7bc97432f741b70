#pragma once
// A plain Bullet collision world holding copies of the combat level's colliders, for
// replaying the game's queries straight on Bullet: rays through rayTest with the closest-hit
// callback, spheres through a broadphase box query and Bullet's pair test on each candidate.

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

    void AddBox(Vector3 position, Quaternion rotation, Vector3 size, int layer);
    // A capsule standing up, its centre `centre` above `foot`; height is end to end.
    void AddCapsule(Vector3 foot, float centre, float radius, float height, int layer);
    void AddMesh(std::vector<Vector3> vertices, std::vector<int> triangles, int layer);
    void Finish();

    // Makes `count` queries cycling through `kept`; returns the wall-clock seconds and
    // counts the hits (rays) or colliders found (spheres).
    double Replay(QueryLog::Kind kind, const QueryLog::Kept& kept, uint64_t count, uint64_t& found);

private:
    struct Parts;
    std::unique_ptr<Parts> parts;
};
