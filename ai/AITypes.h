#pragma once

// Registers the AI brain, its shooting and their companions for scene data.
void RegisterAITypes();
