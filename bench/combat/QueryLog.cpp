/*
 * Counts the game's ray casts and sphere overlaps and keeps the latest of each kind, passing the
 * calls on unchanged. Each Wrap function stands in for a physics entry point: it makes a note if
 * the log is on, then returns the real function's answer. NoteRay sorts rays by origin, length,
 * direction and trigger setting, measured against what the Set functions were given. Reserve has
 * to come before Start if calls are to be kept as well as counted, since an empty ring stores
 * nothing.
 */
#include "QueryLog.h"

#include "engine/physics/Physics.h"

// The linker sends the game's calls here (see CMakeLists.txt); the __real_ names reach the
// physics layer itself.
bool RealRaycastHit(Vector3, Vector3, float, RaycastHit&, int,
                    QueryTriggers) asm("__real__ZN7Physics7RaycastE7Vector3S0_fR10RaycastHiti13QueryTriggers");
// The asm strings are mangled signatures, so a changed parameter list needs a new string. The
// return type is not part of them, and a mismatch there would still link.
bool RealRaycast(Vector3, Vector3, float, int,
                 QueryTriggers) asm("__real__ZN7Physics7RaycastE7Vector3S0_fi13QueryTriggers");
int RealOverlapSphere(Vector3, float, std::vector<Collider*>&, int, QueryTriggers) asm(
    "__real__ZN7Physics13OverlapSphereE7Vector3fRSt6vectorIP8ColliderSaIS3_EEi13QueryTriggers");

bool WrapRaycastHit(Vector3, Vector3, float, RaycastHit&, int,
                    QueryTriggers) asm("__wrap__ZN7Physics7RaycastE7Vector3S0_fR10RaycastHiti13QueryTriggers");
bool WrapRaycast(Vector3, Vector3, float, int,
                 QueryTriggers) asm("__wrap__ZN7Physics7RaycastE7Vector3S0_fi13QueryTriggers");
int WrapOverlapSphere(Vector3, float, std::vector<Collider*>&, int, QueryTriggers) asm(
    "__wrap__ZN7Physics13OverlapSphereE7Vector3fRSt6vectorIP8ColliderSaIS3_EEi13QueryTriggers");

namespace
{
std::array<QueryLog::Kept, QueryLog::KIND_COUNT> kept;
bool on = false;
Vector3 aimOrigin;
float aimSlack = -1.0f;
float groundProbe = -1.0f;
float swayProbe = -1.0f;

// UseGlobal is resolved at the time of the call, so a later change of the global setting does not
// alter the record.
bool HitsTriggers(QueryTriggers t)
{
    return t == QueryTriggers::Collide || (t == QueryTriggers::UseGlobal && Physics::QueriesHitTriggers());
}

void Note(QueryLog::Kind kind, Vector3 origin, Vector3 direction, float distance, int mask, QueryTriggers t)
{
    QueryLog::Kept& k = kept[kind];
    // count runs on past the ring's size and the remainder picks the slot: with 4 slots, the sixth
    // call (count 5) overwrites slot 1.
    if (!k.ring.empty())
        k.ring[size_t(k.count % k.ring.size())] = {origin, direction, distance, mask, HitsTriggers(t)};
    ++k.count;
}

void NoteRay(Vector3 origin, Vector3 direction, float distance, int mask, QueryTriggers t)
{
    if (!on)
        return;
    // What a ray stays if it matches no test below and ignores triggers.
    QueryLog::Kind kind = QueryLog::BULLET_RAY;
    // Tested first, so a ray starting near the aim point is an aim ray whatever its length. The
    // sign is checked separately because squaring would hide the unset -1.
    if (aimSlack >= 0.0f && (origin - aimOrigin).SqrMagnitude() <= aimSlack * aimSlack)
        kind = QueryLog::AIM_RAY;
    else if (distance == groundProbe && direction == Vector3::Down())
        kind = QueryLog::GROUND_RAY;
    else if (distance == swayProbe)
        kind = QueryLog::SWAY_RAY;
    else if (t != QueryTriggers::Ignore)
        kind = QueryLog::OTHER_RAY;
    Note(kind, origin, direction, distance, mask, t);
}
}  // namespace

bool WrapRaycastHit(Vector3 origin, Vector3 direction, float distance, RaycastHit& hit, int mask, QueryTriggers t)
{
    NoteRay(origin, direction, distance, mask, t);
    return RealRaycastHit(origin, direction, distance, hit, mask, t);
}

bool WrapRaycast(Vector3 origin, Vector3 direction, float distance, int mask, QueryTriggers t)
{
    NoteRay(origin, direction, distance, mask, t);
    return RealRaycast(origin, direction, distance, mask, t);
}

int WrapOverlapSphere(Vector3 center, float radius, std::vector<Collider*>& out, int mask, QueryTriggers t)
{
    if (on)
        Note(QueryLog::TARGET_SEARCH, center, Vector3::Zero(), radius, mask, t);
    return RealOverlapSphere(center, radius, out, mask, t);
}

namespace QueryLog
{
void Reserve(size_t perKind)
{
    for (Kept& k : kept)
        k.ring.resize(perKind);
}

void Start()
{
    on = true;
}

void Stop()
{
    on = false;
}

void Clear()
{
    // The old entries stay in the rings, but Size() now hides them until they are overwritten.
    for (Kept& k : kept)
        k.count = 0;
}

void SetAimOrigin(Vector3 nearPoint, float slack)
{
    aimOrigin = nearPoint;
    aimSlack = slack;
}

// NoteRay compares lengths exactly, so this must be the very float the game casts with.
void SetGroundProbe(float distance)
{
    groundProbe = distance;
}

void SetSwayProbe(float distance)
{
    swayProbe = distance;
}

const Kept& Of(Kind kind)
{
    return kept[kind];
}

const char* Name(Kind kind)
{
    switch (kind) {
    case BULLET_RAY: return "bullet sub-step rays";
    case GROUND_RAY: return "ground rays";
    case AIM_RAY: return "screen-centre rays";
    case SWAY_RAY: return "gun-sway wall rays";
    case OTHER_RAY: return "other rays";
    case TARGET_SEARCH: return "target-search spheres";
    case KIND_COUNT: break;
    }
    return "?";
}
}  // namespace QueryLog
