#pragma once
// The surface list: element i of `phMatreials` names surface type i, index-aligned with
// the effects manager's impact effects. A data record (resources), not a scene object.

#include <vector>

struct PhysicsMaterial;

struct GlobalPhysicsMaterials
{
    std::vector<PhysicsMaterial*> phMatreials;
};
