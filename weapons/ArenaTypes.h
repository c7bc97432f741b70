#pragma once
// Registers the arena's own components: the fire driver that stands in for the player's
// firing controller there.

void RegisterArenaTypes();
