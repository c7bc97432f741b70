#pragma once
// Registers the impact effects, the surface material list and the camera shake.

void RegisterEffectsTypes();
