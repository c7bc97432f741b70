#pragma once
// Short messages over the game that open, stack in slots, and close by themselves.

#include <string_view>

#include "engine/core/Component.h"

class NotificationManager : public Component
{
public:
    // The registered manager, else the scene's first one; nullptr (with its fixed error
    // line) when the scene has none.
    static NotificationManager* Instance();

    void ShowMainNotification(std::string_view text);
    void SmallNotifNormal(std::string_view text);
    void SmallNotifNormalScaleable(std::string_view text, bool val);
};
