/*
 * Turns a camera's placement and lens values into matrices, conversions between world and screen
 * points, and a visibility test for boxes. The projection, the conversions and the test take their
 * lens values from FovUsed, NearUsed and FarUsed, so they agree even when the raw fields are
 * unusable. The static lookups go through the current world's render system and answer null or
 * false when there is no world.
 */
#include "engine/render/Camera.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"

Camera* Camera::Main()
{
    World* world = World::CurrentOrNull();
    if (!world)
        return nullptr;
    const auto& cameras = RenderSystem::Of(*world).Cameras();
    for (Camera* c : cameras)
        if (c->Owner().CompareTag("MainCamera"))
            return c;
    return cameras.empty() ? nullptr : cameras.front();
}

bool Camera::AnyCameraSees(const Bounds& bounds)
{
    World* world = World::CurrentOrNull();
    if (!world)
        return false;
    for (Camera* c : RenderSystem::Of(*world).Cameras())
        if (c->Sees(bounds))
            return true;
    return false;
}

int Camera::PixelWidth() const
{
    return Screen::Width();
}
int Camera::PixelHeight() const
{
    return Screen::Height();
}
float Camera::Aspect() const
{
    // Cast before dividing: 1920 by 1080 must give 1.78, not 1.
    return static_cast<float>(PixelWidth()) / static_cast<float>(PixelHeight());
}

float Camera::FovUsed() const
{
    // The clamp keeps the half angle's tangent above zero and finite; NaN or infinity falls back
    // to 60.
    return std::isfinite(fieldOfView) ? Mathf::Clamp(fieldOfView, 1.0f, 179.0f) : 60.0f;
}
float Camera::NearUsed() const
{
    return std::isfinite(nearClipPlane) && nearClipPlane > 0.01f ? nearClipPlane : 0.01f;
}
float Camera::FarUsed() const
{
    // The far plane must clear the near one, or the depth range collapses. Near 0.3 with far 0.2
    // gives 1000.3.
    return std::isfinite(farClipPlane) && farClipPlane > NearUsed() + 0.01f ? farClipPlane : NearUsed() + 1000.0f;
}

Matrix4 Camera::ViewMatrix() const
{
    // Scale is fixed at one, so a scaled object does not distort the view.
    return Matrix4::TRS(Owner().Position(), Owner().Rotation(), Vector3::One()).Inverse();
}

Matrix4 Camera::ProjectionMatrix() const
{
    return Matrix4::Perspective(FovUsed(), Aspect(), NearUsed(), FarUsed());
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const
{
    const Vector3 v = Owner().Rotation().Inverse() * (world - Owner().Position());
    const float tanHalf = std::tan(FovUsed() * Mathf::DEG2RAD * 0.5f);
    // On the camera's plane the projection is undefined; treat it as a point just in front.
    const float z = std::fabs(v.z) < 1e-6f ? 1e-6f : v.z;
    // With tanHalf 1, aspect 2 and v = (2, 0, 4): nx = 0.25, so the viewport x is 0.625. The
    // returned z stays unadjusted and is negative behind the camera.
    const float nx = v.x / (z * tanHalf * Aspect());
    const float ny = v.y / (z * tanHalf);
    return {nx * 0.5f + 0.5f, ny * 0.5f + 0.5f, v.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const
{
    const Vector3 vp = WorldToViewportPoint(world);
    return {vp.x * PixelWidth(), vp.y * PixelHeight(), vp.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const
{
    const float tanHalf = std::tan(FovUsed() * Mathf::DEG2RAD * 0.5f);
    // Undoes WorldToScreenPoint: pixels become -1..1, then widen with the distance screen.z.
    const float nx = 2.0f * screen.x / PixelWidth() - 1.0f;
    const float ny = 2.0f * screen.y / PixelHeight() - 1.0f;
    const Vector3 v{nx * tanHalf * Aspect() * screen.z, ny * tanHalf * screen.z, screen.z};
    return Owner().Position() + Owner().Rotation() * v;
}

Ray Camera::ScreenPointToRay(Vector3 screen) const
{
    // Two points on the same pixel, one metre apart in depth, give the ray its direction.
    const Vector3 nearPoint = ScreenToWorldPoint({screen.x, screen.y, NearUsed()});
    const Vector3 farPoint = ScreenToWorldPoint({screen.x, screen.y, NearUsed() + 1.0f});
    return {nearPoint, (farPoint - nearPoint).Normalized()};
}

// Tests the box's corners in camera space against one plane at a time. It errs towards true: a box
// outside the view that no single plane cuts off still counts as seen.
bool Camera::Sees(const Bounds& bounds) const
{
    if (!IsActiveAndEnabled())
        return false;
    const Quaternion inv = Owner().Rotation().Inverse();
    const Vector3 eye = Owner().Position();
    const float tanY = std::tan(FovUsed() * Mathf::DEG2RAD * 0.5f);
    const float tanX = tanY * Aspect();
    Vector3 corners[8];
    const Vector3 lo = bounds.Min(), hi = bounds.Max();
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the corner: 5 is binary 101, so high x, low y, high z.
        const Vector3 p{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
        corners[i] = inv * (p - eye);
    }
    // The box is hidden when all its corners lie outside one plane of the view volume.
    auto allOutside = [&](auto outside) {
        for (const Vector3& c : corners)
            if (!outside(c))
                return false;
        return true;
    };
    const float nearZ = NearUsed(), farZ = FarUsed();
    if (allOutside([&](const Vector3& c) { return c.z < nearZ; }))
        return false;
    if (allOutside([&](const Vector3& c) { return c.z > farZ; }))
        return false;
    // The view's half width at depth z is z·tanX: with tanX 1, a corner at x 5 and z 4 is outside.
    if (allOutside([&](const Vector3& c) { return c.x > c.z * tanX; }))
        return false;
    if (allOutside([&](const Vector3& c) { return c.x < -c.z * tanX; }))
        return false;
    if (allOutside([&](const Vector3& c) { return c.y > c.z * tanY; }))
        return false;
    if (allOutside([&](const Vector3& c) { return c.y < -c.z * tanY; }))
        return false;
    return true;
}

void Camera::OnEnabled()
{
    membership.Join(this);
}
void Camera::OnDisabled()
{
    membership.Leave(this);
}
