/*
 * Keeps one level canvas registered and shows the mission's countdown, rewards and failure message
 * on it. OnAlive claims the static handle and looks up the clock and backing images from the
 * assigned timerText; OnFirstFrame may then switch to the scene's "Timer" text and looks for the
 * tween there. After that SetTimeToText drives the countdown, rewriting the text only when the
 * displayed second or the text object changes. The widgets are held by handles and tested before
 * use, so a partly filled HUD still works.
 */
#include "hud/LevelCanvas.h"

#include <charconv>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/tween/UiTween.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace
{
constexpr long MAX_SHOWN_SECONDS = 2000000000L;  // far beyond any countdown; keeps the text short

// The missing HUD is reported once per scene: the countdown asks every frame.
class MissingLevelCanvasReport : public WorldSystem
{
public:
    bool reported = false;
    void SceneUnloading(Scene&) override { reported = false; }
    void SceneLoaded(Scene&) override { reported = false; }
};

// Nearest whole second, halves to the even one.
long RoundHalfEven(float time)
{
    const double d = time;
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(d > 0.0))
        return 0;
    // Must come before the cast below: converting infinity or a value too large for long is
    // undefined.
    if (d >= double(MAX_SHOWN_SECONDS))
        return MAX_SHOWN_SECONDS;
    const double whole = std::floor(d);
    const double rest = d - whole;
    long t = static_cast<long>(whole);
    // A tie goes up only from an odd number: 2.5 stays 2, while 3.5 becomes 4.
    if (rest > 0.5 || (rest == 0.5 && t % 2 != 0))
        ++t;
    return t;
}

// At least two digits, zero-padded.
char* WriteTwoDigits(char* p, char* end, long value)
{
    // to_chars writes no leading zero, so 7 needs one to become "07". Values must not be negative.
    if (value < 10)
        *p++ = '0';
    return std::to_chars(p, end, value).ptr;
}

void SetNumber(Text* text, int value)
{
    if (!text)
        return;
    // The longest int, -2147483648, takes 11 characters. to_chars adds no terminator, hence the
    // explicit length.
    char buffer[16];
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    text->SetText(std::string_view(buffer, size_t(end - buffer)));
}
}  // namespace

size_t FormatCountdown(float time, char (&out)[24])
{
    // Rounding comes before the split, so seconds never show as 60: 119.5 becomes 120 and gives
    // "02:00". Minutes are not wrapped into hours; the cap keeps them to 8 digits, so 11
    // characters at most go into `out`, without a terminator.
    const long t = RoundHalfEven(time);
    char* p = WriteTwoDigits(out, out + sizeof out, t / 60);
    *p++ = ':';
    p = WriteTwoDigits(p, out + sizeof out, t % 60);
    return size_t(p - out);
}

LevelCanvas* LevelCanvas::Canvas()
{
    if (LevelCanvas* c = canvas.Get())
        return c;
    if (World* world = World::CurrentOrNull()) {
        MissingLevelCanvasReport& report = world->System<MissingLevelCanvasReport>();
        if (!report.reported) {
            report.reported = true;
            Log::Write(LogLevel::Warning, NO_CANVAS);
        }
    }
    return nullptr;
}

void LevelCanvas::OnAlive()
{
    LevelCanvas* live = canvas.Get();
    // The first live canvas wins. A second one destroys its object and returns before touching the
    // handle.
    if (live && live != this) {
        Destroy(Owner());
        return;
    }
    canvas = this;
    FindClockImage();
}

void LevelCanvas::OnDestroyed()
{
    // A rejected duplicate also ends up here, and must not unregister the canvas that is still
    // live.
    if (canvas.Holds(this))
        canvas.Reset();
}

void LevelCanvas::OnFirstFrame()
{
    // The countdown is the scene's "Timer" text, whatever the HUD was given.
    if (GameObject* timer = GetWorld().FindObject(TIMER_OBJECT)) {
        if (Text* text = timer->GetComponent<Text>())
            timerText = text;
        else
            Log::Warning("LevelCanvas on '%s': the object \"%s\" has no Text; the assigned timerText is kept",
                         Owner().Name().c_str(), TIMER_OBJECT);
    }
    if (!timerText)
        Log::Warning("LevelCanvas on '%s': no timerText; the countdown is not shown", Owner().Name().c_str());
    // Runs after timerText is settled, since the search starts from that text's object.
    FindTimerTween();
}

void LevelCanvas::FindClockImage()
{
    const Text* text = timerText.Get();
    if (!text)
        return;
    // An assigned clockImage is kept when the search finds none.
    if (Image* image = text->Owner().FindInChildren<Image>(true))
        clockImage = image;
    if (GameObject* parent = text->Owner().Parent())
        timerBox = parent->GetComponent<Image>();
}

void LevelCanvas::FindTimerTween()
{
    timerTween.Reset();
    if (const Text* text = timerText.Get())
        if (UiTween* tween = text->Owner().FindInChildren<UiTween>(true))
            timerTween = tween;
}

void LevelCanvas::EnableHud()
{
    for (const Handle<GameObject>& group : hud)
        if (GameObject* o = group.Get())
            o->SetActive(true);
}

void LevelCanvas::SetTimeToText(float time, bool enable)
{
    if (Text* text = timerText.Get()) {
        const long seconds = RoundHalfEven(time);
        // Rounded times are never negative, so the initial -1 forces the first write. Comparing
        // the text as well covers a timerText that was swapped within the same second.
        if (seconds != shownSeconds || text != shownOn) {
            char buffer[24];
            text->SetText(std::string_view(buffer, FormatCountdown(time, buffer)));
            shownSeconds = seconds;
            shownOn = text;
        }
        text->SetEnabled(enable);
    }
    if (Image* clock = clockImage.Get())
        clock->SetEnabled(enable);
    // The box behind the countdown goes with it.
    if (Image* box = timerBox.Get())
        box->SetEnabled(enable);
}

void LevelCanvas::ShowReward(int levelReward, int healthReward, int timeReward)
{
    SetNumber(challengeReward.Get(), levelReward);
    SetNumber(healthRewardTxt.Get(), healthReward);
    SetNumber(timeRewardTxt.Get(), timeReward);
}

void LevelCanvas::SetFailedText(std::string_view msg)
{
    if (Text* text = failedText.Get())
        text->SetText(msg);
    else
        Log::WarningOnce(this, "LevelCanvas on '%s': no failedText to show \"%.*s\"", Owner().Name().c_str(),
                         int(msg.size()), msg.data());
}

UiTween* LevelCanvas::TimerTween()
{
    return timerTween.Get();
}
