#pragma once
// Adapts every UI canvas to wide phone screens once, when it comes alive: past
// `referenceAspectRatio` the canvas scalers follow the screen's height more than its width.

#include "engine/core/Component.h"

class ScreenResolutionHandler : public Component
{
public:
    float referenceAspectRatio = 1.5f;  // width / height up to which nothing changes

    // Set when one comes alive; the last one wins.
    static inline Handle<ScreenResolutionHandler> Instance;

    // Sets the width-or-height match of every canvas scaler of the loaded scenes, inactive
    // ones included, from the screen's shape.
    void setCanvasScalers();
    // The match for a screen of this width / height, or a negative value: leave the scalers as authored.
    float MatchFor(float aspect) const;

protected:
    void OnAlive() override;
};
