#pragma once
// The time of day: a 24-hour game clock that lights the scene every frame. It turns the
// sun, blends the fog, sun, moon and ambient colours and the sky's exposure between
// midnight and noon, switches the street lights of the dark hours, refreshes the
// reflection probe now and then and shows the clock ("hh:mm") on a HUD text.
// Lives on any object of a level scene, usually the one holding the environment.

#include <vector>

#include "effects/ColorGradient.h"
#include "effects/TimeSpan.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

class GameObject;
class Light;
class Material;
class ReflectionProbe;
class Text;

class DayNightCycle : public Component
{
public:
    static constexpr float DAY_LENGTH = 86400.0f;       // clock seconds
    static constexpr float NOON = 43200.0f;             // clock seconds
    static constexpr float PROBE_INTERVAL = 1000.0f;    // clock seconds between probe refreshes
    static constexpr float DARK_ENDS = 17000.0f;        // the dark hours end here (04:43)...
    static constexpr float DARK_STARTS = 70000.0f;      // ...and start again here (19:26)
    static constexpr float SUN_NIGHT_INTENSITY = 0.5f;  // sun intensity at midnight...
    static constexpr float SUN_NOON_INTENSITY = 2.5f;   // ...and at noon
    static constexpr float NIGHT_EXPOSURE = 0.1f;       // sky "_Exposure" at midnight...
    static constexpr float NOON_EXPOSURE = 1.5f;        // ...and at noon

    float time = 0.0f;         // clock seconds since midnight: 43200 is noon
    float updateTimer = 0.0f;  // clock seconds since the last probe refresh
    TimeSpan currTime;         // `time` as a time span, for the text
    Handle<GameObject> sunTransform;
    Handle<Light> sunLight;
    Handle<Light> nightLight;                    // the moon
    std::vector<Handle<Light>> extaNightLights;  // on in the dark hours
    Handle<Text> timeText;
    int days = 0;            // completed days
    float intensity = 0.0f;  // daylight: 0 at midnight, 1 at noon
    Color fogDay{0.5f, 0.5f, 0.5f, 1.0f};
    Color fogNight{0.0f, 0.0f, 1.0f, 1.0f};
    ColorGradient sunColor;      // over the squared daylight factor
    ColorGradient moonColor;     // likewise
    ColorGradient aimbentColor;  // likewise: the ambient light
    int speed = 0;               // clock seconds per game second; 0 stands the clock still
    Material* skyMat = nullptr;  // its "_Exposure" is driven
    Handle<ReflectionProbe> refProbe;
    bool day = false;  // true in the dark hours, despite its name

    // One clock step by this frame's time, then the lighting for the new time.
    void ChangeTime();
    // The clock to midnight, or to noon, and the lighting with it.
    void ChangeToNight();
    void ChangeToDay();

protected:
    void Update(float dt) override;

private:
    void Advance(float delta);
    void ShowClock();
    void ApplyLighting(float f);
    void SwitchNightLights();

    int shownMinute = -1;  // minute of the day on `shownOn`, -1 before the first
    Handle<Text> shownOn;
    char clockText[8] = {};
};
