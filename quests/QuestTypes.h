#pragma once

// Registers the quest model, the runner, its manager and the objective kinds, and lets the
// mission controller reach the quest manager.
void RegisterQuestTypes();
