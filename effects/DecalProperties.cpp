#include "effects/DecalProperties.h"
