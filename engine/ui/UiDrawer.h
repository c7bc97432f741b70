#pragma once
// Draws a world's UI over the 3D scene with OpenGL 3.3: one batched pass of coloured
// and textured quads (pictures, and glyphs from a DejaVu Sans atlas) per frame.
// Registered as an overlay by the UI system; needs a current GL context.

// The overlay entry point: `context` is the UiSystem to draw.
void DrawUiOverlay(void* context, int widthPixels, int heightPixels);
// Frees the GL objects (before the context goes away).
void ReleaseUiDrawer();

// Draw calls and quads of the last UI frame drawn, for benchmarks.
struct UiDrawStats
{
    int drawCalls = 0;
    int quads = 0;
};
UiDrawStats LastUiDrawStats();
