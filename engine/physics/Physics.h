#pragma once
// The physics world of the loaded scenes: Bullet rigid-body simulation stepped in
// each fixed step, trigger enter/leave reports, layers with their collision matrix
// (assets/physics.json), and the scene queries game code uses. Queries read the
// placements and layers of the last step (call SyncTransforms after moving static
// colliders or changing layers by hand if a query must see it before the next step);
// they fill caller-owned buffers and allocate nothing once those are warm.
// Static colliders cost nothing per step: their objects report placement and layer
// changes, and a step re-reads only those. They stay out of Bullet's object list (the
// broadphase alone holds them), so Bullet's own per-object passes skip them too.

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"

class Collider;
class Rigidbody;
class Joint;
class btCollisionObject;
class btDiscreteDynamicsWorld;
struct PhysicsBackend;

// Whether a query sees trigger volumes: the world's default (physics.json
// "queriesHitTriggers", true unless set), never, or always.
enum class QueryTriggers
{
    UseGlobal,
    Ignore,
    Collide
};

struct RaycastHit
{
    Vector3 point;
    Vector3 normal;         // unit, facing back along the ray
    float distance = 0.0f;  // from the ray's origin
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  // the collider's attached body, if any

    GameObject* Object() const;
};

class Physics : public WorldSystem, public PlacementWatcher
{
public:
    static constexpr int IGNORE_RAYCAST_LAYER = 2;
    static constexpr int ALL_LAYERS = -1;
    static constexpr int DEFAULT_RAYCAST_LAYERS = ~(1 << IGNORE_RAYCAST_LAYER);
    static constexpr float MAX_RAY_LENGTH = 100000.0f;  // "no limit" is clamped to this

    Physics();
    ~Physics() override;

    // A world's physics (created on first use).
    static Physics& Of(World& world) { return world.System<Physics>(); }
    // The current world's physics (created on first use).
    static Physics& Get();
    // The current world's physics if it has been created.
    static Physics* Find();

    // Closest hit along a ray. `direction` need not be unit length; a zero or
    // non-finite direction, a non-finite origin, or a NaN or negative distance gives
    // no hit. An infinite distance means no limit. A ray that starts inside a
    // collider does not hit that collider.
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit& hit,
                        int layerMask = DEFAULT_RAYCAST_LAYERS, QueryTriggers triggers = QueryTriggers::UseGlobal);
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask = DEFAULT_RAYCAST_LAYERS,
                        QueryTriggers triggers = QueryTriggers::UseGlobal);
    // Every collider along the ray (its nearest hit each), nearest first. Returns the count.
    static int RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, std::vector<RaycastHit>& out,
                          int layerMask = DEFAULT_RAYCAST_LAYERS, QueryTriggers triggers = QueryTriggers::UseGlobal);
    // Every collider touching the sphere, each once, in no particular order. Returns the count.
    static int OverlapSphere(Vector3 center, float radius, std::vector<Collider*>& out, int layerMask = ALL_LAYERS,
                             QueryTriggers triggers = QueryTriggers::UseGlobal);

    static Vector3 Gravity();
    static void SetGravity(Vector3 g);
    static bool QueriesHitTriggers();
    static void SetQueriesHitTriggers(bool value);

    // Layers of the current world: names (empty for unnamed) and the collision matrix.
    // Each world starts from physics.json; a change stays in the world it was made in.
    // NameToLayer answers -1 for an unknown name.
    static const std::string& LayerToName(int layer);
    static int NameToLayer(std::string_view name);
    static void SetLayerName(int layer, std::string_view name);
    static bool GetIgnoreLayerCollision(int a, int b);
    static void IgnoreLayerCollision(int a, int b, bool ignore = true);
    // Bit mask of the layers that `layer` collides with.
    static int CollisionMask(int layer);
    // This world's own answers to the same questions.
    const std::string& LayerName(int layer) const;
    int LayerOfName(std::string_view name) const;
    void RenameLayer(int layer, std::string_view name);
    bool LayersIgnored(int a, int b) const;
    void IgnoreLayers(int a, int b, bool ignore);
    int MaskOf(int layer) const { return layer >= 0 && layer < 32 ? collisionMask[layer] : 0; }

    // Brings colliders and kinematic bodies to their objects' current placement now.
    static void SyncTransforms();

    // Every collider, body and joint on `root` and below it (inactive ones too).
    static void FindPhysicsBelow(GameObject& root, std::vector<Component*>& out);
    // Destroys them all at once (joints first); returns how many were removed.
    static int RemovePhysicsBelow(GameObject& root);

    // Low-level access for benchmarks and tools.
    btDiscreteDynamicsWorld& BulletWorld();
    int StepCount() const { return steps; }
    // Colliders with their own Bullet object (static solids and triggers).
    int StaticCount() const { return static_cast<int>(statics.size()); }
    // Own-object colliders re-placed by the last step (or SyncTransforms since).
    int SyncedLastStep() const { return synced; }

    void PlacementChanged(GameObject& object) override;

    void FixedStep(float dt) override;
    void SceneUnloading(Scene& scene) override;
    void SceneLoaded(Scene& scene) override;

private:
    friend class Collider;
    friend class Rigidbody;
    friend class Joint;

    struct TriggerEvent
    {
        Collider* a;
        Collider* b;
        bool enter;
    };

    void AddObject(btCollisionObject& o, int layer, bool trigger);
    void RemoveObject(btCollisionObject& o);
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c, bool report = true);
    void Forget(Collider& c);  // teardown without hooks
    void Forget(Rigidbody& b);
    void AddBody(Rigidbody& b);
    void RemoveBody(Rigidbody& b);
    void AddJoint(Joint& j);
    void RemoveJoint(Joint& j);
    void DropOwnObject(Collider& c);
    void SyncStatic(Collider& c);
    void SyncMoved();
    void BuildOwnObject(Collider& c);
    static void Place(Collider& c, Vector3 objectPosition, Quaternion objectRotation);
    static bool Rebuild(Collider& c);
    void SyncAll();
    void Refilter(btCollisionObject& o, int layer);  // follows a changed object layer
    void DetectTriggers();
    bool TriggerPairAllowed(const Collider& trigger, const Collider& other) const;
    bool Touches(Collider& trigger, Collider& other);
    void DropPairsOf(Collider& c, bool report);
    void Dispatch();
    static void Deliver(Collider& self, Collider& other, bool enter);

    std::unique_ptr<PhysicsBackend> backend;
    std::array<std::string, 32> layerNames;
    std::array<int, 32> collisionMask;  // bit b of entry a: layers a and b collide
    std::vector<Collider*> statics;     // own-object colliders (static solids and triggers)
    std::vector<Collider*> moved;       // own-object colliders to re-place; null once removed
    std::vector<Collider*> triggers;
    std::vector<Rigidbody*> bodies;
    std::vector<Joint*> joints;  // waiting for their bodies, or connected
    std::vector<Collider*> scratchCandidates;
    std::vector<Collider*> scratchTouching;
    std::vector<TriggerEvent> events;
    bool dispatching = false;
    bool unloading = false;
    int steps = 0;
    int synced = 0;
};
