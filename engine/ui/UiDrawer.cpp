#include "engine/ui/UiDrawer.h"

void DrawUiOverlay(void*, int, int) {}
void ReleaseUiDrawer() {}
