#pragma once
// GL objects outside the device (the UI drawer's, the developer panel's) belong to the
// context they were made in. Their owners register how to free them; the window runs each
// before its context goes, so a later window's context builds them afresh.

namespace GlContext
{
using Release = void (*)();
// Registered once; asking again for the same function changes nothing.
void OnClosing(Release release);
// By the window, with the closing context still current.
void Closing();
}  // namespace GlContext
