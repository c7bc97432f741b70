#include "engine/tween/CutScene.h"

#include <cmath>

#include "engine/tween/UiTween.h"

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

void CutScene::Stop() { playing = false; }

void CutScene::Update(float dt)
{
    if (!playing)
        return;
    elapsed += unscaledTime ? Time::UnscaledDeltaTime() : dt;
    if (elapsed >= double(duration)) {
        elapsed = duration;
        playing = false;
        onFinished.Invoke();
    }
}

void RegisterTweenTypes()
{
    RegisterComponent<UiTween>("UiTween")
        .Field("kind", &UiTween::kind)
        .Field("to", &UiTween::to)
        .Field("strength", &UiTween::strength)
        .Field("duration", &UiTween::duration)
        .Field("delay", &UiTween::delay)
        .Field("ease", &UiTween::ease)
        .Field("loops", &UiTween::loops)
        .Field("loopType", &UiTween::loopType)
        .Field("vibrato", &UiTween::vibrato)
        .Field("elasticity", &UiTween::elasticity)
        .Field("playOnEnable", &UiTween::playOnEnable)
        .Field("unscaledTime", &UiTween::unscaledTime)
        .Method("Play", &UiTween::Play)
        .Method("Pause", &UiTween::Pause)
        .Method("Restart", &UiTween::Restart)
        .Method("Complete", &UiTween::Complete)
        .Method("Kill", &UiTween::Kill);
    RegisterComponent<CutScene>("CutScene")
        .Field("duration", &CutScene::duration)
        .Field("playOnEnable", &CutScene::playOnEnable)
        .Field("unscaledTime", &CutScene::unscaledTime)
        .Field("onFinished", &CutScene::onFinished)
        .Method("Play", &CutScene::Play)
        .Method("Stop", &CutScene::Stop);
}
