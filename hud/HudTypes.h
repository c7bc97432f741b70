#pragma once
// Registers the player HUD.

void RegisterHudTypes();
