/*
 * Runs tweens that move a target's scale, rotation, anchored position or alpha over time. The
 * functions in Tweens pick the system of the target's world, take a slot through Start and return
 * an id; the setters look the slot up again by that id. AfterUpdates advances the slots, with
 * Capture reading the start value and Apply writing the current one, then frees finished slots and
 * calls their callbacks. An id holds a system serial, a slot number and a generation, so an
 * outdated one finds nothing and calls with it do nothing.
 */
#include "engine/tween/Tweens.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Serialization.h"
#include "engine/core/World.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiRect.h"

namespace
{
constexpr size_t WARM_SLOTS = 64;

TweenSystem& Current()
{
    return World::Current().System<TweenSystem>();
}

// Live tween systems, so an id finds its own world's tween; main thread only.
std::vector<TweenSystem*>& LiveSystems()
{
    static std::vector<TweenSystem*> systems;
    return systems;
}
// Each new system takes the next number, so ids from a destroyed world do not match a later one.
uint32_t nextSerial = 1;

// A tween runs in the world of the object it moves, whichever world is current.
TweenSystem& SystemOf(const Object& target)
{
    if (auto* o = dynamic_cast<const GameObject*>(&target))
        return o->GetWorld().System<TweenSystem>();
    if (auto* c = dynamic_cast<const Component*>(&target))
        return c->GetWorld().System<TweenSystem>();
    // An object that is neither a GameObject nor a Component offers no world here, so the current
    // one is used.
    return Current();
}

TweenSystem::Slot* FindSlot(TweenId id)
{
    TweenSystem* sys = TweenSystem::Of(id);
    return sys ? sys->Find(id) : nullptr;
}

float SafeDuration(float d, const char* what)
{
    // Catches NaN and infinity as well as negative values. A duration of 0 jumps to the end on the
    // tween's first step.
    if (!std::isfinite(d) || d < 0.0f) {
        Log::Warning("tween %s: duration %g is not 0 or more; it finishes at once", what, double(d));
        return 0.0f;
    }
    return d;
}

Vector3 Lerp3(Vector3 a, Vector3 b, float t)
{
    return a + (b - a) * t;
}
}  // namespace

Vector3 PunchOffset(Vector3 strength, float progress, int vibrato, float elasticity)
{
    // Exactly zero at both ends, where the sine could leave a small rounding error and the target
    // would not return to its start.
    if (progress <= 0.0f || progress >= 1.0f)
        return {};
    const float swings = float(vibrato < 1 ? 1 : vibrato);
    // Makes vibrato full swings that fade out in a straight line, with elasticity scaling only the
    // backward halves. With vibrato 2 and elasticity 0.5, progress 0.125 gives 1 * 0.875 of the
    // strength, and progress 0.375 gives -0.5 * 0.625 = -0.3125 of it.
    float wave = std::sin(progress * swings * 2.0f * Mathf::PI);
    if (wave < 0.0f)
        wave *= Mathf::Clamp01(elasticity);
    return strength * (wave * (1.0f - progress));
}

bool FieldTraits<TweenLoop>::Read(const Json& v, TweenLoop& out, LoadContext& ctx)
{
    if ((v.is_string() && v.get<std::string>() == "Restart") || (v.is_number_integer() && v.get<int>() == 0)) {
        out = TweenLoop::Restart;
        return true;
    }
    if ((v.is_string() && v.get<std::string>() == "Yoyo") || (v.is_number_integer() && v.get<int>() == 1)) {
        out = TweenLoop::Yoyo;
        return true;
    }
    ctx.Problem(LogLevel::Warning, "loop type is \"Restart\" or \"Yoyo\", got %s", JsonFile::Preview(v).c_str());
    return false;
}

Json FieldTraits<TweenLoop>::Write(const TweenLoop& value, SaveContext&)
{
    return value == TweenLoop::Yoyo ? "Yoyo" : "Restart";
}

TweenSystem::TweenSystem() : serial(nextSerial++)
{
    // Room for the first 64 tweens without allocating. The pool can grow past that, which may move
    // the slots, so do not hold a Slot reference across a call that can start a tween.
    slots.reserve(WARM_SLOTS);
    freeSlots.reserve(WARM_SLOTS);
    LiveSystems().push_back(this);
}

TweenSystem::~TweenSystem()
{
    std::vector<TweenSystem*>& live = LiveSystems();
    std::erase(live, this);
}

TweenSystem* TweenSystem::Of(TweenId id)
{
    if (!id)
        return nullptr;
    for (TweenSystem* s : LiveSystems())
        if (s->serial == id.system)
            return s;
    return nullptr;
}

TweenSystem::Slot* TweenSystem::Find(TweenId id)
{
    // Ids count slots from 1, so 0 never names a tween.
    if (id.system != serial || id.slot == 0 || id.slot > slots.size())
        return nullptr;
    Slot& s = slots[id.slot - 1];
    // The generation tells apart the successive users of one slot: an id made at generation 4
    // stops matching once Free has raised it to 5.
    return s.active && s.generation == id.generation ? &s : nullptr;
}

TweenId TweenSystem::Start(TweenKind kind, Object& target, Vector3 to, float duration)
{
    // One tween per kind and target: the newer one takes over.
    Vector3 punchStart;
    Quaternion punchRotation;
    bool inherited = false;
    for (uint32_t i = 0; i < slots.size(); ++i) {
        Slot& s = slots[i];
        if (!s.active || s.kind != kind || s.target.Get() != &target)
            continue;
        // A running punch has displaced its target, so the new punch takes over the old one's
        // start value. If a scale of 1 is at 1.2 when punched again, it still returns to 1 and
        // does not creep upwards.
        if (kind == TweenKind::PunchScale || kind == TweenKind::PunchRotation) {
            punchStart = s.from;
            punchRotation = s.startRotation;
            inherited = true;
        }
        // The replaced tween stops where it is, and its completion callback is not called.
        Free(i);
    }
    uint32_t index;
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        index = uint32_t(slots.size());
        slots.emplace_back();
    }
    Slot& s = slots[index];
    // Carried across the reset below; starting again from the default could make old ids match.
    const uint32_t generation = s.generation;
    s = Slot{};
    s.generation = generation;
    s.active = true;
    s.kind = kind;
    s.target = &target;
    s.to = to;
    s.duration = duration;
    // AfterUpdates skips a tween during the frame that started it, so its first step comes a frame
    // later.
    s.startFrame = GetWorld().Time().frameCount;
    if (kind == TweenKind::PunchScale || kind == TweenKind::PunchRotation) {
        // The start value is taken now, so the punch always returns to it.
        auto& o = static_cast<GameObject&>(target);
        s.from = inherited ? punchStart : o.LocalScale();
        s.startRotation = inherited ? punchRotation : o.LocalRotation();
        s.captured = true;
    }
    ++activeCount;
    return {index + 1, generation, serial};
}

void TweenSystem::Free(uint32_t index)
{
    Slot& s = slots[index];
    // A second call for the same slot does nothing, so an index cannot enter the free list twice.
    if (!s.active)
        return;
    s.active = false;
    s.target.Reset();
    ++s.generation;
    freeSlots.push_back(index);
    --activeCount;
}

// Reads the start value just before the first step, after any delay, so the tween sets out from
// where the target is by then. Punches are captured in Start and SetFrom supplies its own value,
// so both skip this.
void TweenSystem::Capture(Slot& s)
{
    Object* t = s.target.Get();
    switch (s.kind) {
    case TweenKind::AnchorPos: {
        const Vector2 p = static_cast<UiRect*>(t)->AnchoredPosition();
        s.from = {p.x, p.y, 0.0f};
        break;
    }
    case TweenKind::Scale: s.from = static_cast<GameObject*>(t)->LocalScale(); break;
    case TweenKind::Fade: s.from = {static_cast<CanvasGroup*>(t)->alpha, 0.0f, 0.0f}; break;
    default: break;
    }
    s.captured = true;
}

void TweenSystem::Apply(Slot& s, float progress)
{
    Object* t = s.target.Get();
    if (!t)
        return;
    // A backward loop plays the same curve mirrored: progress 0.25 is shown as 0.75.
    const float p = s.backwards ? 1.0f - progress : progress;
    // The casts rely on kind matching the target's type, which the functions in Tweens ensure
    // through their parameter types.
    switch (s.kind) {
    case TweenKind::PunchScale: {
        auto* o = static_cast<GameObject*>(t);
        o->SetLocalScale(s.from + PunchOffset(s.to, p, s.vibrato, s.elasticity));
        break;
    }
    case TweenKind::PunchRotation: {
        auto* o = static_cast<GameObject*>(t);
        const Vector3 e = PunchOffset(s.to, p, s.vibrato, s.elasticity);
        o->SetLocalRotation(p <= 0.0f || p >= 1.0f ? s.startRotation : s.startRotation * Quaternion::Euler(e));
        break;
    }
    case TweenKind::AnchorPos: {
        auto* r = static_cast<UiRect*>(t);
        // OutBack passes 1 on its way, so the blends below must not clamp. The ends are written
        // directly, which makes them exact.
        const float e = Eased(s.ease, p);
        // Starts from the current position, so an axis this tween does not drive keeps whatever
        // other code gave it.
        Vector2 now = r->AnchoredPosition();
        if (s.axes & 1)
            now.x = p >= 1.0f ? s.to.x : Mathf::LerpUnclamped(s.from.x, s.to.x, e);
        if (s.axes & 2)
            now.y = p >= 1.0f ? s.to.y : Mathf::LerpUnclamped(s.from.y, s.to.y, e);
        if (p <= 0.0f) {
            if (s.axes & 1)
                now.x = s.from.x;
            if (s.axes & 2)
                now.y = s.from.y;
        }
        r->SetAnchoredPosition(now);
        break;
    }
    case TweenKind::Scale: {
        auto* o = static_cast<GameObject*>(t);
        o->SetLocalScale(p >= 1.0f ? s.to : (p <= 0.0f ? s.from : Lerp3(s.from, s.to, Eased(s.ease, p))));
        break;
    }
    case TweenKind::Fade: {
        auto* g = static_cast<CanvasGroup*>(t);
        g->alpha =
            p >= 1.0f ? s.to.x : (p <= 0.0f ? s.from.x : Mathf::LerpUnclamped(s.from.x, s.to.x, Eased(s.ease, p)));
        break;
    }
    }
}

void TweenSystem::Finish(uint32_t index, bool complete)
{
    Slot& s = slots[index];
    // Copied out because the slot is freed before the call: the callback may start a tween that
    // reuses the slot or grows the pool. Without complete it stays null and nothing is called.
    TweenCallback callback = nullptr;
    void* context = nullptr;
    if (complete) {
        if (!s.captured)
            Capture(s);
        // A yoyo with an even number of loops ends where it began.
        s.backwards = s.loopType == TweenLoop::Yoyo && s.loops > 0 && s.loops % 2 == 0;
        // With 2 yoyo loops backwards is true, so Apply turns progress 1 into 0 and writes the
        // start value.
        Apply(s, 1.0f);
        callback = s.onComplete;
        context = s.context;
    }
    Free(index);
    if (callback)
        callback(context);
}

void TweenSystem::Kill(TweenId id, bool complete)
{
    if (Find(id))
        Finish(id.slot - 1, complete);
}

int TweenSystem::KillTweensOf(const Object& target, bool complete)
{
    int n = 0;
    for (uint32_t i = 0; i < slots.size(); ++i)
        if (slots[i].active && slots[i].target.Get() == &target) {
            Finish(i, complete);
            ++n;
        }
    return n;
}

void TweenSystem::AfterUpdates(float dt)
{
    const TimeState& time = GetWorld().Time();
    // Callbacks may start tweens (and grow the pool): walk by index over the count at entry.
    const size_t count = slots.size();
    for (uint32_t i = 0; i < count; ++i) {
        Slot& s = slots[i];
        if (!s.active)
            continue;
        // A tween whose target is gone ends without its callback.
        if (!s.target.Get()) {
            Free(i);
            continue;
        }
        // A paused tween does not use up its delay either.
        if (s.paused || s.startFrame == time.frameCount)
            continue;
        float step = s.unscaled ? time.unscaledDeltaTime : dt;
        if (s.delay > 0.0f) {
            s.delay -= step;
            if (s.delay > 0.0f)
                continue;
            // Time left over from the delay counts towards the tween: a delay of 0.25 and a step
            // of 0.5 leave 0.25 to play.
            step = -s.delay;
            s.delay = 0.0f;
        }
        if (!s.captured)
            Capture(s);
        s.elapsed += step;
        if (s.duration > 0.0f && s.elapsed < s.duration) {
            Apply(s, s.elapsed / s.duration);
            continue;
        }
        // loops counts whole runs: with 3, this holds after the first and second run and fails
        // after the third. A negative count repeats without end.
        const bool more = s.loops < 0 || s.loopsDone + 1 < s.loops;
        // A duration of 0 finishes below even with endless loops, as the division here needs a
        // positive one.
        if (more && s.duration > 0.0f) {
            ++s.loopsDone;
            // Keeps the remainder so loops do not drift: with duration 0.5, an elapsed 0.625
            // leaves 0.125 and progress 0.25.
            s.elapsed -= s.duration;
            if (s.loopType == TweenLoop::Yoyo)
                s.backwards = !s.backwards;
            Apply(s, s.elapsed / s.duration);
            continue;
        }
        Apply(s, 1.0f);
        TweenCallback callback = s.onComplete;
        void* context = s.context;
        // Freed before the callback for the same reason as in Finish; s must not be used after the
        // call.
        Free(i);
        if (callback)
            callback(context);
    }
}

namespace Tweens
{
TweenId PunchScale(GameObject& target, Vector3 strength, float duration, int vibrato, float elasticity)
{
    TweenSystem& sys = SystemOf(target);
    const TweenId id = sys.Start(TweenKind::PunchScale, target, strength, SafeDuration(duration, "punch scale"));
    // The id is fresh, so Find returns its slot and the pointer needs no check.
    TweenSystem::Slot* s = sys.Find(id);
    s->vibrato = vibrato;
    s->elasticity = elasticity;
    return id;
}

TweenId PunchRotation(GameObject& target, Vector3 strength, float duration, int vibrato, float elasticity)
{
    TweenSystem& sys = SystemOf(target);
    const TweenId id = sys.Start(TweenKind::PunchRotation, target, strength, SafeDuration(duration, "punch rotation"));
    TweenSystem::Slot* s = sys.Find(id);
    s->vibrato = vibrato;
    s->elasticity = elasticity;
    return id;
}

namespace
{
// axes is a bit mask: 1 drives x, 2 drives y and 3 both. A value passed for an axis that is not
// driven is ignored.
TweenId Anchor(UiRect& target, Vector2 to, uint8_t axes, float duration, Ease ease)
{
    TweenSystem& sys = SystemOf(target);
    const TweenId id =
        sys.Start(TweenKind::AnchorPos, target, {to.x, to.y, 0.0f}, SafeDuration(duration, "anchored move"));
    TweenSystem::Slot* s = sys.Find(id);
    s->axes = axes;
    s->ease = ease;
    return id;
}
}  // namespace

TweenId AnchorPos(UiRect& target, Vector2 to, float duration, Ease ease)
{
    return Anchor(target, to, 3, duration, ease);
}
// Moves along x and y are the same kind of tween, so by Start's rule this replaces a running
// AnchorPosY on the same target.
TweenId AnchorPosX(UiRect& target, float x, float duration, Ease ease)
{
    return Anchor(target, {x, 0.0f}, 1, duration, ease);
}
TweenId AnchorPosY(UiRect& target, float y, float duration, Ease ease)
{
    return Anchor(target, {0.0f, y}, 2, duration, ease);
}

TweenId Scale(GameObject& target, Vector3 to, float duration, Ease ease)
{
    TweenSystem& sys = SystemOf(target);
    const TweenId id = sys.Start(TweenKind::Scale, target, to, SafeDuration(duration, "scale"));
    sys.Find(id)->ease = ease;
    return id;
}

TweenId Fade(CanvasGroup& target, float to, float duration, Ease ease)
{
    TweenSystem& sys = SystemOf(target);
    const TweenId id = sys.Start(TweenKind::Fade, target, {to, 0.0f, 0.0f}, SafeDuration(duration, "fade"));
    sys.Find(id)->ease = ease;
    return id;
}

void SetDelay(TweenId id, float seconds)
{
    // NaN and infinity leave the delay unchanged; negative values become 0.
    if (TweenSystem::Slot* s = FindSlot(id); s && std::isfinite(seconds))
        s->delay = seconds > 0.0f ? seconds : 0.0f;
}

void SetLoops(TweenId id, int loops, TweenLoop type)
{
    if (TweenSystem::Slot* s = FindSlot(id)) {
        // 0 is taken as a single run, and any negative count is stored as -1 for endless.
        s->loops = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
        s->loopType = type;
    }
}

void SetUnscaled(TweenId id, bool unscaled)
{
    if (TweenSystem::Slot* s = FindSlot(id))
        s->unscaled = unscaled;
}

void SetFrom(TweenId id, Vector3 from)
{
    TweenSystem::Slot* s = FindSlot(id);
    // A punch must return to the value taken in Start, so it ignores this.
    if (!s || s->kind == TweenKind::PunchScale || s->kind == TweenKind::PunchRotation)
        return;
    s->from = from;
    // Keeps Capture from overwriting the given value at the first step.
    s->captured = true;
}

void OnComplete(TweenId id, TweenCallback callback, void* context)
{
    if (TweenSystem::Slot* s = FindSlot(id)) {
        s->onComplete = callback;
        s->context = context;
    }
}

void Kill(TweenId id, bool complete)
{
    if (TweenSystem* sys = TweenSystem::Of(id))
        sys->Kill(id, complete);
}
void Complete(TweenId id)
{
    // Jumps to the end value and calls the completion callback.
    Kill(id, true);
}
int KillTweensOf(const Object& target, bool complete)
{
    return SystemOf(target).KillTweensOf(target, complete);
}

void Pause(TweenId id)
{
    if (TweenSystem::Slot* s = FindSlot(id))
        s->paused = true;
}

void Play(TweenId id)
{
    if (TweenSystem::Slot* s = FindSlot(id))
        s->paused = false;
}

bool IsActive(TweenId id)
{
    // A paused tween still counts as active.
    return FindSlot(id) != nullptr;
}

bool IsPlaying(TweenId id)
{
    const TweenSystem::Slot* s = FindSlot(id);
    // A tween waiting out its delay counts as playing too.
    return s && !s->paused;
}

int ActiveCount()
{
    // Counts the current world's tweens only, while the calls above follow the id or the target.
    return Current().ActiveCount();
}
}  // namespace Tweens
