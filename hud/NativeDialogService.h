#pragma once
// The device's yes/no dialog, as the desktop has it: a modal panel of the game's own on
// a canvas above everything, whose "yes" opens the request's web page. Headless runs
// only log the request.

#include "engine/core/Component.h"
#include "hud/NativeDialog.h"

class GameObject;
class World;

namespace NativeDialogService
{
// Shows the panel in the current world when a window draws it; else logs the request.
void Show(const NativeDialog& request);
// Builds the panel in `world` whether or not anything draws it; nullptr when it cannot.
GameObject* ShowPanel(World& world, const NativeDialog& request);
}  // namespace NativeDialogService

// The panel's own answer handling; lives on the panel's root and ends with it.
class DialogPanel : public Component
{
public:
    std::string urlString;  // opened by Yes() when set

    void Yes();
    void No();
};
