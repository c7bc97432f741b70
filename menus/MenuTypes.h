#pragma once

// Registers the menus' components for scene data.
void RegisterMenuTypes();
