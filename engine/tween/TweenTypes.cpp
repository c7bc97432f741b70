/*
 * Registers UiTween and CutScene under text names and ties further names to their fields and
 * methods through member pointers. RegisterTweenTypes does it all in one call.
 */
#include "engine/tween/TweenTypes.h"

#include "engine/core/Serialization.h"
#include "engine/tween/CutScene.h"
#include "engine/tween/UiTween.h"

void RegisterTweenTypes()
{
    // Scene data refers to these strings, so changing one breaks scenes that use it, while a C++
    // member can be renamed if its string stays.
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
    // The running state, elapsed and playing, is not bound here.
    RegisterComponent<CutScene>("CutScene")
        .Field("duration", &CutScene::duration)
        .Field("playOnEnable", &CutScene::playOnEnable)
        .Field("unscaledTime", &CutScene::unscaledTime)
        .Field("onFinished", &CutScene::onFinished)
        .Method("Play", &CutScene::Play)
        .Method("Stop", &CutScene::Stop);
}
