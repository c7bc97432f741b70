#include "menus/MenuTypes.h"

void RegisterMenuTypes() {}
