/*
 * Bullets circulate between a ring of handles and the level. Get pops one, the caller launches it,
 * which switches it on, and the bullet comes back through ReturnToPool when it is spent. A
 * bullet's queued flag is set as it enters the ring and cleared as Get hands it out, which guards
 * against a double return. Handles let the ring outlive destroyed bullets, which Pop skips.
 */
#include "weapons/ProjectileBulletPool.h"

#include "engine/core/Engine.h"
#include "weapons/Projectile.h"

namespace
{
Handle<ProjectileBulletPool> current;
constexpr const char* BULLET_TEMPLATE = "bullet";
// More bullets than a scene could ever have in flight: a larger count from data is a typo.
constexpr int MAX_INITIAL_SHOTS = 1000;
}  // namespace

// A full ring and a brand-new one both satisfy count == size, so the modulo below never divides by
// zero.
void ProjectileQueue::Push(Projectile* p)
{
    if (count == int(ring.size())) {
        // Unroll into a larger ring so the order survives the growth.
        std::vector<Handle<Projectile>> grown;
        // Sizes requested run 32, 64, 128 and so on.
        grown.reserve(ring.empty() ? 32 : ring.size() * 2);
        // With 32 slots and head at 5, i = 0 copies slot 5 and i = 27 wraps to slot 0, so the
        // oldest bullet lands first.
        for (int i = 0; i < count; ++i)
            grown.push_back(ring[size_t((head + i) % int(ring.size()))]);
        // Turns the whole reserve into empty slots; the ring's size, not its capacity, is what the
        // index arithmetic uses.
        grown.resize(grown.capacity());
        ring.swap(grown);
        head = 0;
    }
    // With head 30 and 5 queued in 32 slots, the new bullet goes to slot 35 % 32 = 3.
    ring[size_t((head + count) % int(ring.size()))] = p;
    ++count;
}

Projectile* ProjectileQueue::Pop()
{
    while (count > 0) {
        Handle<Projectile>& slot = ring[size_t(head)];
        Projectile* p = slot.Get();
        // Emptied so that the ring keeps no handle to a bullet that has left it.
        slot.Reset();
        head = (head + 1) % int(ring.size());
        --count;
        if (p)
            return p;
    }
    return nullptr;
}

// nullptr means either an index out of range or a queued bullet that has since been destroyed.
Projectile* ProjectileQueue::At(int i) const
{
    if (i < 0 || i >= count)
        return nullptr;
    return ring[size_t((head + i) % int(ring.size()))].Get();
}

// Only forgets the handles; the bullets and their queued flags stay as they are.
void ProjectileQueue::Clear()
{
    ring.clear();
    head = 0;
    count = 0;
}

bool FieldTraits<ProjectileQueue>::Read(const Json& v, ProjectileQueue& out, LoadContext& ctx)
{
    // The queue is filled by the pool itself; data may only leave it empty.
    if (v.is_null() || (v.is_array() && v.empty())) {
        out.Clear();
        return true;
    }
    ctx.Problem(LogLevel::Warning, "the bullet queue is filled by the pool; only an empty list is taken");
    return false;
}

Json FieldTraits<ProjectileQueue>::Write(const ProjectileQueue& value, SaveContext& ctx)
{
    Json list = Json::array();
    // Destroyed bullets still take an entry, so the list is as long as Count().
    for (int i = 0; i < value.Count(); ++i)
        list.push_back(ctx.Reference(value.At(i)));
    return list;
}

ProjectileBulletPool* ProjectileBulletPool::Instance()
{
    return current.Get();
}

void ProjectileBulletPool::OnAlive()
{
    current = this;
}

void ProjectileBulletPool::OnDestroyed()
{
    // If a second pool has registered since, destroying the first must not unregister it.
    if (current.Holds(this))
        current.Reset();
}

void ProjectileBulletPool::OnFirstFrame()
{
    int count = initialShots;
    if (count < 0 || count > MAX_INITIAL_SHOTS) {
        // For example -3 becomes 0 and 5000 becomes 1000. Zero is workable, since Get makes
        // bullets on demand.
        count = count < 0 ? 0 : MAX_INITIAL_SHOTS;
        Log::Warning("ProjectileBulletPool on '%s': initialShots %d is outside 0..%d; %d made", Owner().Name().c_str(),
                     initialShots, MAX_INITIAL_SHOTS, count);
    }
    AddShots(count, Vector3::Zero(), Vector3::Forward());
}

const Template* ProjectileBulletPool::BulletTemplate()
{
    // Loaded on first need. A failure is remembered, so later shots neither retry the load nor
    // repeat the error.
    if (!bulletTemplate && !templateMissing) {
        bulletTemplate = Resources::LoadTemplate(BULLET_TEMPLATE);
        templateMissing = !bulletTemplate;
        if (templateMissing)
            Log::Error("ProjectileBulletPool on '%s': the template \"bullet\" cannot be loaded; no bullets are made",
                       Owner().Name().c_str());
    }
    return bulletTemplate;
}

void ProjectileBulletPool::AddShots(int Count, Vector3 pos, Vector3 rot)
{
    const Template* source = BulletTemplate();
    if (!source)
        return;
    // rot is a direction, not a set of angles; a near-zero one has no heading and gives the
    // identity rotation.
    const Quaternion rotation = rot.SqrMagnitude() > 1e-12f ? Quaternion::LookRotation(rot) : Quaternion::Identity();
    for (int i = 0; i < Count; ++i) {
        GameObject* copy = GetWorld().Instantiate(*source, pos, rotation);
        if (!copy)
            return;
        Projectile* p = copy->GetComponent<Projectile>();
        if (!p) {
            Log::Error("ProjectileBulletPool on '%s': the template \"bullet\" has no Projectile; no bullets are made",
                       Owner().Name().c_str());
            GetWorld().Destroy(*copy);
            // Makes BulletTemplate return nullptr from now on, so no further copies are made just
            // to be thrown away.
            templateMissing = true;
            bulletTemplate = nullptr;
            return;
        }
        copy->SetActive(false);
        p->queued = true;
        projectilePool.Push(p);
        ++made;
    }
}

// pos and rot place only a newly made bullet. A reused one stays where it last was until the
// caller launches it.
Projectile* ProjectileBulletPool::Get(Vector3 pos, Vector3 rot)
{
    // Count includes slots whose bullet was destroyed, so a non-zero count does not promise that
    // Pop finds one.
    if (projectilePool.Count() == 0)
        AddShots(1, pos, rot);
    Projectile* p = projectilePool.Pop();
    if (!p && !templateMissing) {
        // Every queued bullet had been destroyed with its object: make a fresh one.
        AddShots(1, pos, rot);
        p = projectilePool.Pop();
    }
    if (p)
        p->queued = false;
    return p;
}

void ProjectileBulletPool::ReturnToPool(Projectile* projectile)
{
    if (!projectile)
        return;
    // A bullet queued twice could be handed to two shots at once, the second pulling it out of the
    // first one's flight.
    if (projectile->queued) {
        Log::WarningOnce(projectile, "ProjectileBulletPool: bullet '%s' is already idle; not queued twice",
                         projectile->Owner().Name().c_str());
        return;
    }
    projectile->queued = true;
    projectilePool.Push(projectile);
    projectile->Owner().SetActive(false);
}
