/*
 * Runs one configured tween per component by handing its settings to Tweens and keeping the
 * returned id. Play is the centre: it resumes an active tween, or else saves or restores the
 * origin and calls StartNew. Restart, Complete and Kill clear the id, so the next Play is a fresh
 * start. Switching the object off pauses the tween and remembers whether it was playing. The kind
 * is also read from and written to JSON, by name.
 */
#include "engine/tween/UiTween.h"

#include "engine/core/GameObject.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Serialization.h"
#include "engine/core/World.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiRect.h"

namespace
{
// Indexed by UiTweenKind, so the order must follow that enum and not TweenKind, where AnchorPos
// comes before Scale.
const char* const KINDS[] = {"PunchScale", "PunchRotation", "Scale", "AnchorPos", "Fade"};
}

bool FieldTraits<UiTweenKind>::Read(const Json& v, UiTweenKind& out, LoadContext& ctx)
{
    // Takes the name or its index, so "Scale" and 2 both give Scale; on anything else `out` keeps
    // its value.
    for (int i = 0; i < 5; ++i)
        if ((v.is_string() && v.get<std::string>() == KINDS[i]) || (v.is_number_integer() && v.get<int>() == i)) {
            out = static_cast<UiTweenKind>(i);
            return true;
        }
    ctx.Problem(LogLevel::Warning, "tween kind is PunchScale, PunchRotation, Scale, AnchorPos or Fade, got %s",
                JsonFile::Preview(v).c_str());
    return false;
}

Json FieldTraits<UiTweenKind>::Write(const UiTweenKind& value, SaveContext&)
{
    const int i = static_cast<int>(value);
    return i >= 0 && i < 5 ? KINDS[i] : KINDS[0];
}

// Saves every value a kind can move, so there is still an origin to go back to when `kind` is
// changed after the first play.
void UiTween::CaptureOrigin()
{
    GameObject& o = Owner();
    originScale = o.LocalScale();
    originRotation = o.LocalRotation();
    if (UiRect* r = o.GetComponent<UiRect>())
        originAnchor = r->AnchoredPosition();
    if (CanvasGroup* g = o.GetComponent<CanvasGroup>())
        originAlpha = g->alpha;
    hasOrigin = true;
}

void UiTween::ResetToOrigin()
{
    GameObject& o = Owner();
    switch (kind) {
    case UiTweenKind::PunchScale:
    case UiTweenKind::Scale: o.SetLocalScale(originScale); break;
    case UiTweenKind::PunchRotation: o.SetLocalRotation(originRotation); break;
    case UiTweenKind::AnchorPos:
        if (UiRect* r = o.GetComponent<UiRect>())
            r->SetAnchoredPosition(originAnchor);
        break;
    case UiTweenKind::Fade:
        if (CanvasGroup* g = o.GetComponent<CanvasGroup>())
            g->alpha = originAlpha;
        break;
    }
}

void UiTween::StartNew()
{
    GameObject& o = Owner();
    switch (kind) {
    case UiTweenKind::PunchScale: id = Tweens::PunchScale(o, strength, duration, vibrato, elasticity); break;
    case UiTweenKind::PunchRotation: id = Tweens::PunchRotation(o, strength, duration, vibrato, elasticity); break;
    case UiTweenKind::Scale: id = Tweens::Scale(o, to, duration, ease); break;
    case UiTweenKind::AnchorPos: {
        UiRect* r = o.GetComponent<UiRect>();
        if (!r) {
            Log::WarningOnce(this, "UiTween on '%s': an anchored move needs a UiRect on the object", o.Name().c_str());
            return;
        }
        id = Tweens::AnchorPos(*r, {to.x, to.y}, duration, ease);
        break;
    }
    case UiTweenKind::Fade: {
        CanvasGroup* g = o.GetComponent<CanvasGroup>();
        if (!g) {
            Log::WarningOnce(this, "UiTween on '%s': a fade needs a CanvasGroup on the object", o.Name().c_str());
            return;
        }
        id = Tweens::Fade(*g, to.x, duration, ease);
        break;
    }
    }
    Tweens::SetDelay(id, delay);
    Tweens::SetLoops(id, loops, loopType);
    Tweens::SetUnscaled(id, unscaledTime);
}

void UiTween::Play()
{
    if (Tweens::IsActive(id)) {
        Tweens::Play(id);
        return;
    }
    // The second play of a scale from 1 to 1.1 first goes back to 1; without the reset it would
    // run from 1.1 to 1.1.
    if (!hasOrigin)
        CaptureOrigin();
    else
        ResetToOrigin();
    StartNew();
}

void UiTween::Pause()
{
    Tweens::Pause(id);
}

void UiTween::Restart()
{
    Tweens::Kill(id);
    id = {};
    Play();
}

void UiTween::Complete()
{
    Tweens::Complete(id);
    id = {};
}

void UiTween::Kill()
{
    Tweens::Kill(id);
    id = {};
}

bool UiTween::IsPlaying() const
{
    return Tweens::IsPlaying(id);
}
bool UiTween::IsPaused() const
{
    return Tweens::IsActive(id) && !Tweens::IsPlaying(id);
}

void UiTween::OnEnabled()
{
    if (playOnEnable || resumeOnEnable)
        Play();
    resumeOnEnable = false;
}

void UiTween::OnDisabled()
{
    // Must be read before the pause, after which IsPlaying is false. A tween paused by hand gives
    // false here and stays paused on enable unless playOnEnable is set.
    resumeOnEnable = Tweens::IsPlaying(id);
    Tweens::Pause(id);
}

void UiTween::OnDestroyed()
{
    Tweens::Kill(id);
}
