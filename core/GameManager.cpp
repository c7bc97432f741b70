#include "core/GameManager.h"
