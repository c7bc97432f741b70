#pragma once
// Registers the arena's own components: the player's play aids there (pointer capture
// and the body's pose for the held gun).

void RegisterArenaTypes();
