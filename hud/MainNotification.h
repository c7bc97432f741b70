#pragma once
// A large message ("Enemy Down"); the manager stacks these downwards.

#include "hud/GameplayNotification.h"

class MainNotification : public GameplayNotification
{};
