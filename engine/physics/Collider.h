#pragma once
// Collision shapes on a GameObject: box, sphere, capsule and static triangle mesh.
// A collider takes part while it is enabled on an active object; solid colliders
// under a Rigidbody move with that body, the others stay where their object puts them.
// The object's layer decides what it collides with and which queries see it.

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class btCollisionObject;
class btCollisionShape;
class btTriangleIndexVertexArray;
class Physics;
class Rigidbody;
struct PhysicsMaterial;

class Collider : public Component
{
public:
    ~Collider() override;

    Vector3 center;                       // local offset of the shape, in the object's units
    bool isTrigger = false;               // reports enter/leave instead of colliding
    PhysicsMaterial* material = nullptr;  // shared; nullptr is the default surface

    // The body this collider moves with (on its object or above), while both take part.
    Rigidbody* AttachedRigidbody() const { return body; }
    // World-space bounds, as last synchronised.
    void GetBounds(Vector3& min, Vector3& max) const;

    enum class Kind : uint8_t
    {
        Box,
        Sphere,
        Capsule,
        Mesh
    };
    Kind ShapeKind() const { return kind; }
    // Appends the shape's surface as world-space triangles (x, y, z per vertex, three
    // indices per triangle); spheres and capsules as their bounding box. For baking.
    void AppendTriangles(std::vector<float>& vertsOut, std::vector<int>& trisOut) const;

protected:
    explicit Collider(Kind kind);
    // Rebuilds and re-registers the shape after its data changed.
    void Reregister();
    void OnEnabled() override;
    void OnDisabled() override;
    // Builds `shape` for the object's current scale; also fills the sizes below.
    virtual void BuildShape(Vector3 scale) = 0;

    std::unique_ptr<btCollisionShape> shape;

private:
    friend class Physics;
    friend struct PhysicsAccess;
    friend class Rigidbody;
    friend struct ShapeQueries;

    Kind kind;

protected:
    // Query data in world units: the shape's placement (object placement with the
    // scaled centre, no scale) and its sizes after scaling.
    Vector3 worldPosition;
    Quaternion worldRotation;
    Vector3 shapeHalf;              // box
    float shapeRadius = 0.0f;       // sphere, capsule
    float shapeHalfSegment = 0.0f;  // capsule: half the distance between the cap centres
    int shapeAxis = 1;              // capsule: 0 x, 1 y, 2 z

private:
    Vector3 builtScale{0, 0, 0};
    Vector3 scaledCenter;
    // Placement relative to the body's object when attached, else unused.
    Vector3 bodyLocalPosition;
    Quaternion bodyLocalRotation;

    std::unique_ptr<btCollisionObject> object;  // own object: static colliders and triggers
    Rigidbody* body = nullptr;                  // solid colliders that ride on a body
    int childIndex = -1;                        // in the body's compound
    int staticIndex = -1;                       // in the physics' own-object list
    bool registered = false;
    bool queued = false;         // waits in the physics' list of moved colliders
    int layer = 0;               // the object's layer as of the last step
    Physics* physics = nullptr;  // the world it is registered in
    // Triggers: colliders inside this volume after the last step.
    std::vector<Collider*> touching;
};

class BoxCollider : public Collider
{
public:
    BoxCollider() : Collider(Kind::Box) {}
    Vector3 size{1, 1, 1};

protected:
    void BuildShape(Vector3 scale) override;
};

class SphereCollider : public Collider
{
public:
    SphereCollider() : Collider(Kind::Sphere) {}
    float radius = 0.5f;

protected:
    void BuildShape(Vector3 scale) override;
};

class CapsuleCollider : public Collider
{
public:
    CapsuleCollider() : Collider(Kind::Capsule) {}
    float radius = 0.5f;
    float height = 2.0f;  // end to end, caps included
    int direction = 1;    // axis of the capsule: 0 x, 1 y, 2 z

protected:
    void BuildShape(Vector3 scale) override;
};

// Static triangle mesh (level geometry). Triangles come from data ("vertices" and
// "triangles", three indices each) or from code through SetTriangles. Two-sided for queries.
class MeshCollider : public Collider
{
public:
    MeshCollider();
    ~MeshCollider() override;
    std::vector<Vector3> vertices;
    std::vector<int> triangles;

    // Replaces the mesh; takes effect at once if the collider is taking part.
    void SetTriangles(std::vector<Vector3> newVertices, std::vector<int> newTriangles);

protected:
    void BuildShape(Vector3 scale) override;

private:
    friend struct ShapeQueries;
    friend class Collider;
    std::vector<float> scaledVertices;
    std::vector<int> checkedTriangles;
    std::unique_ptr<btTriangleIndexVertexArray> meshData;
};
