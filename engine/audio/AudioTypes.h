#pragma once
// Registers the audio types (AudioSource, AudioListener, mixer records) for scene data;
// the program calls it once at start.
void RegisterAudioTypes();
