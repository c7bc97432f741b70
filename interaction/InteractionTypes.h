#pragma once

// Registers the interactables' records and components for scene data.
void RegisterInteractionTypes();
