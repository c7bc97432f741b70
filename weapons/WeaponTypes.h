#pragma once
// Registers the guns, the bullet and the bullet pool with their fields and operations.

void RegisterWeaponTypes();
