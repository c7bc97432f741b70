#pragma once
// Registers the UI components and their fields for scene data: UiRect, Canvas,
// CanvasScaler, CanvasGroup, Graphic, Image, Text, Button, Slider and the touch controls.
void RegisterUiTypes();
