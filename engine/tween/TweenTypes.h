#pragma once
// Registers the tween folder's components for scene data: UiTween and CutScene.
void RegisterTweenTypes();
