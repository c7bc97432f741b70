#pragma once
// Tweens: punch scale and punch rotation of an object, anchored-position moves of a UI
// rectangle, scale moves and fades. They run on game time (or real time when asked),
// from pooled slots ticked once per frame after the updates; a tween started during a
// frame first moves on the next one. A punch always ends exactly at its start value.

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/tween/Ease.h"

class UiRect;
class CanvasGroup;

struct TweenId
{
    uint32_t slot = 0;  // 0: none
    uint32_t generation = 0;
    uint32_t system = 0;  // which world's tween system made it
    explicit operator bool() const { return slot != 0; }
    bool operator==(const TweenId&) const = default;
};

enum class TweenLoop
{
    Restart = 0,
    Yoyo = 1,  // every other loop runs backwards
};

template <>
struct FieldTraits<TweenLoop>
{
    static bool Read(const Json& v, TweenLoop& out, LoadContext& ctx);
    static Json Write(const TweenLoop& value, SaveContext& ctx);
};

using TweenCallback = void (*)(void* context);

namespace Tweens
{
// Shakes the local scale (or rotation, in Euler degrees) by `strength` and back:
// `vibrato` swings over the duration, dying out; `elasticity` 0..1 is how far a swing
// goes back past the start (values above 1 count as 1). A new punch of the same kind on
// the same object replaces the running one and keeps its start value.
TweenId PunchScale(GameObject& target, Vector3 strength, float duration, int vibrato = 10, float elasticity = 1.0f);
TweenId PunchRotation(GameObject& target, Vector3 strength, float duration, int vibrato = 10, float elasticity = 1.0f);
// Moves a UI rectangle's anchored position (both axes, or one). A new move of the
// rectangle replaces the running one from where it stands.
TweenId AnchorPos(UiRect& target, Vector2 to, float duration, Ease ease = Ease::OutQuad);
TweenId AnchorPosX(UiRect& target, float x, float duration, Ease ease = Ease::OutQuad);
TweenId AnchorPosY(UiRect& target, float y, float duration, Ease ease = Ease::OutQuad);
TweenId Scale(GameObject& target, Vector3 to, float duration, Ease ease = Ease::OutQuad);
TweenId Fade(CanvasGroup& target, float to, float duration, Ease ease = Ease::Linear);

// Settings for a tween just started (before its first frame).
void SetDelay(TweenId id, float seconds);
void SetLoops(TweenId id, int loops, TweenLoop type = TweenLoop::Restart);  // -1: forever
void SetUnscaled(TweenId id, bool unscaled);
void SetFrom(TweenId id, Vector3 from);  // start value instead of the current one (moves and scales)
void OnComplete(TweenId id, TweenCallback callback, void* context);

// Kill stops where it stands; with `complete` it jumps to the end value first (the start
// value for a punch) and calls its completion callback.
void Kill(TweenId id, bool complete = false);
void Complete(TweenId id);
int KillTweensOf(const Object& target, bool complete = false);
void Pause(TweenId id);
void Play(TweenId id);
bool IsActive(TweenId id);   // started and not yet finished or killed
bool IsPlaying(TweenId id);  // active and not paused
int ActiveCount();
}  // namespace Tweens

// clang-format off
enum class TweenKind : uint8_t
{
    PunchScale, PunchRotation, AnchorPos, Scale, Fade,
};
// clang-format on

// The world's tween slots. Tweens:: starts a tween in its target's world and finds a
// running one through its id, whichever world is current.
class TweenSystem : public WorldSystem
{
public:
    TweenSystem();
    ~TweenSystem() override;
    TweenSystem(const TweenSystem&) = delete;
    TweenSystem& operator=(const TweenSystem&) = delete;

    // The live system that made `id`, or nullptr once its world has ended.
    static TweenSystem* Of(TweenId id);

    struct Slot
    {
        uint32_t generation = 1;
        bool active = false;
        bool paused = false;
        bool unscaled = false;
        bool captured = false;
        bool backwards = false;
        TweenKind kind = TweenKind::Scale;
        TweenLoop loopType = TweenLoop::Restart;
        uint8_t axes = 3;  // anchored moves: bit 0 x, bit 1 y
        Handle<Object> target;
        Vector3 from, to;  // a punch: its start value and its strength
        Quaternion startRotation;
        float duration = 0.0f, elapsed = 0.0f, delay = 0.0f, elasticity = 1.0f;
        int vibrato = 10;
        int loops = 1, loopsDone = 0;
        Ease ease = Ease::Linear;
        uint64_t startFrame = 0;
        TweenCallback onComplete = nullptr;
        void* context = nullptr;
    };

    TweenId Start(TweenKind kind, Object& target, Vector3 to, float duration);
    Slot* Find(TweenId id);
    void Kill(TweenId id, bool complete);
    int KillTweensOf(const Object& target, bool complete);
    int ActiveCount() const { return activeCount; }
    size_t Capacity() const { return slots.size(); }

    void AfterUpdates(float dt) override;

private:
    void Capture(Slot& s);
    void Apply(Slot& s, float progress);
    void Finish(uint32_t index, bool complete);
    void Free(uint32_t index);

    std::vector<Slot> slots;
    std::vector<uint32_t> freeSlots;
    int activeCount = 0;
    uint32_t serial = 0;
};

// The offset of a punch at progress 0..1 (zero at both ends).
Vector3 PunchOffset(Vector3 strength, float progress, int vibrato, float elasticity);
