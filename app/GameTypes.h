#pragma once
// Registers every component and record type the program's scenes can name.

void RegisterGameTypes();

class World;
// Creates the engine services a scene relies on from its first load (physics, navigation).
void PrepareWorld(World& world);
