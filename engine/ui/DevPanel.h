#pragma once
// A developer overlay drawn with Dear ImGui over the game: frame time, the world's
// clock and object count, UI draw figures and the named inputs. It starts closed, so
// first starts and screenshots show the game; F1 opens and closes it. The program installs
// it in windowed runs; headless it does nothing.

namespace DevPanel
{
void Install();    // joins the overlay layers, above the UI
void Uninstall();  // before the GL context goes away; the next install starts closed again
bool Visible();
void SetVisible(bool visible);

// Game code can add its own section: called inside the panel's window with ImGui current.
using Section = void (*)(void* context);
void AddSection(const char* title, Section section, void* context);
void RemoveSection(Section section, void* context);
}  // namespace DevPanel
