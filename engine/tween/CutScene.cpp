/*
 * Counts time up to a set duration and then invokes onFinished. Play rewinds and starts, Update
 * adds the time, and Stop ends playing without invoking onFinished.
 */
#include "engine/tween/CutScene.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

void CutScene::OnAlive()
{
    if (!std::isfinite(duration) || duration < 0.0f) {
        Log::Warning("CutScene on '%s': duration %g is not 0 or more; 0 is used", Owner().Name().c_str(),
                     double(duration));
        duration = 0.0f;
    }
}

void CutScene::OnEnabled()
{
    if (playOnEnable && !playing)
        Play();
}

void CutScene::Play()
{
    elapsed = 0.0;
    playing = true;
}

void CutScene::Stop()
{
    playing = false;
}

void CutScene::Update(float dt)
{
    if (!playing)
        return;
    elapsed += unscaledTime ? Time::UnscaledDeltaTime() : dt;
    if (elapsed >= double(duration)) {
        elapsed = duration;
        // Cleared before the callbacks run, so one of them can call Play to start over.
        playing = false;
        onFinished.Invoke();
    }
}
