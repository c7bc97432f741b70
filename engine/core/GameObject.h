#pragma once
// A node of the scene graph: name, tag, layer, activation, placement, children and components.

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class Scene;
class GameObject;

// Told when a watched object's world placement (its own, or that of an object above it)
// or its layer may have changed: physics keeps copies of static placements and reads
// again only the objects it is told about.
class PlacementWatcher
{
public:
    virtual void PlacementChanged(GameObject& object) = 0;

protected:
    ~PlacementWatcher() = default;
};

class GameObject : public Object
{
public:
    // Made by its world only (CreateObject, scene loading, Instantiate).
    explicit GameObject(World& world, std::string name = "GameObject");
    ~GameObject() override;

    World& GetWorld() const { return *world; }

    const std::string& Name() const { return name; }
    void SetName(std::string value) { name = std::move(value); }
    const std::string& Tag() const { return tag; }
    void SetTag(std::string value) { tag = std::move(value); }
    bool CompareTag(std::string_view t) const { return tag == t; }
    int Layer() const { return layer; }
    void SetLayer(int value);

    // Activation: the object's own flag, and whether it and all its parents are active.
    bool ActiveSelf() const { return activeSelf; }
    bool ActiveInHierarchy() const { return activeInHierarchy; }
    void SetActive(bool value);

    // Hierarchy
    GameObject* Parent() const { return parent; }
    const std::vector<GameObject*>& Children() const { return children; }
    GameObject* Root();
    // keepWorld: the object keeps its world placement under the new parent. A parent
    // of another world is refused.
    void SetParent(GameObject* newParent, bool keepWorld = true);
    // Direct child by name, or a path of names separated by '/'.
    GameObject* FindChild(std::string_view path) const;
    bool IsChildOf(const GameObject& other) const;
    Scene* GetScene() const { return scene; }
    // Survives scene loads (moves its root to the persistent scene).
    void KeepAcrossScenes();
    bool KeptAcrossScenes() const;

    // Placement
    Vector3 LocalPosition() const { return localPosition; }
    Quaternion LocalRotation() const { return localRotation; }
    Vector3 LocalScale() const { return localScale; }
    // Setting the placement an object already has moves nothing: physics and the shadow
    // cache are not told, so code may set a settled value every frame at no cost.
    void SetLocalPosition(Vector3 p)
    {
        if (SameBits(localPosition, p))
            return;
        localPosition = p;
        PlacementMoved();
    }
    void SetLocalRotation(Quaternion r)
    {
        r = r.Normalized();
        if (SameBits(localRotation, r))
            return;
        localRotation = r;
        PlacementMoved();
    }
    void SetLocalScale(Vector3 s)
    {
        if (SameBits(localScale, s))
            return;
        localScale = s;
        PlacementMoved();
    }
    Vector3 Position() const;
    Quaternion Rotation() const;
    Vector3 LossyScale() const;
    void SetPosition(Vector3 p);
    void SetRotation(Quaternion r);
    void SetPositionAndRotation(Vector3 p, Quaternion r);
    Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
    Vector3 Right() const { return Rotation() * Vector3::Right(); }
    Vector3 Up() const { return Rotation() * Vector3::Up(); }
    void LookAt(Vector3 target, Vector3 up = Vector3::Up());
    void Translate(Vector3 worldDelta) { SetPosition(Position() + worldDelta); }
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    Vector3 TransformDirection(Vector3 local) const { return Rotation() * local; }
    Vector3 InverseTransformDirection(Vector3 world) const { return Rotation().Inverse() * world; }
    Matrix4 LocalToWorld() const;

    // One watcher per object (nullptr stops it). Each watched object is reported at most
    // once per round; a watcher starts a new round after it has read what it was told.
    void WatchPlacement(PlacementWatcher* watcher);
    PlacementWatcher* PlacementWatcherOf() const { return placementWatcher; }
    static void NewPlacementRound() { ++placementRound; }

    // Components
    const std::vector<Component*>& Components() const { return componentList; }
    template <class T>
    T* GetComponent() const;
    // The first living component whose registered type is `type` or derives from it: for
    // a class known only by the name it is registered under.
    Component* GetComponentOfType(const TypeInfo& type) const;
    template <class T>
    void GetComponents(std::vector<T*>& out) const;
    // Depth first, this object first; inactive children are skipped unless asked for.
    template <class T>
    T* FindInChildren(bool includeInactive = false) const;
    template <class T>
    void FindAllInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    // This object, then its parent, and so on up.
    template <class T>
    T* FindInParents() const;
    template <class T>
    T& AddComponent();
    Component* AddComponent(const TypeInfo& type);

    // Calls the named receiver of every component of this object, before returning.
    // Receivers without a parameter are called without the argument.
    void SendMessage(const MessageId& message) const { SendMessage(message, MessageArg{}); }
    template <class A>
    void SendMessage(const MessageId& message, const A& arg) const
    {
        SendMessage(message, MessageArg::Of(arg));
    }
    void SendMessage(const MessageId& message, const MessageArg& arg) const;
    // For callbacks the engine offers to whoever wants them (the animator's IK pass): a
    // message no component receives is not reported.
    template <class A>
    void SendOptionalMessage(const MessageId& message, const A& arg) const
    {
        Deliver(message, MessageArg::Of(arg));
    }

private:
    friend class World;

    bool Deliver(const MessageId& message, const MessageArg& arg) const;  // true: some component received it
    friend class SceneLoader;

    template <class T>
    static T* Cast(Component* c)
    {
        if constexpr (std::is_same_v<T, Component>)
            return c;
        else
            return dynamic_cast<T*>(c);
    }
    Component* Attach(std::unique_ptr<Component> c, const TypeInfo& type);
    // Passes a placement change on to the watchers at and below this object. An object
    // already passed on this round has had its whole subtree passed on too.
    template <class V>
    static bool SameBits(const V& a, const V& b)
    {
        return std::memcmp(&a, &b, sizeof(V)) == 0;
    }
    void PlacementMoved()
    {
        if (placementSeen != placementRound)
            ReportPlacement();
    }
    void ReportPlacement();

    World* world = nullptr;  // the world that made it; never changes
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool activeSelf = true;
    bool activeInHierarchy = false;
    bool destroyed = false;
    bool everActivated = false;
    GameObject* parent = nullptr;
    Scene* scene = nullptr;
    std::vector<GameObject*> children;
    std::vector<std::unique_ptr<Component>> components;
    std::vector<Component*> componentList;
    Vector3 localPosition;
    Quaternion localRotation;
    Vector3 localScale = Vector3::One();
    PlacementWatcher* placementWatcher = nullptr;  // not owned; outlives the object
    uint32_t placementSeen = 0;                    // the round this subtree was last reported in
    static inline uint32_t placementRound = 1;
};

template <class T>
T* GameObject::GetComponent() const
{
    for (Component* c : componentList)
        if (T* t = Cast<T>(c); t && !c->destroyed)
            return t;
    return nullptr;
}

template <class T>
void GameObject::GetComponents(std::vector<T*>& out) const
{
    for (Component* c : componentList)
        if (T* t = Cast<T>(c); t && !c->destroyed)
            out.push_back(t);
}

template <class T>
T* GameObject::FindInChildren(bool includeInactive) const
{
    if (!includeInactive && !activeInHierarchy)
        return nullptr;
    if (T* t = GetComponent<T>())
        return t;
    for (GameObject* child : children)
        if (T* t = child->FindInChildren<T>(includeInactive))
            return t;
    return nullptr;
}

template <class T>
void GameObject::FindAllInChildren(std::vector<T*>& out, bool includeInactive) const
{
    if (!includeInactive && !activeInHierarchy)
        return;
    GetComponents<T>(out);
    for (GameObject* child : children)
        child->FindAllInChildren<T>(out, includeInactive);
}

template <class T>
T* GameObject::FindInParents() const
{
    for (const GameObject* o = this; o; o = o->parent)
        if (T* t = o->GetComponent<T>())
            return t;
    return nullptr;
}

template <class T>
T* Component::GetComponent() const
{
    return owner->GetComponent<T>();
}
