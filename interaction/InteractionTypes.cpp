#include "interaction/InteractionTypes.h"

void RegisterInteractionTypes() {}
