#pragma once
// Registers the camera rig for scene data; the program calls it once at start.
void RegisterCameraTypes();
