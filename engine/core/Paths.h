#pragma once
// The per-user data folder of the game (save file, settings).

#include <string>

namespace Paths
{
// --data-dir, else $STREETPAINT_DATA_DIR, else $XDG_DATA_HOME/streetpaint, else ~/.local/share/streetpaint.
const std::string& PersistentDataPath();
void SetPersistentDataPath(std::string dir);
// Creates the folder (and parents) when missing; false with a logged reason on failure.
bool EnsureDirectory(const std::string& dir);
}  // namespace Paths
