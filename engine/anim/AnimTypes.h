#pragma once
// Registers the animation types (Animator) for scene data; the program calls it once at start.
void RegisterAnimTypes();
