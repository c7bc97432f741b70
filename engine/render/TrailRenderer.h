#pragma once
// A ribbon behind a moving object: points are dropped as it moves and fade out over
// `time` seconds, coloured from startColor (newest) to endColor (oldest). The point
// buffer is a fixed ring: long trails drop their oldest points.

#include <vector>

#include "engine/render/Renderer.h"

class TrailRenderer : public Renderer
{
public:
    struct Point
    {
        Vector3 position;
        float birth = 0.0f;  // game seconds
    };

    float time = 0.3f;         // seconds a point lives
    float startWidth = 0.08f;  // metres
    float endWidth = 0.0f;
    Color startColor = Color::White;
    Color endColor = Color::White.WithAlpha(0.0f);
    float minVertexDistance = 0.05f;  // metres between dropped points
    bool emitting = true;
    int maxPoints = 64;

    void Clear();
    int PointCount() const { return count; }
    // i = 0 is the oldest point.
    const Point& PointAt(int i) const;
    float Now() const { return clock; }
    Bounds WorldBounds() const override;

protected:
    void OnAlive() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void AfterUpdate(float dt) override;

private:
    std::vector<Point> ring;
    int first = 0;
    int count = 0;
    float clock = 0.0f;
    Vector3 lastDrop;
    bool hasLastDrop = false;
};
