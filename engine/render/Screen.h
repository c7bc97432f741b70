#pragma once
// The window's size in pixels. The windowed backend keeps it current; headless it is
// whatever was set last (1280 x 720 at start).

namespace Screen
{
int Width();
int Height();
bool FullScreen();
// For backends and tests.
void SetSize(int widthPixels, int heightPixels);
void SetFullScreen(bool value);
}  // namespace Screen
