/*
 * Runs a day clock and derives the scene's light from it. Update leads through ChangeTime to
 * Advance, which repairs bad values, moves the clock, refreshes the probe and night lights at
 * intervals, then sets the clock text, the sun's angle and the lighting. ChangeToNight and
 * ChangeToDay set the time and take the same path. References that are not set are reported and
 * skipped, so the rest still updates.
 */
#include "effects/DayNightCycle.h"

#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Text.h"

namespace
{
// Two digits of 0..99 at `out`.
void TwoDigits(char* out, int value)
{
    out[0] = char('0' + value / 10 % 10);
    out[1] = char('0' + value % 10);
}
}  // namespace

void DayNightCycle::Update(float)
{
    ChangeTime();
}

void DayNightCycle::ChangeTime()
{
    if (speed < 0) {
        Log::WarningOnce(this, "DayNightCycle on '%s': speed %d would run the clock backwards; it stands still",
                         Owner().Name().c_str(), speed);
        // A step of zero still refreshes text, sun and colours from the present time.
        Advance(0.0f);
        return;
    }
    Advance(GetWorld().Time().deltaTime * static_cast<float>(speed));
}

// The fog is set last because ChangeTime already blended it for the new time; this puts the pure
// night colour in place until the next update.
void DayNightCycle::ChangeToNight()
{
    time = 0.0f;
    ChangeTime();
    RenderSystem::Of(GetWorld()).settings.fogColor = fogNight;
}

void DayNightCycle::ChangeToDay()
{
    time = NOON;
    ChangeTime();
    RenderSystem::Of(GetWorld()).settings.fogColor = fogDay;
}

// Moves the clock by `delta` game seconds, already scaled by speed. The order matters: the checks
// come before the sums, and the lighting uses the time after the wrap.
void DayNightCycle::Advance(float delta)
{
    // A clock that is no number would turn every light into one; start the day over.
    if (!std::isfinite(time) || time < 0.0f) {
        Log::WarningOnce(this, "DayNightCycle on '%s': time %g is no clock time (0 to 86400 seconds); back to midnight",
                         Owner().Name().c_str(), static_cast<double>(time));
        time = 0.0f;
    }
    if (!std::isfinite(updateTimer)) {
        Log::WarningOnce(this, "DayNightCycle on '%s': updateTimer is not a number; starts again at 0",
                         Owner().Name().c_str());
        updateTimer = 0.0f;
    }
    if (!std::isfinite(delta) || delta < 0.0f)
        delta = 0.0f;

    time += delta;
    // Past the end the clock restarts at exactly 0 and the excess is dropped. The day count stops
    // at the largest int, as going beyond it would overflow.
    if (time > DAY_LENGTH) {
        time = 0.0f;
        if (days < std::numeric_limits<int>::max())
            ++days;
    }
    // Counts game seconds like the clock, so a higher speed refreshes the probe more often in real
    // time.
    updateTimer += delta;
    if (updateTimer > PROBE_INTERVAL) {
        if (ReflectionProbe* probe = refProbe.Get())
            probe->RenderProbe();
        else
            Log::WarningOnce(this, "DayNightCycle on '%s': no reflection probe (refProbe) to refresh",
                             Owner().Name().c_str());
        updateTimer = 0.0f;
        // Still the previous step's `day`: the lights follow the dark hours one refresh late.
        SwitchNightLights();
    }
    // True in the dark hours, in spite of its name: before DARK_ENDS or after DARK_STARTS.
    // SwitchNightLights turns the extra lights on with it.
    day = time < DARK_ENDS || time > DARK_STARTS;

    currTime = TimeSpan::FromSeconds(time);
    ShowClock();

    // The angle is 0 at half of NOON and makes one full turn per DAY_LENGTH.
    if (GameObject* sun = sunTransform.Get())
        sun->SetRotation(Quaternion::Euler((time - NOON / 2.0f) / DAY_LENGTH * 360.0f, 0.0f, 0.0f));
    else
        Log::WarningOnce(this, "DayNightCycle on '%s': no sunTransform to turn", Owner().Name().c_str());

    // Rises in a straight line from 0 at midnight to 1 at NOON and falls again after it. Squaring
    // keeps the dim hours darker: at half of NOON the value is 0.5, and the lighting gets 0.25.
    intensity = time < NOON ? 1.0f - (NOON - time) / NOON : 1.0f + (NOON - time) / NOON;
    ApplyLighting(intensity * intensity);
}

void DayNightCycle::ShowClock()
{
    Text* text = timeText.Get();
    if (!text) {
        Log::WarningOnce(this, "DayNightCycle on '%s': no timeText to show the clock on", Owner().Name().c_str());
        return;
    }
    // Hours and minutes of the day: the text never carries a day count, not even for
    // a clock that stands exactly at the end of the day.
    const int minute = currTime.Hours() * 60 + currTime.Minutes();
    // The text is set only when the minute changes or another text object is assigned, which would
    // not show the current time yet.
    if (minute == shownMinute && shownOn.Get() == text)
        return;
    shownMinute = minute;
    shownOn = text;
    // Minute 425 gives 425 / 60 = 7 and 425 % 60 = 5, so "07:05". The view below carries its
    // length, so no end mark is needed.
    TwoDigits(clockText, minute / 60);
    clockText[2] = ':';
    TwoDigits(clockText + 3, minute % 60);
    text->SetText(std::string_view(clockText, 5));
}

// `f` is the share of full daylight, 0 for night and 1 for noon, and drives fog, sun, moon,
// ambient light and sky together.
void DayNightCycle::ApplyLighting(float f)
{
    RenderSettings& settings = RenderSystem::Of(GetWorld()).settings;
    settings.fogColor = Color::Lerp(fogNight, fogDay, f);

    ::Light* sun = sunLight.Get();
    if (sun)
        sun->intensity = SUN_NIGHT_INTENSITY + (SUN_NOON_INTENSITY - SUN_NIGHT_INTENSITY) * f;
    else
        Log::WarningOnce(this, "DayNightCycle on '%s': no sunLight to drive", Owner().Name().c_str());

    if (::Light* moon = nightLight.Get()) {
        // Without keys Evaluate would return white, so an empty gradient leaves the present colour
        // alone.
        if (!moonColor.Empty())
            moon->color = moonColor.Evaluate(f);
        else
            Log::WarningOnce(this, "DayNightCycle on '%s': moonColor has no colour keys; the moon keeps its colour",
                             Owner().Name().c_str());
    } else {
        Log::WarningOnce(this, "DayNightCycle on '%s': no nightLight (the moon) to colour", Owner().Name().c_str());
    }

    if (sun) {
        if (!sunColor.Empty())
            sun->color = sunColor.Evaluate(f);
        else
            Log::WarningOnce(this, "DayNightCycle on '%s': sunColor has no colour keys; the sun keeps its colour",
                             Owner().Name().c_str());
    }

    if (!aimbentColor.Empty())
        settings.ambientLight = aimbentColor.Evaluate(f);
    else
        Log::WarningOnce(this, "DayNightCycle on '%s': aimbentColor has no colour keys; the ambient light stays",
                         Owner().Name().c_str());

    if (skyMat)
        skyMat->SetFloat(PROP_EXPOSURE, NIGHT_EXPOSURE + (NOON_EXPOSURE - NIGHT_EXPOSURE) * f);
    else
        Log::WarningOnce(this, "DayNightCycle on '%s': no skyMat whose \"_Exposure\" to drive", Owner().Name().c_str());
}

// Switches the whole object that owns the light, so whatever else sits on it goes on and off too.
void DayNightCycle::SwitchNightLights()
{
    for (const Handle<::Light>& handle : extaNightLights) {
        if (::Light* light = handle.Get())
            light->Owner().SetActive(day);
        else
            Log::WarningOnce(this, "DayNightCycle on '%s': an entry of extaNightLights is missing or was destroyed",
                             Owner().Name().c_str());
    }
}
