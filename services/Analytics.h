#pragma once
// The analytics hook: one object kept across scene changes (a later duplicate removes
// itself). Screen hits are recorded in the service log; sending them to the
// collection service comes with the service's settings.

#include <string_view>

#include "engine/core/Component.h"

class Analytics : public Component
{
public:
    static Analytics* Instance();

    void LogScreen(std::string_view title);

protected:
    void OnAlive() override;
};

void RegisterServiceTypes();
