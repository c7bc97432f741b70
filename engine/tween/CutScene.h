#pragma once
// A stand-in for an authored cut-scene: it has a length read from scene data, plays for
// that long and then calls onFinished. The mission reads its duration to time the start.

#include "engine/core/Component.h"
#include "engine/core/EventList.h"

class CutScene : public Component
{
public:
    float duration = 0.0f;  // seconds
    bool playOnEnable = false;
    bool unscaledTime = false;
    EventList onFinished;

    float Duration() const { return duration; }
    void Play();
    void Stop();
    bool IsPlaying() const { return playing; }
    float PlayedTime() const { return float(elapsed); }

protected:
    void OnAlive() override;
    void OnEnabled() override;
    void Update(float dt) override;

private:
    double elapsed = 0.0;  // summed in double so that 150 frames of 1/60 s reach 2.5 s
    bool playing = false;
};
