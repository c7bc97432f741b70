#pragma once
// A place marker: a 3D point, a 2D point and a zone. No objective refers to it.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace QuestSystem
{
enum class ZoneTypes
{
    A = 0,
    B = 1,
    C = 2,
    None = 3,
};

class Location : public Component
{
public:
    Vector3 worldCord3D;
    Vector2 worldCord2D;
    ZoneTypes zone = ZoneTypes::None;

    Location() = default;
    explicit Location(Vector3 point) : worldCord3D(point) {}
    explicit Location(Vector2 point) : worldCord2D(point) {}
    explicit Location(ZoneTypes zone) : zone(zone) {}

    Vector3 WorldCord3D() const { return worldCord3D; }
    Vector2 WorldCord2D() const { return worldCord2D; }
    ZoneTypes Zone() const { return zone; }
};
}  // namespace QuestSystem
