#pragma once
// 2D layers drawn over the 3D scene each frame (the UI draws itself through this).
using OverlayDrawer = void (*)(void* context, int widthPixels, int heightPixels);
namespace Overlay { void Add(OverlayDrawer drawer, void* context, int order); void Remove(OverlayDrawer drawer, void* context); void DrawAll(int widthPixels, int heightPixels); }
