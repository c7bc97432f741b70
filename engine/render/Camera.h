#pragma once
// A camera on its object: looks along the object's forward (+z), y up. It fills the
// whole screen; screen points are pixels with the origin at the bottom-left, and the
// z of a screen point is the distance in front of the camera in metres.

#include "engine/core/Component.h"
#include "engine/render/Geometry.h"
#include "engine/render/RenderMembership.h"

class Camera : public Component
{
public:
    float fieldOfView = 60.0f;   // vertical, degrees
    float nearClipPlane = 0.3f;  // metres
    float farClipPlane = 1000.0f;
    int depth = 0;  // the highest-depth enabled camera draws the picture

    // The enabled camera on an object tagged "MainCamera", else the first enabled camera.
    static Camera* Main();
    // Whether some enabled camera sees the box.
    static bool AnyCameraSees(const Bounds& bounds);

    int PixelWidth() const;
    int PixelHeight() const;
    float Aspect() const;

    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    // From the near plane through the screen point.
    Ray ScreenPointToRay(Vector3 screen) const;
    // 0..1 across the screen, z in metres as above.
    Vector3 WorldToViewportPoint(Vector3 world) const;
    bool Sees(const Bounds& bounds) const;

    Matrix4 ViewMatrix() const;
    Matrix4 ProjectionMatrix() const;

private:
    // The tuning values kept to what a projection can use (bad data must not give NaNs).
    float FovUsed() const;
    float NearUsed() const;
    float FarUsed() const;

    RenderMembership membership;

protected:
    void OnEnabled() override;
    void OnDisabled() override;
};
