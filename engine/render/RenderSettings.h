#pragma once
// The scene's lighting environment: fog, ambient light and the sky material (whose
// "_Exposure" sets how bright the sky is). One per world; `RenderSettings::Current()`
// reads the current world's. A `RenderEnvironment` in scene data sets it at load.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/RenderMembership.h"

class Material;

struct RenderSettings
{
    bool fog = true;
    Color fogColor = Color::FromBytes(178, 204, 226);
    float fogDensity = 0.012f;  // exponential-squared fog, per metre
    Color ambientLight = Color::FromBytes(110, 118, 132);
    Material* skybox = nullptr;    // nullptr: the built-in "Sky"
    bool shadows = true;           // the sun casts shadows
    float shadowDistance = 30.0f;  // metres around the view that get them

    Material& Sky() const;
    float SkyExposure() const;
    static RenderSettings& Current();
};

// Scene data for the render settings; applied when it comes alive and when enabled.
class RenderEnvironment : public Component
{
public:
    bool fog = true;
    Color fogColor = Color::FromBytes(178, 204, 226);
    float fogDensity = 0.012f;
    Color ambientLight = Color::FromBytes(110, 118, 132);
    Material* skybox = nullptr;
    bool shadows = true;
    float shadowDistance = 30.0f;

    void Apply();

protected:
    void OnEnabled() override { Apply(); }
};

// Stand-in for a reflection probe: re-rendering takes a snapshot of the sky and ambient
// colours, which lit materials use as a faint reflection until the next refresh.
class ReflectionProbe : public Component
{
public:
    float intensity = 1.0f;
    int renderCount = 0;
    Color capturedColor = Color::Black;

    // Returns an id for the refresh, as probes usually do.
    int RenderProbe();

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    RenderMembership membership;
};
