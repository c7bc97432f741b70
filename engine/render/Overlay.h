#pragma once
// 2D layers drawn over the 3D scene each frame (the UI draws itself through this).

using OverlayDrawer = void (*)(void* context, int widthPixels, int heightPixels);

namespace Overlay
{
// Adds a layer (or moves it to `order`); layers draw by ascending order, later ones on top.
void Add(OverlayDrawer drawer, void* context, int order);
void Remove(OverlayDrawer drawer, void* context);
// Called by the renderer once the 3D frame is drawn.
void DrawAll(int widthPixels, int heightPixels);
}  // namespace Overlay
