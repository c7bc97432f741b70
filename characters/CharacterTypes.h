#pragma once
// Registers the characters' components, records and state behaviours.

void RegisterCharacterTypes();
