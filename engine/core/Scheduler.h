#pragma once
// Delayed calls and timed routines of one world's components, kept on that world's
// clock. The world owns one, fires its calls after Update and resumes its routines
// in each phase of the frame.

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

struct MethodInfo;
struct MessageId;
struct TimeState;

class Scheduler
{
public:
    explicit Scheduler(const TimeState& clock);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    void ScheduleCall(Component& c, const MessageId& op, float delay, float interval, bool repeating);
    void CancelCalls(const Component& c, uint64_t hash, bool all);
    bool HasPendingCall(const Component& c, uint64_t hash) const;
    int PendingCallCount() const;
    // Runs every call due by now, in fire-time order.
    void FireDueCalls();

    RoutineId StartRoutine(Component& c, Routine&& r);
    void StopRoutines(const Component& c, RoutineId id, bool all);
    int RoutineCount() const;
    // None: the per-frame pass; FixedStep: after a fixed step.
    void ResumeRoutines(Routine::WaitKind phase);

    // Drops everything without running it (the world is closing).
    void Clear();

private:
    struct PendingCall
    {
        Component* target = nullptr;
        uint32_t slot = 0, generation = 0;
        const MethodInfo* method = nullptr;
        double fireAt = 0.0;
        float interval = 0.0f;
        bool repeating = false;
        bool cancelled = false;
        uint64_t sequence = 0;

        bool Alive() const;
        // Min-heap on (fireAt, sequence): calls due together fire in scheduling order.
        bool operator>(const PendingCall& o) const
        {
            return fireAt != o.fireAt ? fireAt > o.fireAt : sequence > o.sequence;
        }
    };

    struct RoutineSlot
    {
        Component* owner = nullptr;
        uint32_t slot = 0, generation = 0;
        Routine::HandleType handle;
        RoutineId id = 0;
        bool running = false;
        bool finished = false;
    };

    bool StepRoutine(RoutineSlot& slot, Routine::WaitKind phase);
    // A wait is timed from this world's clock, whichever world happens to be current.
    void StampWait(Routine::HandleType root) const;

    const TimeState& time;
    std::vector<PendingCall> calls;  // binary heap on fire time
    std::vector<PendingCall> dueCalls;
    size_t cancelledInHeap = 0;  // cancelled entries still in `calls`
    std::vector<RoutineSlot> routines;
    uint64_t nextSequence = 1;
    RoutineId nextRoutineId = 1;
};
