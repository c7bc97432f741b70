#pragma once
// A tween set up in scene data on a UI object (a pulsing timer, a panel that slides in):
// Play starts it (or resumes it when paused), Pause holds it where it is. A fresh start
// begins from the value the object had when the tween first played.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"
#include "engine/tween/Tweens.h"

enum class UiTweenKind
{
    PunchScale = 0,
    PunchRotation = 1,
    Scale = 2,      // local scale to `to`
    AnchorPos = 3,  // anchored position to (to.x, to.y)
    Fade = 4,       // the object's CanvasGroup alpha to to.x
};

template <>
struct FieldTraits<UiTweenKind>
{
    static bool Read(const Json& v, UiTweenKind& out, LoadContext& ctx);
    static Json Write(const UiTweenKind& value, SaveContext& ctx);
};

class UiTween : public Component
{
public:
    UiTweenKind kind = UiTweenKind::Scale;
    Vector3 to{1.1f, 1.1f, 1.0f};
    Vector3 strength{0.2f, 0.2f, 0.2f};  // punches: scale units or Euler degrees
    float duration = 0.5f;               // seconds per loop
    float delay = 0.0f;
    Ease ease = Ease::InOutSine;
    int loops = 1;  // -1: forever
    TweenLoop loopType = TweenLoop::Restart;
    int vibrato = 10;
    float elasticity = 1.0f;
    bool playOnEnable = false;
    bool unscaledTime = false;

    void Play();
    void Pause();
    // Back to the first value, then playing from the start.
    void Restart();
    void Complete();
    void Kill();
    bool IsPlaying() const;
    bool IsPaused() const;

protected:
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    void CaptureOrigin();
    void ResetToOrigin();
    void StartNew();

    TweenId id;
    bool hasOrigin = false;
    Vector3 originScale;
    Quaternion originRotation;
    Vector2 originAnchor;
    float originAlpha = 1.0f;
    bool resumeOnEnable = false;  // was playing when the object was switched off
};
