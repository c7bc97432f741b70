#pragma once
// The level HUD: the mission countdown with its clock icon, the failure message, the
// reward figures of a completed mission, and the HUD groups the match switches on. The
// mission controller reaches it through `canvas`.

#include <string_view>
#include <vector>

#include "core/GameManager.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

class GameObject;
class Image;
class Text;
class UiTween;

class LevelCanvas : public Component, public MissionHud
{
public:
    static constexpr const char* NO_CANVAS = GameManager::NO_LEVEL_HUD;
    static constexpr const char* TIMER_OBJECT = "Timer";  // the countdown text's object

    static inline Handle<LevelCanvas> canvas;  // the registered level HUD

    Handle<Text> timerText;
    Handle<Text> failedText;
    Handle<Text> challengeReward;
    Handle<Text> healthRewardTxt;
    Handle<Text> timeRewardTxt;
    Handle<Image> clockImage;
    std::vector<Handle<GameObject>> hud;  // groups switched on when the match starts

    // The registered HUD, or none (logged once per scene) when the scene has none.
    static LevelCanvas* Canvas();

    void EnableHud() override;
    void SetTimeToText(float time, bool enable) override;
    void ShowReward(int levelReward, int healthReward, int timeReward) override;
    void SetFailedText(std::string_view msg) override;
    UiTween* TimerTween() override;

protected:
    void OnAlive() override;
    void OnFirstFrame() override;
    void OnDestroyed() override;

private:
    void FindClockImage();
    void FindTimerTween();

    Handle<UiTween> timerTween;     // on the countdown text or below it
    Handle<Image> timerBox;         // the backing on the countdown text's parent, if any
    long shownSeconds = -1;         // what the countdown text shows now, in whole seconds
    const Text* shownOn = nullptr;  // the text it was written on; compared, never read
};

// Writes `time` as "mm:ss" into `out`, seconds rounded to the nearest, halves to even; a
// negative or undefined time shows 00:00. The length written.
size_t FormatCountdown(float time, char (&out)[24]);
