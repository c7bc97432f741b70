#pragma once
// The size tag on each picture of the painter's decal picker.

#include "engine/core/Component.h"

class DecalProperties : public Component
{
public:
    float size = 2.0f;  // paint size of the decal this picture shows
};
