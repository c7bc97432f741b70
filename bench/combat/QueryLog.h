#pragma once
// Every ray cast and overlap sphere the game makes while the log is on: counted by kind,
// with the latest calls of each kind kept (a fixed ring, so logging allocates nothing) to
// be replayed on a plain Bullet world.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace QueryLog
{
enum Kind
{
    BULLET_RAY,     // a bullet's sub-step sweep
    GROUND_RAY,     // a character's ground probe
    AIM_RAY,        // the player's screen-centre rays: the crosshair's look and the shot's aim
    SWAY_RAY,       // the gun sway's look for a wall ahead
    OTHER_RAY,      // any ray the kinds above do not explain
    TARGET_SEARCH,  // the motors' overlap spheres
    KIND_COUNT
};

struct Query
{
    Vector3 origin;
    Vector3 direction;
    float distance = 0.0f;  // the sphere's radius for an overlap
    int layerMask = 0;
    bool hitTriggers = false;
};

struct Kept
{
    std::vector<Query> ring;
    uint64_t count = 0;  // made while the log was on

    // The kept calls, oldest first once the ring has wrapped (order does not matter to a replay).
    size_t Size() const { return count < ring.size() ? size_t(count) : ring.size(); }
};

// Sizes the rings; counting starts only with Start.
void Reserve(size_t perKind);
void Start();
void Stop();
void Clear();
// Rays from the player's camera start on its near plane, within `slack` metres of the screen
// centre's point there (a shot's spread moves the point a little): this frame's point.
void SetAimOrigin(Vector3 nearPoint, float slack);
// Ground probes are the rays straight down of this length.
void SetGroundProbe(float distance);
// The gun sway's wall looks are the rays of this length.
void SetSwayProbe(float distance);

const Kept& Of(Kind kind);
const char* Name(Kind kind);
}  // namespace QueryLog
