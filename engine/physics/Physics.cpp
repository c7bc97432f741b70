/*
 * Drives Bullet for a world: it keeps colliders, bodies and joints in step with their objects,
 * reports trigger overlaps and answers ray and sphere queries. A solid collider under a body in
 * the world rides in that body's shape; other colliders, and triggers, get a static collision
 * object of their own, entered in the broadphase only. Moved objects queue their colliders, and a
 * fixed step syncs that queue and the bodies into Bullet, simulates, writes bodies back and then
 * compares trigger overlaps with those of the step before. The differences become events that
 * Dispatch hands to both sides. Queries use the same broadphase but do not sync first, so
 * SyncTransforms must run if a change made since the last step has to count.
 */
#include "engine/physics/Physics.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>

#include "engine/core/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"
#include "engine/physics/BulletMemory.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsMaterial.h"
#include "engine/physics/Rigidbody.h"

namespace
{
// The lookup from the current world to its physics is cached: queries run hundreds
// of times a frame.
World* cachedWorld = nullptr;
Physics* cachedPhysics = nullptr;

// Starts from the built-in defaults and lets each well-formed section of the file replace its
// part, so one bad entry costs only itself. Layer names must be read before ignoreCollisions,
// whose entries may refer to layers by name.
PhysicsSettings LoadSettings()
{
    PhysicsSettings s;
    s.layerNames[0] = "Default";
    s.layerNames[1] = "TransparentFX";
    s.layerNames[2] = "Ignore Raycast";
    s.layerNames[4] = "Water";
    s.layerNames[5] = "UI";
    // -1 has all 32 bits set, so each layer starts out colliding with all layers, and
    // ignoreCollisions only clears bits.
    s.collisionMask.fill(-1);
    const std::string path = Assets::Root() + "/physics.json";
    if (access(path.c_str(), F_OK) != 0)
        return s;  // no file: every layer collides with every other
    Json doc;
    std::string error;
    if (!Assets::ReadJsonFile(path, doc, error) || !doc.is_object()) {
        Log::Error("physics settings not read (%s); using the defaults",
                   error.empty() ? "not an object" : error.c_str());
        return s;
    }
    if (const auto it = doc.find("layers"); it != doc.end()) {
        if (!it->is_object())
            Log::Warning("physics.json: \"layers\" must map layer numbers to names");
        else
            for (auto l = it->begin(); l != it->end(); ++l) {
                char* end = nullptr;
                const long index = std::strtol(l.key().c_str(), &end, 10);
                // *end must be the terminator for the whole key to count as a number: "12a" stops
                // at the 'a' and is skipped, and "32" parses but lies outside the array.
                if (!end || *end || index < 0 || index > 31 || !l->is_string()) {
                    Log::Warning("physics.json: layer \"%s\" skipped (a number 0..31 with a name)", l.key().c_str());
                    continue;
                }
                s.layerNames[index] = l->get<std::string>();
            }
    }
    // Takes a layer as number or name and gives -1 for anything else. Names are compared with the
    // table as the file has just changed it; where two layers share a name, the lower number wins.
    auto layerOf = [&](const Json& v) -> int {
        if (v.is_number_integer() && v.get<int>() >= 0 && v.get<int>() <= 31)
            return v.get<int>();
        if (v.is_string())
            for (int i = 0; i < 32; ++i)
                if (s.layerNames[i] == v.get<std::string>())
                    return i;
        return -1;
    };
    if (const auto it = doc.find("ignoreCollisions"); it != doc.end() && it->is_array()) {
        for (const Json& pair : *it) {
            // Anything but a two-element array yields -1 for both, so malformed entries and
            // unknown layers meet in the one check below.
            const int a = pair.is_array() && pair.size() == 2 ? layerOf(pair[0]) : -1;
            const int b = pair.is_array() && pair.size() == 2 ? layerOf(pair[1]) : -1;
            if (a < 0 || b < 0) {
                Log::Warning("physics.json: ignoreCollisions entry %s is not a pair of known layers",
                             JsonFile::Preview(pair).c_str());
                continue;
            }
            // Both rows are cleared because later checks read just one of them. For the pair [8,
            // 9], bit 9 goes from mask 8 and bit 8 from mask 9.
            s.collisionMask[a] &= ~(1 << b);
            s.collisionMask[b] &= ~(1 << a);
        }
    }
    if (const auto it = doc.find("gravity"); it != doc.end()) {
        if (it->is_array() && it->size() == 3 && (*it)[0].is_number() && (*it)[1].is_number() && (*it)[2].is_number())
            s.gravity = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
        else
            Log::Warning("physics.json: \"gravity\" must be [x, y, z]; using (0, -9.81, 0)");
    }
    if (const auto it = doc.find("queriesHitTriggers"); it != doc.end()) {
        if (it->is_boolean())
            s.queriesHitTriggers = it->get<bool>();
        else
            Log::Warning("physics.json: \"queriesHitTriggers\" must be true or false");
    }
    if (const auto it = doc.find("materials"); it != doc.end() && it->is_object())
        s.materials = *it;
    return s;
}

// The first call reads the file, so the assets root must be usable by then. Later calls return the
// same object, shared by all worlds.
PhysicsSettings& SettingsSlot()
{
    static PhysicsSettings settings = LoadSettings();
    return settings;
}

// Layer 3 against mask 8 (binary 1000) shifts down to 1 and passes. It reads the layer cached on
// the collider, not the object's current one.
bool LayerIn(int mask, const Collider& c)
{
    return (static_cast<unsigned>(mask) >> static_cast<unsigned>(PhysicsAccess::Layer(c))) & 1u;
}

// UseGlobal looks up the shared setting at the time of the call, so a change to it affects the
// next query.
bool TriggersSeen(QueryTriggers mode)
{
    return mode == QueryTriggers::Collide || (mode == QueryTriggers::UseGlobal && SettingsSlot().queriesHitTriggers);
}

// The user index says what type the user pointer has, so the two must be set together. A body has
// one broadphase entry for all its riders: each rider is visited even when only another one lies
// near the ray or box, and the visitor has to do the exact test itself.
template <class Visit>
void VisitObject(const btCollisionObject& o, Visit& visit)
{
    if (o.getUserIndex() == OBJECT_COLLIDER) {
        visit(*static_cast<Collider*>(o.getUserPointer()));
    } else if (o.getUserIndex() == OBJECT_BODY) {
        for (Collider* c : PhysicsAccess::Colliders(*static_cast<Rigidbody*>(o.getUserPointer())))
            visit(*c);
    }
}

// Rays and boxes through the broadphase; the exact test per collider is ours.
template <class Visit>
struct RayVisitor : btBroadphaseRayCallback
{
    // Held by reference: the callable must outlive the visitor, and results gathered in its
    // captures are seen by the caller.
    Visit& visit;
    RayVisitor(Vector3 from, Vector3 to, Visit& v) : visit(v)
    {
        btVector3 dir = ToBt(to - from);
        const btScalar length = dir.length();
        dir /= length;
        // Bullet's box test multiplies by these inverses, so an axis along which the ray does not
        // move gets a very large value instead of a division by zero. The signs then select which
        // side of a box is entered first.
        m_rayDirectionInverse[0] = dir[0] == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir[0];
        m_rayDirectionInverse[1] = dir[1] == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir[1];
        m_rayDirectionInverse[2] = dir[2] == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir[2];
        m_signs[0] = m_rayDirectionInverse[0] < 0.0f;
        m_signs[1] = m_rayDirectionInverse[1] < 0.0f;
        m_signs[2] = m_rayDirectionInverse[2] < 0.0f;
        // The direction was normalised above, so the length is also the ray parameter at which the
        // tree walk may stop.
        m_lambda_max = length;
    }
    bool process(const btBroadphaseProxy* proxy) override
    {
        VisitObject(*static_cast<const btCollisionObject*>(proxy->m_clientObject), visit);
        return true;
    }
};

// Hands on the colliders of each entry whose broadphase bounds meet the box. Those bounds are
// padded and may span a whole body, so a visit means only that a closer test is worthwhile.
template <class Visit>
struct BoxVisitor : btBroadphaseAabbCallback
{
    Visit& visit;
    explicit BoxVisitor(Visit& v) : visit(v) {}
    bool process(const btBroadphaseProxy* proxy) override
    {
        VisitObject(*static_cast<const btCollisionObject*>(proxy->m_clientObject), visit);
        return true;
    }
};

// Normalises the direction and caps the distance in place, so callers work in world units:
// direction (0, 0, 5) with distance 10 becomes (0, 0, 1) with 10, not a ray of length 50. An
// infinite distance is accepted and cut to MAX_RAY_LENGTH.
bool ValidRay(Vector3 origin, Vector3& direction, float& maxDistance)
{
    if (!origin.IsFinite() || !direction.IsFinite() || std::isnan(maxDistance) || maxDistance < 0.0f)
        return false;
    const float length = direction.Magnitude();
    // Written as a negated comparison so that NaN fails too. The finite check is still needed, as
    // finite components can be large enough for the length to overflow.
    if (!(length > 1e-12f) || !std::isfinite(length))
        return false;
    direction = direction / length;
    maxDistance = std::min(maxDistance, Physics::MAX_RAY_LENGTH);
    return true;
}
}  // namespace

PhysicsSettings& PhysicsSettings::Get()
{
    return SettingsSlot();
}

// Assigns into the existing object, so references from Get stay valid. It also overwrites a value
// set through SetQueriesHitTriggers. A world already made keeps its gravity, which its constructor
// handed to Bullet.
void PhysicsSettings::Reload()
{
    SettingsSlot() = LoadSettings();
}

GameObject* RaycastHit::Object() const
{
    return collider ? &collider->Owner() : nullptr;
}

Physics::Physics()
    : backend(std::make_unique<PhysicsBackend>()),
      layerNames(SettingsSlot().layerNames),
      collisionMask(SettingsSlot().collisionMask)
{
    BulletMemory::Install();
    btDiscreteDynamicsWorld& w = backend->world;
    w.setGravity(ToBt(SettingsSlot().gravity));
    // Static colliders are moved by hand (SyncStatic), so only moving bodies need new bounds each step.
    w.setForceUpdateAllAabbs(false);
    backend->broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&backend->pairFilter);
    // Room made in advance, not limits: the vectors grow past these sizes as usual.
    statics.reserve(512);
    triggers.reserve(64);
    bodies.reserve(128);
    scratchCandidates.reserve(256);
    scratchTouching.reserve(64);
    events.reserve(64);
}

Physics::~Physics()
{
    // The cache must not outlive this system. Both halves are cleared, as a later world could be
    // allocated at the same address and would then match the old entry.
    if (cachedPhysics == this) {
        cachedPhysics = nullptr;
        cachedWorld = nullptr;
    }
    // Components have all gone by now (the world frees objects before systems);
    // whatever Bullet still lists must not be touched by its destructor.
    btCollisionObjectArray& list = backend->world.getCollisionObjectArray();
    // Walks from the end because Bullet fills a removed slot with the last entry, which leaves the
    // lower indices still to be visited as they were.
    for (int i = list.size() - 1; i >= 0; --i)
        backend->world.removeCollisionObject(list[i]);
    for (Collider* c : statics)
        if (c->object)
            RemoveObject(*c->object);
}

Physics& Physics::Get()
{
    World* w = World::CurrentOrNull();
    // cachedPhysics is tested as well because, with no world and nothing cached, both world
    // pointers are null and compare equal.
    if (w == cachedWorld && cachedPhysics)
        return *cachedPhysics;
    if (!w) {
        // Queries outside any world (tools, shutdown) see an empty one.
        static Physics empty;
        Log::WarningOnce("Physics used with no world running; nothing is hit");
        return empty;
    }
    cachedWorld = w;
    cachedPhysics = &w->System<Physics>();
    return *cachedPhysics;
}

// Unlike Get, this returns null when no world is running instead of falling back to the empty
// instance, and it leaves the cache as it is.
Physics* Physics::Find()
{
    World* w = World::CurrentOrNull();
    if (!w)
        return nullptr;
    if (w == cachedWorld && cachedPhysics)
        return cachedPhysics;
    return w->FindSystem<Physics>();
}

btDiscreteDynamicsWorld& Physics::BulletWorld()
{
    return backend->world;
}

Vector3 Physics::Gravity()
{
    return FromBt(Get().backend->world.getGravity());
}

void Physics::SetGravity(Vector3 g)
{
    if (!g.IsFinite()) {
        Log::Warning("Physics: gravity (%g, %g, %g) is not finite; unchanged", g.x, g.y, g.z);
        return;
    }
    Physics& p = Get();
    p.backend->world.setGravity(ToBt(g));
    // Bullet stores gravity per body, and its world setter passes over sleeping ones, so the
    // bodies go through their settings again.
    for (Rigidbody* b : p.bodies)
        b->ApplySettings();
}

bool Physics::QueriesHitTriggers()
{
    return SettingsSlot().queriesHitTriggers;
}

// Writes the settings shared by all worlds, not a value of the current one.
void Physics::SetQueriesHitTriggers(bool value)
{
    SettingsSlot().queriesHitTriggers = value;
}

const std::string& Physics::LayerToName(int layer)
{
    return Get().LayerName(layer);
}

int Physics::NameToLayer(std::string_view name)
{
    return Get().LayerOfName(name);
}

void Physics::SetLayerName(int layer, std::string_view name)
{
    Get().RenameLayer(layer, name);
}

bool Physics::GetIgnoreLayerCollision(int a, int b)
{
    return Get().LayersIgnored(a, b);
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore)
{
    Get().IgnoreLayers(a, b, ignore);
}

int Physics::CollisionMask(int layer)
{
    return Get().MaskOf(layer);
}

// Returns a reference, hence the static string for numbers outside 0..31. A caller that holds on
// to the reference will see a later RenameLayer through it.
const std::string& Physics::LayerName(int layer) const
{
    static const std::string none;
    return layer >= 0 && layer < 32 ? layerNames[layer] : none;
}

// An empty name is turned away first, or it would match the first unnamed layer. With duplicate
// names the lowest layer is returned.
int Physics::LayerOfName(std::string_view name) const
{
    if (name.empty())
        return -1;
    for (int i = 0; i < 32; ++i)
        if (layerNames[i] == name)
            return i;
    return -1;
}

void Physics::RenameLayer(int layer, std::string_view name)
{
    if (layer < 0 || layer > 31) {
        // A string_view need not end in a zero byte, so the length is passed along for %.*s.
        Log::Warning("Physics: SetLayerName(%d, '%.*s'): layers are 0..31", layer, int(name.size()), name.data());
        return;
    }
    layerNames[layer] = std::string(name);
}

// Numbers outside 0..31 count as not ignored. Reading row a alone is enough only because
// IgnoreLayers and the settings loader write both rows.
bool Physics::LayersIgnored(int a, int b) const
{
    if (a < 0 || a > 31 || b < 0 || b > 31)
        return false;
    return !((collisionMask[a] >> b) & 1);
}

// Changes both rows of the matrix, then brings the entries already in the broadphase up to date.
// Passing the same layer twice is fine: it sets or clears that layer's own bit, which decides
// whether its objects collide with one another.
void Physics::IgnoreLayers(int a, int b, bool ignore)
{
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        Log::Warning("Physics: IgnoreLayerCollision(%d, %d): layers are 0..31", a, b);
        return;
    }
    auto& mask = collisionMask;
    if (ignore) {
        mask[a] &= ~(1 << b);
        mask[b] &= ~(1 << a);
    } else {
        mask[a] |= 1 << b;
        mask[b] |= 1 << a;
    }
    // Bullet keeps the filter on each broadphase entry: refresh them.
    auto refresh = [&](btCollisionObject& o) {
        btBroadphaseProxy* proxy = o.getBroadphaseHandle();
        if (!proxy || proxy->m_collisionFilterMask == 0)
            return;  // triggers never take part in the simulation
        // The group is the single bit 1 << layer, so the l that matches is the object's layer. An
        // entry whose mask is already right keeps its pairs and the contacts in them.
        for (int l = 0; l < 32; ++l)
            if (proxy->m_collisionFilterGroup == (1 << l) && proxy->m_collisionFilterMask != mask[l]) {
                proxy->m_collisionFilterMask = mask[l];
                // Pairs are filtered when made: drop this entry's so the next step remakes them.
                backend->broadphase.getOverlappingPairCache()->cleanProxyFromPairs(proxy, &backend->dispatcher);
            }
    };
    // Two passes are needed: bodies are in Bullet's object list, while colliders with their own
    // object are only in statics.
    btCollisionObjectArray& list = backend->world.getCollisionObjectArray();
    for (int i = 0; i < list.size(); ++i)
        refresh(*list[i]);
    for (Collider* c : statics)
        if (c->object)
            refresh(*c->object);
}

// Own objects go into the broadphase only: Bullet walks its object list several times
// a step, and a level's static pieces have nothing to do there.
void Physics::AddObject(btCollisionObject& o, int layer, bool trigger)
{
    // Group and mask 0 mark a trigger as outside the simulation, which Refilter and IgnoreLayers
    // rely on; broadphase queries still reach it. Layers out of range are clamped, as a shift by
    // them would be undefined.
    const int group = trigger ? 0 : 1 << std::clamp(layer, 0, 31);
    btVector3 lo, hi;
    o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
    o.setBroadphaseHandle(backend->broadphase.createProxy(lo, hi, o.getCollisionShape()->getShapeType(), &o, group,
                                                          trigger ? 0 : MaskOf(layer), &backend->dispatcher));
    backend->world.updateSingleAabb(&o);  // the contact margin, as Bullet pads its own
}

// Pairs go before the proxy because they point at it, and the dispatcher is needed to release
// their contact data. With the handle cleared, a second call does nothing.
void Physics::RemoveObject(btCollisionObject& o)
{
    btBroadphaseProxy* proxy = o.getBroadphaseHandle();
    if (!proxy)
        return;
    backend->broadphase.getOverlappingPairCache()->cleanProxyFromPairs(proxy, &backend->dispatcher);
    backend->broadphase.destroyProxy(proxy, &backend->dispatcher);
    o.setBroadphaseHandle(nullptr);
}

// Undoes BuildOwnObject: queue entry, broadphase proxy, object and list places. The shape, the
// touching pairs and the registered flag stay, so a caller can rebuild the collider or go on to
// remove it.
void Physics::DropOwnObject(Collider& c)
{
    if (c.queued) {
        // Set to null rather than erased, because SyncMoved may be walking this list by index
        // further up the call stack.
        std::replace(moved.begin(), moved.end(), &c, static_cast<Collider*>(nullptr));
        c.queued = false;
    }
    if (c.object) {
        RemoveObject(*c.object);
        c.object.reset();
    }
    if (c.staticIndex >= 0) {
        // Swapped out: the list's order means nothing, and a level unload removes thousands.
        Collider* last = statics.back();
        // With five entries and c at 2, the last one moves from 4 to 2 and learns its new index
        // before the list shrinks. If c is itself the last, it is written over itself, which is
        // why its index becomes -1 only afterwards.
        statics[static_cast<size_t>(c.staticIndex)] = last;
        last->staticIndex = c.staticIndex;
        statics.pop_back();
        c.staticIndex = -1;
    }
    std::erase(triggers, &c);  // whatever isTrigger says now
}

// Only queues; Bullet hears of the move in SyncMoved. The queued flag keeps a collider to one
// entry however often its object moves. Colliders riding on a body have no object of their own and
// are passed over, as the body carries them.
void Physics::PlacementChanged(GameObject& object)
{
    bool watched = false;
    for (Component* component : object.Components()) {
        auto* c = dynamic_cast<Collider*>(component);
        if (!c || c->physics != this || !c->object)
            continue;
        watched = true;
        if (!c->queued) {
            c->queued = true;
            moved.push_back(c);
        }
    }
    // Its colliders have gone, or ride on a body now.
    if (!watched && object.PlacementWatcherOf() == this)
        object.WatchPlacement(nullptr);
}

const std::vector<Collider*>& PhysicsAccess::Colliders(const Rigidbody& b)
{
    return b.colliders;
}

int PhysicsAccess::Layer(const Collider& c)
{
    return c.layer;
}

// Needs scaledCenter to be up to date. A centre of (0, 1, 0) at scale 2 is stored there as (0, 2,
// 0), then turned by the object's rotation and added to its position. A placement that is not
// finite leaves the last good one standing, which keeps NaN out of the broadphase bounds.
void Physics::Place(Collider& c, Vector3 objectPosition, Quaternion objectRotation)
{
    const Vector3 p = objectPosition + objectRotation * c.scaledCenter;
    const Quaternion& q = objectRotation;
    if (!p.IsFinite() || !std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w)) {
        Log::WarningOnce(&c, "%s on '%s': its object's placement is not finite; the collider stays where it was",
                         c.TypeName(), c.Owner().Name().c_str());
        return;
    }
    c.worldPosition = p;
    c.worldRotation = q;
}

// Frees the old shape first, so a collision object still pointing at it must be gone before the
// call. Returns false when no shape could be made. The scale is remembered for SyncStatic to
// compare against.
bool Physics::Rebuild(Collider& c)
{
    const Vector3 scale = c.Owner().LossyScale();
    c.builtScale = scale;
    c.shape.reset();
    // Sizes use the absolute scale while the centre keeps the sign, so a mirrored object mirrors
    // the offset: scale (-2, 1, 1) with centre (1, 0, 0) gives size factor 2 and offset (-2, 0,
    // 0).
    c.BuildShape({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
    c.scaledCenter = Vector3::Scale(c.center.IsFinite() ? c.center : Vector3::Zero(), scale);
    c.layer = c.Owner().Layer();
    Place(c, c.Owner().Position(), c.Owner().Rotation());
    return c.shape != nullptr;
}

// Expects the shape and world placement to be ready, normally from Rebuild. A trigger enters both
// statics and triggers, and DropOwnObject takes it out of both.
void Physics::BuildOwnObject(Collider& c)
{
    c.object = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *c.object;
    o.setCollisionShape(c.shape.get());
    o.setWorldTransform(ToBt(c.worldPosition, c.worldRotation));
    // This tag is what lets VisitObject cast the pointer back to Collider.
    o.setUserIndex(OBJECT_COLLIDER);
    o.setUserPointer(&c);
    if (c.material) {
        o.setFriction(c.material->dynamicFriction);
        o.setRestitution(c.material->bounciness);
    }
    o.setCollisionFlags(o.getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT |
                        (c.isTrigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    // Asleep, as Bullet keeps its own static bodies: two static pieces touching each
    // other are then never tested, only what moves against them.
    o.setActivationState(ISLAND_SLEEPING);
    AddObject(o, c.Owner().Layer(), c.isTrigger);
    // Read before push_back, while the size is still the index the collider is about to get.
    c.staticIndex = static_cast<int>(statics.size());
    statics.push_back(&c);
    if (c.isTrigger)
        triggers.push_back(&c);
    if (c.Owner().PlacementWatcherOf() != this)
        c.Owner().WatchPlacement(this);
}

// Does nothing for a collider that already takes part, and leaves one without a shape
// unregistered.
void Physics::AddCollider(Collider& c)
{
    if (c.registered)
        return;
    if (!Rebuild(c))
        return;
    c.registered = true;
    c.physics = this;
    Rigidbody* body = c.Owner().FindInParents<Rigidbody>();
    // A body that has not joined yet counts as none. The collider gets a static object for now,
    // and AddBody moves it over when the body joins.
    if (body && !body->inWorld)
        body = nullptr;
    if (body && !c.isTrigger) {
        body->Attach(c);
        return;
    }
    c.body = body;  // triggers keep their own object but know their body
    BuildOwnObject(c);
}

// Pairs are dropped while the collider can still be found in the lists. The shape goes only after
// the object or body that used it has let go. Dispatch comes last, so handlers that add or remove
// colliders meet finished state.
void Physics::RemoveCollider(Collider& c, bool report)
{
    if (!c.registered)
        return;
    DropPairsOf(c, report);
    if (c.object)
        DropOwnObject(c);
    else if (c.body)
        c.body->Detach(c);
    c.body = nullptr;
    c.childIndex = -1;
    c.registered = false;
    c.physics = nullptr;
    c.shape.reset();
    if (report)
        Dispatch();
}

void Physics::AddBody(Rigidbody& b)
{
    if (b.inWorld)
        return;
    b.physics = this;
    // Parents before children: a parent's write-back moves its children's objects, so
    // each child must write its own placement after that.
    b.depth = 0;
    // A body on a root object has depth 0, one on its child depth 1, and so on.
    for (const GameObject* o = b.Owner().Parent(); o; o = o->Parent())
        ++b.depth;
    // upper_bound places the body after others of equal depth: with depths 0, 1, 1, 2 a new 1 goes
    // in at index 3. The list must stay sorted for this search to work.
    const auto at = std::upper_bound(bodies.begin(), bodies.end(), b.depth,
                                     [](int d, const Rigidbody* other) { return d < other->depth; });
    bodies.insert(at, &b);
    // Solid colliders already taking part on this object or below (down to the next
    // body) move over from their own static objects.
    scratchCandidates.clear();
    b.Owner().FindAllInChildren<Collider>(scratchCandidates);
    b.colliders.clear();
    for (Collider* c : scratchCandidates) {
        // The nearest body above a collider owns it, so colliders under a nested body stay with
        // that one.
        if (!c->registered || c->Owner().FindInParents<Rigidbody>() != &b)
            continue;
        // A trigger keeps its own object and only notes the body, which TriggerPairAllowed uses to
        // tell that it can move and which colliders are its own.
        if (c->isTrigger) {
            c->body = &b;
            continue;
        }
        if (c->object) {
            // A solid collider leaves its own object for a place in the body's shape.
            DropOwnObject(*c);
        } else if (c->body && c->body != &b) {
            c->body->Detach(*c);  // it rode on a body further up until now
        }
        c->body = &b;
        b.colliders.push_back(c);
    }
    scratchCandidates.clear();
    b.inWorld = true;
    b.RebuildShape();
}

// Joints let go first, since their constraints refer to the Bullet body that is freed at the end.
// The body leaves Bullet's world before its riders come back as static colliders.
void Physics::RemoveBody(Rigidbody& b)
{
    if (!b.inWorld)
        return;
    for (Joint* j : joints)
        if (j->builtOwn.Holds(&b) || j->builtOther.Holds(&b))
            j->Disconnect();
    if (b.rb)
        backend->world.removeRigidBody(b.rb.get());
    b.inWorld = false;
    std::erase(bodies, &b);
    // Its colliders stay, as static ones, while they take part.
    std::vector<Collider*> riders;
    riders.swap(b.colliders);
    // The riders kept their own shapes while on the body, so BuildOwnObject can use them without a
    // Rebuild.
    for (Collider* c : riders) {
        c->body = nullptr;
        c->childIndex = -1;
        if (c->registered)
            BuildOwnObject(*c);
    }
    for (Collider* t : triggers)
        if (t->body == &b)
            t->body = nullptr;
    // The Bullet body goes before the compound shape it points at.
    b.rb.reset();
    b.compound.reset();
    b.physics = nullptr;
}

// Shorter than RemoveCollider: it queues no leave events, runs no handlers and merely strikes the
// collider from its body's list instead of calling Detach.
void Physics::Forget(Collider& c)
{
    DropPairsOf(c, false);
    if (c.object) {
        DropOwnObject(c);
    } else if (c.body) {
        std::erase(c.body->colliders, &c);
    }
    c.registered = false;
}

// Unlike RemoveBody, this gives the riders no static objects; they just lose their pointer to the
// body. The Bullet body is taken out of the world but not freed here.
void Physics::Forget(Rigidbody& b)
{
    for (Joint* j : joints)
        if (j->builtOwn.Holds(&b) || j->builtOther.Holds(&b))
            j->Disconnect();
    if (b.rb)
        backend->world.removeRigidBody(b.rb.get());
    for (Collider* c : b.colliders)
        c->body = nullptr;
    for (Collider* t : triggers)
        if (t->body == &b)
            t->body = nullptr;
    std::erase(bodies, &b);
    b.inWorld = false;
}

// Tries to connect at once. A joint that gets no constraint stays in the list, and SyncAll tries
// it again at the next sync. Adding the same joint twice keeps one entry.
void Physics::AddJoint(Joint& j)
{
    j.physics = this;
    if (std::find(joints.begin(), joints.end(), &j) == joints.end())
        joints.push_back(&j);
    j.Connect();
}

void Physics::RemoveJoint(Joint& j)
{
    j.Disconnect();
    std::erase(joints, &j);
    j.physics = nullptr;
}

// Brings one collider with its own object up to date. A changed scale replaces shape and object;
// otherwise only the transform and bounds are touched, and only if the placement differs.
void Physics::SyncStatic(Collider& c)
{
    const Vector3 scale = c.Owner().LossyScale();
    if (scale != c.builtScale) {
        // A new size needs a new shape; the collider keeps its pairs.
        Rigidbody* body = c.body;
        // The object points at the shape that Rebuild frees, so it has to go first.
        DropOwnObject(c);
        if (!Rebuild(c)) {
            // No shape at the new size: the collider stops taking part, and those it was touching
            // are told that it left.
            DropPairsOf(c, true);
            c.registered = false;
            c.body = nullptr;
            c.physics = nullptr;
            Dispatch();
            return;
        }
        BuildOwnObject(c);
        c.body = body;
        return;
    }
    const Vector3 before = c.worldPosition;
    const Quaternion rotationBefore = c.worldRotation;
    Place(c, c.Owner().Position(), c.Owner().Rotation());
    if (c.worldPosition != before || c.worldRotation != rotationBefore) {
        c.object->setWorldTransform(ToBt(c.worldPosition, c.worldRotation));
        backend->world.updateSingleAabb(c.object.get());
    }
}

// SyncAll calls this for each body at every step, so the early return matters: dropping pairs
// discards their contacts, which the solver uses from one step to the next.
void Physics::Refilter(btCollisionObject& o, int layer)
{
    btBroadphaseProxy* proxy = o.getBroadphaseHandle();
    const int group = 1 << std::clamp(layer, 0, 31);
    if (!proxy || proxy->m_collisionFilterGroup == group || proxy->m_collisionFilterMask == 0)
        return;  // unchanged, or a trigger (never in the simulation)
    proxy->m_collisionFilterGroup = group;
    proxy->m_collisionFilterMask = MaskOf(layer);
    backend->broadphase.getOverlappingPairCache()->cleanProxyFromPairs(proxy, &backend->dispatcher);
}

void Physics::SyncMoved()
{
    // Trigger handlers run by a re-placement may move more, or remove what waits here.
    for (size_t i = 0; i < moved.size(); ++i) {
        Collider* c = moved[i];
        if (!c)
            continue;
        // Cleared before the sync, so a handler that moves the object again queues it anew at the
        // end of this same loop.
        c->queued = false;
        ++synced;
        SyncStatic(*c);
        // The object is gone when the new scale left the collider without a shape.
        if (!c->object)
            continue;
        c->layer = c->Owner().Layer();
        Refilter(*c->object, c->layer);
    }
    moved.clear();
    // Whatever moves from now on is reported again.
    GameObject::NewPlacementRound();
}

// Joints come last because connecting one needs both bodies in place. Only those without a
// constraint are tried.
void Physics::SyncAll()
{
    SyncMoved();
    for (Rigidbody* b : bodies) {
        b->PullFromObject();
        for (Collider* c : b->colliders)
            c->layer = c->Owner().Layer();
        if (b->rb)
            Refilter(*b->rb, b->Owner().Layer());
    }
    for (Joint* j : joints)
        if (!j->constraint)
            j->Connect();
}

void Physics::SyncTransforms()
{
    Get().SyncAll();
}

void Physics::FixedStep(float dt)
{
    // The negated test turns away NaN along with zero and negative steps.
    if (!(dt > 0.0f))
        return;
    synced = 0;
    SyncAll();
    // With 0 substeps Bullet advances by exactly dt in one go and keeps no leftover time, so an
    // even step length is up to the caller.
    backend->world.stepSimulation(dt, 0);
    // The list runs from parents to children, so a child's write comes after any shift its
    // parent's write caused.
    for (Rigidbody* b : bodies)
        b->PushToObject();
    // Triggers riding on bodies follow them before the overlap test (the write-back
    // reported their objects).
    SyncMoved();
    ++steps;
    DetectTriggers();
}

void Physics::SceneUnloading(Scene&)
{
    // The scene's colliders leave one by one as its objects are destroyed; their
    // objects are inactive by then, so only survivors hear of it.
}

void Physics::SceneLoaded(Scene&)
{
    // A fresh tree for the new level's static geometry keeps queries short.
    backend->broadphase.optimize();
}

// Of two triggers, the one at the lower address keeps the pair. Without that rule both would
// record the meeting, and since Deliver already informs both sides, each handler would run twice.
bool Physics::TriggerPairAllowed(const Collider& trigger, const Collider& other) const
{
    if (&trigger == &other)
        return false;
    // Something has to move: two static volumes never meet.
    if (!trigger.body && !other.body)
        return false;
    // A body does not touch itself (a character's sensing volume and its own capsule).
    if (trigger.body && trigger.body == other.body)
        return false;
    // Two triggers: the pair belongs to one of them only.
    if (other.isTrigger && &other < &trigger)
        return false;
    return (MaskOf(trigger.layer) >> other.layer) & 1;
}

namespace
{
struct AnyContact : btCollisionWorld::ContactResultCallback
{
    bool touching = false;
    // Triggers have group and mask 0, which the default check would reject, so it is bypassed;
    // layers were already checked in TriggerPairAllowed.
    bool needsCollision(btBroadphaseProxy*) const override { return true; }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override
    {
        // Bullet also reports points that are merely near, with a positive distance. Only zero or
        // penetration counts as touching.
        if (cp.getDistance() <= 0.0f)
            touching = true;
        return 0;
    }
};
}  // namespace

// Expects the trigger to have its own object. If either side is a sphere, the sphere overlap test
// decides; only the remaining shapes go through Bullet's contact test.
bool Physics::Touches(Collider& trigger, Collider& other)
{
    if (trigger.kind == Collider::Kind::Sphere)
        return ShapeQueries::SphereOverlaps(other, trigger.worldPosition, trigger.shapeRadius);
    if (other.kind == Collider::Kind::Sphere)
        return ShapeQueries::SphereOverlaps(trigger, other.worldPosition, other.shapeRadius);
    btCollisionObject* b = other.object.get();
    btCollisionObject probe;
    // A collider riding on a body has no object, so a temporary one with its shape and world
    // placement takes part in the test.
    if (!b) {
        probe.setCollisionShape(other.shape.get());
        probe.setWorldTransform(ToBt(other.worldPosition, other.worldRotation));
        b = &probe;
    }
    AnyContact result;
    backend->world.contactPairTest(trigger.object.get(), b, result);
    return result.touching;
}

// Finds what each trigger touches now and compares it with the list from last time: going from {A,
// B} to {B, C} queues an enter for C and a leave for A, and nothing for B. Events are delivered
// only after the whole loop, because handlers may change the triggers and scratch lists it is
// using.
void Physics::DetectTriggers()
{
    for (size_t t = 0; t < triggers.size(); ++t) {
        Collider& trigger = *triggers[t];
        btVector3 lo, hi;
        trigger.object->getCollisionShape()->getAabb(trigger.object->getWorldTransform(), lo, hi);
        scratchCandidates.clear();
        auto collect = [this](Collider& c) { scratchCandidates.push_back(&c); };
        BoxVisitor<decltype(collect)> visitor(collect);
        backend->broadphase.aabbTest(lo, hi, visitor);
        scratchTouching.clear();
        for (Collider* other : scratchCandidates)
            if (TriggerPairAllowed(trigger, *other) && Touches(trigger, *other))
                scratchTouching.push_back(other);
        for (Collider* other : scratchTouching)
            if (std::find(trigger.touching.begin(), trigger.touching.end(), other) == trigger.touching.end())
                events.push_back({&trigger, other, true});
        for (Collider* other : trigger.touching)
            if (std::find(scratchTouching.begin(), scratchTouching.end(), other) == scratchTouching.end())
                events.push_back({&trigger, other, false});
        trigger.touching.assign(scratchTouching.begin(), scratchTouching.end());
    }
    scratchCandidates.clear();
    Dispatch();
}

// A pair is stored with one trigger only, so c's own list and those of the other triggers are both
// searched. Events are only queued here; a caller that asks for reports must also see to Dispatch.
void Physics::DropPairsOf(Collider& c, bool report)
{
    for (Collider* other : c.touching)
        if (report)
            events.push_back({&c, other, false});
    c.touching.clear();
    for (Collider* t : triggers) {
        auto it = std::find(t->touching.begin(), t->touching.end(), &c);
        if (it == t->touching.end())
            continue;
        t->touching.erase(it);
        if (report)
            events.push_back({t, &c, false});
    }
}

void Physics::Deliver(Collider& self, Collider& other, bool enter)
{
    GameObject& o = self.Owner();
    const std::vector<Component*>& list = o.Components();
    // Goes by index and reads the size each time, as a handler may add components and make the
    // vector reallocate.
    for (size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i];
        // Handlers may switch the object off or destroy things: check before each call.
        if (!o.ActiveInHierarchy() || !c->IsActiveAndEnabled())
            continue;
        if (enter)
            ComponentAccess::TriggerEnter(*c, other);
        else
            ComponentAccess::TriggerLeave(*c, other);
    }
}

void Physics::Dispatch()
{
    if (dispatching)
        return;  // the outer dispatch delivers what handlers cause
    // Handlers can remove colliders and so arrive here again. The flag makes that inner call
    // return, and the loop below picks up its events, since it reads the size on each pass.
    dispatching = true;
    for (size_t i = 0; i < events.size(); ++i) {
        // A copy, because events queued by a handler may reallocate the vector while this one is
        // still in use.
        const TriggerEvent e = events[i];
        Deliver(*e.a, *e.b, e.enter);
        Deliver(*e.b, *e.a, e.enter);
    }
    events.clear();
    dispatching = false;
}

// Finds the nearest hit. The broadphase offers colliders in no useful order, so each accepted hit
// shortens the range for the next exact test. On failure the hit is left cleared.
bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit& hit, int layerMask,
                      QueryTriggers mode)
{
    hit = RaycastHit{};
    if (!ValidRay(origin, direction, maxDistance))
        return false;
    Physics& p = Get();
    const bool seeTriggers = TriggersSeen(mode);
    float best = maxDistance;
    Collider* bestCollider = nullptr;
    Vector3 bestNormal;
    auto test = [&](Collider& c) {
        if (!LayerIn(layerMask, c) || (c.isTrigger && !seeTriggers))
            return;
        float d;
        Vector3 n;
        // The second condition admits a first hit at exactly the maximum distance: with best and d
        // both 10, d < best is false, yet nothing has been found so far.
        if (ShapeQueries::Ray(c, origin, direction, best, d, n) && (d < best || !bestCollider)) {
            best = d;
            bestCollider = &c;
            bestNormal = n;
        }
    };
    RayVisitor<decltype(test)> visitor(origin, origin + direction * maxDistance, test);
    if (maxDistance > 0.0f)
        p.backend->broadphase.rayTest(ToBt(origin), ToBt(origin + direction * maxDistance), visitor);
    if (!bestCollider)
        return false;
    hit.collider = bestCollider;
    hit.rigidbody = bestCollider->body;
    hit.distance = best;
    hit.point = origin + direction * best;
    hit.normal = bestNormal;
    return true;
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask, QueryTriggers mode)
{
    RaycastHit hit;
    return Raycast(origin, direction, maxDistance, hit, layerMask, mode);
}

// Gives one entry per collider hit, nearest first; the order among equal distances is not fixed.
// The vector is cleared even when the ray is invalid, so old results do not linger.
int Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, std::vector<RaycastHit>& out,
                        int layerMask, QueryTriggers mode)
{
    out.clear();
    if (!ValidRay(origin, direction, maxDistance) || !(maxDistance > 0.0f))
        return 0;
    Physics& p = Get();
    const bool seeTriggers = TriggersSeen(mode);
    auto test = [&](Collider& c) {
        if (!LayerIn(layerMask, c) || (c.isTrigger && !seeTriggers))
            return;
        float d;
        Vector3 n;
        if (ShapeQueries::Ray(c, origin, direction, maxDistance, d, n)) {
            RaycastHit& h = out.emplace_back();
            h.collider = &c;
            h.rigidbody = c.body;
            h.distance = d;
            h.point = origin + direction * d;
            h.normal = n;
        }
    };
    RayVisitor<decltype(test)> visitor(origin, origin + direction * maxDistance, test);
    p.backend->broadphase.rayTest(ToBt(origin), ToBt(origin + direction * maxDistance), visitor);
    std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return static_cast<int>(out.size());
}

// Gathers candidates by the box around the sphere, then tests each exactly. With radius 1, a tiny
// collider at (0.9, 0.9, 0) from the centre is inside the box but about 1.27 away, so it is left
// out. The results come in no particular order.
int Physics::OverlapSphere(Vector3 center, float radius, std::vector<Collider*>& out, int layerMask, QueryTriggers mode)
{
    out.clear();
    if (!center.IsFinite() || !std::isfinite(radius) || radius < 0.0f)
        return 0;
    Physics& p = Get();
    const bool seeTriggers = TriggersSeen(mode);
    auto test = [&](Collider& c) {
        if (!LayerIn(layerMask, c) || (c.isTrigger && !seeTriggers))
            return;
        if (ShapeQueries::SphereOverlaps(c, center, radius))
            out.push_back(&c);
    };
    BoxVisitor<decltype(test)> visitor(test);
    const btVector3 r(radius, radius, radius);
    p.backend->broadphase.aabbTest(ToBt(center) - r, ToBt(center) + r, visitor);
    return static_cast<int>(out.size());
}

// Appends to out without clearing it, which lets the recursion collect the whole subtree in one
// vector, parents before children.
void Physics::FindPhysicsBelow(GameObject& root, std::vector<Component*>& out)
{
    for (Component* c : root.Components())
        if (c->IsAlive() && (dynamic_cast<Collider*>(c) || dynamic_cast<Rigidbody*>(c) || dynamic_cast<Joint*>(c)))
            out.push_back(c);
    for (GameObject* child : root.Children())
        FindPhysicsBelow(*child, out);
}

// Collects everything before destroying anything, so no component or child list is walked while it
// changes. The stable sort keeps parents ahead of children within each rank. Returns how many
// components were destroyed.
int Physics::RemovePhysicsBelow(GameObject& root)
{
    std::vector<Component*> found;
    FindPhysicsBelow(root, found);
    // Joints before the bodies they hold, bodies before their colliders.
    auto rank = [](Component* c) { return dynamic_cast<Joint*>(c) ? 0 : dynamic_cast<Rigidbody*>(c) ? 1 : 2; };
    std::stable_sort(found.begin(), found.end(), [&](Component* a, Component* b) { return rank(a) < rank(b); });
    World& world = root.GetWorld();
    for (Component* c : found)
        world.Destroy(*c);
    return static_cast<int>(found.size());
}
