/*
 * Keeps the window's size and full-screen flag in process-wide variables.
 */
#include "engine/render/Screen.h"

namespace
{
int width = 1280;
int height = 720;
bool fullScreen = false;
}  // namespace

int Screen::Width()
{
    return width;
}
int Screen::Height()
{
    return height;
}
bool Screen::FullScreen()
{
    return fullScreen;
}

void Screen::SetSize(int widthPixels, int heightPixels)
{
    // Sizes of 0 or less become 1, so dividing by them stays possible.
    width = widthPixels > 0 ? widthPixels : 1;
    height = heightPixels > 0 ? heightPixels : 1;
}

void Screen::SetFullScreen(bool value)
{
    fullScreen = value;
}
