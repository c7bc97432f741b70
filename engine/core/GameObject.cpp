/*
 * Implements a scene node that stores only its local placement and works out world values by
 * walking up the parents at each request. Setters for world values convert into the parent's space
 * and end in the local setters, which pass changes down to watchers at most once per round.
 * Activation, reparenting and persistence go through the world. Messages are matched to component
 * methods by hash, and those nobody receives are logged once.
 */
#include "engine/core/GameObject.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

GameObject::GameObject(World& world, std::string name) : world(&world), name(std::move(name)) {}

GameObject::~GameObject() = default;

void GameObject::SetLayer(int value)
{
    if (value < 0 || value > 31) {
        Log::Warning("object '%s': layer %d is outside 0..31; kept %d", name.c_str(), value, layer);
        return;
    }
    // Goes straight to this object's watcher, outside the round check, and children are not told
    // since they have their own layer. Layer() still returns the old value during the call.
    if (layer != value && placementWatcher)
        placementWatcher->PlacementChanged(*this);
    layer = value;
}

void GameObject::SetActive(bool value)
{
    world->SetObjectActive(*this, value);
}

GameObject* GameObject::Root()
{
    GameObject* o = this;
    while (o->parent)
        o = o->parent;
    return o;
}

void GameObject::SetParent(GameObject* newParent, bool keepWorld)
{
    if (newParent == parent || newParent == this || destroyed)
        return;
    // A parent from the object's own subtree would close a loop, and walks up the parents, such as
    // Root and Position, would never end.
    if (newParent && newParent->IsChildOf(*this)) {
        Log::Warning("object '%s': cannot be placed under its own child '%s'", name.c_str(), newParent->name.c_str());
        return;
    }
    if (newParent && newParent->world != world) {
        Log::Warning("object '%s': cannot be placed under '%s', which belongs to another world", name.c_str(),
                     newParent->name.c_str());
        return;
    }
    // Both are computed from the parent chain, so they must be read before Reparent changes it.
    const Vector3 worldPosition = Position();
    const Quaternion worldRotation = Rotation();
    world->Reparent(*this, newParent);
    // Only position and rotation are kept. The local scale stays as it is, so an object moved from
    // the root to a parent of scale 2 doubles in size.
    if (keepWorld)
        SetPositionAndRotation(worldPosition, worldRotation);
    // Under a new parent the subtree is placed anew even when it kept its spot: its
    // scale may differ, and it may have been reported already under the old parent.
    placementSeen = 0;
    PlacementMoved();
}

// For "Body/Arm" the first turn finds the child "Body" and leaves "Arm", the second searches only
// below that child. The first child of a name is taken without going back to a namesake. An empty
// path gives this object, and inactive children are found too.
GameObject* GameObject::FindChild(std::string_view path) const
{
    const GameObject* at = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (const GameObject* child : at->children)
            if (!child->destroyed && child->name == part) {
                next = child;
                break;
            }
        if (!next)
            return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    // The walk itself changes nothing; the cast is needed because a const method hands out a
    // mutable node.
    return const_cast<GameObject*>(at);
}

bool GameObject::IsChildOf(const GameObject& other) const
{
    // Starts at this object, so an object counts as its own child here.
    for (const GameObject* o = this; o; o = o->parent)
        if (o == &other)
            return true;
    return false;
}

void GameObject::KeepAcrossScenes()
{
    world->KeepAcrossScenes(*this);
}

bool GameObject::KeptAcrossScenes() const
{
    return scene && scene->IsPersistent();
}

Vector3 GameObject::Position() const
{
    Vector3 p = localPosition;
    // Applies scale, rotation and then position of each parent, nearest first. A local (1,0,0)
    // under an unrotated parent of scale 2 at (5,0,0) becomes (2,0,0) and then (7,0,0).
    for (const GameObject* o = parent; o; o = o->parent)
        p = o->localRotation * Vector3::Scale(o->localScale, p) + o->localPosition;
    return p;
}

Quaternion GameObject::Rotation() const
{
    Quaternion r = localRotation;
    // Parents multiply from the left, so the outermost rotation is applied last.
    for (const GameObject* o = parent; o; o = o->parent)
        r = o->localRotation * r;
    return r;
}

// Multiplies the scales axis by axis and ignores rotations. For a turned child of an unevenly
// scaled parent this is an approximation, as the true result is a shear that three numbers cannot
// hold.
Vector3 GameObject::LossyScale() const
{
    Vector3 s = localScale;
    for (const GameObject* o = parent; o; o = o->parent)
        s = Vector3::Scale(o->localScale, s);
    return s;
}

void GameObject::SetPosition(Vector3 p)
{
    SetLocalPosition(parent ? parent->InverseTransformPoint(p) : p);
}

void GameObject::SetRotation(Quaternion r)
{
    // Solves parent rotation * local = r for the local rotation.
    SetLocalRotation(parent ? parent->Rotation().Inverse() * r : r);
}

void GameObject::WatchPlacement(PlacementWatcher* watcher)
{
    placementWatcher = watcher;
    // The objects above may have been reported this round before this one was watched:
    // their next change must walk down to it.
    for (GameObject* o = this; o; o = o->parent)
        o->placementSeen = 0;
}

void GameObject::ReportPlacement()
{
    // Marked before going down. If round 5 is running, the first move sets 5 and walks the
    // subtree; a second move finds 5 and stops after one comparison, until NewPlacementRound makes
    // it 6. Rounds start at 1, so a stored 0 means "not reported".
    placementSeen = placementRound;
    if (placementWatcher)
        placementWatcher->PlacementChanged(*this);
    // A watcher called from below must not change the children lists above it, because this loop
    // is still walking them. Children already reported this round are passed over by
    // PlacementMoved.
    for (GameObject* child : children)
        child->PlacementMoved();
}

Component* GameObject::GetComponentOfType(const TypeInfo& type) const
{
    for (Component* c : componentList)
        if (c->IsAlive() && c->Type().IsA(type))
            return c;
    return nullptr;
}

void GameObject::SetPositionAndRotation(Vector3 p, Quaternion r)
{
    // The position does not depend on the object's own rotation, so the second call leaves the
    // first result valid.
    SetPosition(p);
    SetRotation(r);
}

void GameObject::LookAt(Vector3 target, Vector3 up)
{
    const Vector3 dir = target - Position();
    // Squared length: below a distance of about 1e-6 there is no usable direction, and the
    // rotation is kept.
    if (dir.SqrMagnitude() > 1e-12f)
        SetRotation(Quaternion::LookRotation(dir, up));
}

Matrix4 GameObject::LocalToWorld() const
{
    Matrix4 m = Matrix4::TRS(localPosition, localRotation, localScale);
    // Each parent's matrix goes on the left, so a point passes through this object's own transform
    // first, as in TransformPoint.
    for (const GameObject* o = parent; o; o = o->parent)
        m = Matrix4::TRS(o->localPosition, o->localRotation, o->localScale) * m;
    return m;
}

Vector3 GameObject::TransformPoint(Vector3 local) const
{
    Vector3 p = localRotation * Vector3::Scale(localScale, local) + localPosition;
    for (const GameObject* o = parent; o; o = o->parent)
        p = o->localRotation * Vector3::Scale(o->localScale, p) + o->localPosition;
    return p;
}

Vector3 GameObject::InverseTransformPoint(Vector3 world) const
{
    // Builds and inverts the whole chain at each call. An inverse exists only if no scale on the
    // chain has a zero axis.
    return LocalToWorld().Inverse().MultiplyPoint(world);
}

Component* GameObject::AddComponent(const TypeInfo& type)
{
    // A type without a factory gives nullptr, which callers have to expect.
    if (!type.createComponent) {
        Log::Warning("object '%s': type '%s' cannot be added as a component", name.c_str(), type.name.c_str());
        return nullptr;
    }
    return Attach(type.createComponent(), type);
}

Component* GameObject::Attach(std::unique_ptr<Component> c, const TypeInfo& type)
{
    Component* raw = c.get();
    // Filled in before the world is told, because Owner, GetWorld and Type dereference these
    // pointers without a check. The type is kept by address and must outlive the component.
    raw->owner = this;
    raw->world = world;
    raw->type = &type;
    // The first list owns the component; the second holds plain pointers in the same order for the
    // lookups.
    components.push_back(std::move(c));
    componentList.push_back(raw);
    world->ComponentAttached(*raw);
    return raw;
}

// Disabled components receive messages too: only the state of the object and the component's
// destroyed flag are tested.
bool GameObject::Deliver(const MessageId& message, const MessageArg& arg) const
{
    if (!activeInHierarchy || destroyed)
        return true;  // nobody could receive it; nothing to report
    // Receivers may add or remove components: walk the list as it stood.
    const size_t count = componentList.size();
    bool received = false;
    for (size_t i = 0; i < count && i < componentList.size(); ++i) {
        Component* c = componentList[i];
        if (c->destroyed)
            continue;
        const MethodInfo* method = c->type->FindMethod(message.hash);
        if (!method)
            continue;
        // Set before the argument check, so a receiver with the wrong parameter gets its own
        // warning and is not also reported as missing.
        received = true;
        if (!method->Accepts(arg)) {
            Log::WarningOnce(c, "message '%s' to '%s': receiver on %s takes another argument", message.name,
                             name.c_str(), c->type->name.c_str());
            continue;
        }
        method->invoke(*c, method->argType ? arg : MessageArg{});
        // The receiver may have destroyed this object; the remaining components then get nothing.
        if (destroyed)
            return true;
    }
    return received;
}

void GameObject::SendMessage(const MessageId& message, const MessageArg& arg) const
{
    if (Deliver(message, arg))
        return;
    // Usually a misspelt name, on the sender's or the receiver's side. Reported once for
    // each message and set of component types; the check itself allocates nothing. No
    // receiver ran, so the list is still the one the message met.
    uint64_t types = 0;  // summed: the same set in any order gives the same key
    for (const Component* c : componentList)
        if (!c->destroyed)
            types += Log::OnceKey(reinterpret_cast<uintptr_t>(c->type), 0);
    if (Log::FirstTime(Log::OnceKey(message.hash, types))) {
        char list[256] = "";
        size_t used = 0;
        for (size_t i = 0; i < componentList.size() && used < sizeof list; ++i)
            if (!componentList[i]->destroyed) {
                // snprintf returns the length it wanted to write. With 250 used and 20 more
                // wanted, used becomes 270, the loop ends, and the list holds 255 characters and
                // the terminator.
                const int n = std::snprintf(list + used, sizeof list - used, "%s%s", used ? ", " : "",
                                            componentList[i]->type->name.c_str());
                used += n > 0 ? size_t(n) : 0;
            }
        Log::Debug("message '%s' to '%s': no component receives it (%s)", message.name, name.c_str(),
                   used ? list : "no components");
    }
}
