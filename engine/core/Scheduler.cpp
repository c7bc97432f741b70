/*
 * Runs delayed calls and coroutines against the clock passed to the constructor. Calls wait in a
 * heap ordered by due time and are fired in batches; routines are resumed in passes, each naming
 * the kind of wait it serves. Both kinds of entry remember their component by slot or owner
 * together with a generation. Operations and routines may schedule, cancel, start or stop others
 * while they run, so removal is often just a mark that a later sweep acts on.
 */
#include "engine/core/Scheduler.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

bool Scheduler::PendingCall::Alive() const
{
    // Asks the table by slot and generation and does not touch target, so it works after the
    // component is gone.
    return LiveTable::Alive(slot, generation);
}

Scheduler::Scheduler(const TimeState& clock) : time(clock)
{
    calls.reserve(256);
    dueCalls.reserve(64);
    routines.reserve(64);
}

Scheduler::~Scheduler()
{
    Clear();
}

void Scheduler::Clear()
{
    // Destroying the root frame is enough, because its promise destroys any child.
    for (RoutineSlot& r : routines)
        if (r.handle)
            r.handle.destroy();
    routines.clear();
    calls.clear();
    dueCalls.clear();
    cancelledInHeap = 0;
}

void Scheduler::ScheduleCall(Component& c, const MessageId& op, float delay, float interval, bool repeating)
{
    if (c.destroyed)
        return;
    const MethodInfo* method = c.type->FindMethod(op.hash);
    if (!method) {
        Log::Warning("%s on '%s' has no operation '%s' to call", c.type->name.c_str(), c.owner->Name().c_str(),
                     op.name);
        return;
    }
    if (method->argType) {
        Log::Warning("%s on '%s': operation '%s' takes an argument and cannot be called later", c.type->name.c_str(),
                     c.owner->Name().c_str(), op.name);
        return;
    }
    // A NaN due time would break the ordering of the heap, so unusable delays become zero.
    if (!std::isfinite(delay) || delay < 0.0f)
        delay = 0.0f;
    if (repeating && (!std::isfinite(interval) || interval < 0.0f))
        interval = 0.0f;
    PendingCall call;
    call.target = &c;
    call.slot = c.Slot();
    call.generation = c.Generation();
    call.method = method;
    call.fireAt = time.time + delay;
    call.interval = interval;
    call.repeating = repeating;
    call.sequence = nextSequence++;
    calls.push_back(call);
    // std::greater keeps the smallest entry in front, where FireDueCalls looks for the next due
    // call.
    std::push_heap(calls.begin(), calls.end(), std::greater<>());
}

void Scheduler::CancelCalls(const Component& c, uint64_t hash, bool all)
{
    // Entries are marked, not removed, since taking one from the middle would break the heap.
    auto match = [&](PendingCall& p) {
        const bool hit = !p.cancelled && p.target == &c && p.slot == c.Slot() && p.generation == c.Generation() &&
                         (all || p.method->hash == hash);
        if (hit)
            p.cancelled = true;
        return hit;
    };
    for (PendingCall& p : calls)
        cancelledInHeap += match(p) ? 1 : 0;
    // The batch being fired is marked too, so an operation can cancel a call due later in the same
    // batch. These have left the heap and are not counted.
    for (PendingCall& p : dueCalls)
        match(p);
}

bool Scheduler::HasPendingCall(const Component& c, uint64_t hash) const
{
    for (const PendingCall& p : calls)
        if (!p.cancelled && p.target == &c && p.generation == c.Generation() && p.method->hash == hash)
            return true;
    return false;
}

int Scheduler::PendingCallCount() const
{
    int n = 0;
    for (const PendingCall& p : calls)
        n += !p.cancelled && p.Alive();
    return n;
}

void Scheduler::FireDueCalls()
{
    dueCalls.clear();
    // The due calls are gathered first, so one scheduled by an operation below waits for the next
    // FireDueCalls, even with no delay.
    while (!calls.empty() && calls.front().fireAt <= time.time) {
        std::pop_heap(calls.begin(), calls.end(), std::greater<>());
        PendingCall call = calls.back();
        calls.pop_back();
        if (call.cancelled)
            --cancelledInHeap;
        else if (call.Alive())
            dueCalls.push_back(call);
    }
    for (size_t i = 0; i < dueCalls.size(); ++i) {
        PendingCall call = dueCalls[i];
        // Checked again, because an earlier operation of this batch may have cancelled the call or
        // destroyed its target.
        if (call.cancelled || !call.Alive())
            continue;
        // The next run is queued before the operation is invoked, so the operation can cancel its
        // own repetition.
        if (call.repeating) {
            // The next run counts from this one's due time, so repeats don't drift.
            PendingCall next = call;
            // With interval 0.5, a call due at 2.0 but fired at 2.3 is next due at 2.5.
            next.fireAt = call.fireAt + std::max(call.interval, 1e-6f);
            // A zero interval skips missed time and runs once per FireDueCalls.
            if (next.fireAt <= time.time && call.interval <= 0.0f)
                next.fireAt = time.time + 1e-6;
            next.sequence = nextSequence++;
            calls.push_back(next);
            std::push_heap(calls.begin(), calls.end(), std::greater<>());
        }
        call.method->invoke(*call.target, MessageArg{});
    }
    dueCalls.clear();
    // Drop cancelled entries once they make up most of the heap (a destroyed component's
    // calls are cancelled with it, so the count covers those too).
    if (calls.size() > 64 && cancelledInHeap * 2 > calls.size()) {
        // Out of 100 entries, 51 cancelled ones trigger this and 50 do not. Erasing upsets the
        // heap order, hence the rebuild.
        std::erase_if(calls, [](const PendingCall& p) { return p.cancelled || !p.Alive(); });
        std::make_heap(calls.begin(), calls.end(), std::greater<>());
        cancelledInHeap = 0;
    }
}

RoutineId Scheduler::StartRoutine(Component& c, Routine&& r)
{
    // The frame is owned here from now on, so a refusal must destroy it.
    Routine::HandleType h = r.Release();
    if (!h)
        return 0;
    if (c.destroyed || !c.activeAndEnabled) {
        Log::Warning("%s on '%s': a routine cannot start while the component is inactive", c.type->name.c_str(),
                     c.owner->Name().c_str());
        h.destroy();
        return 0;
    }
    RoutineSlot slot;
    slot.owner = &c;
    slot.slot = c.Slot();
    slot.generation = c.Generation();
    slot.handle = h;
    slot.id = nextRoutineId++;
    const RoutineId id = slot.id;
    routines.push_back(slot);
    // An index, because the routine may start others while it runs and so move the slots.
    const size_t index = routines.size() - 1;
    // Runs at once up to its first wait.
    routines[index].running = true;
    h.resume();
    RoutineSlot& after = routines[index];
    after.running = false;
    // A routine that stopped itself is marked finished but not yet destroyed, so both cases end
    // here.
    if (h.done() || after.finished) {
        h.destroy();
        after.handle = {};
        after.finished = true;
    } else {
        StampWait(h);
    }
    return id;
}

void Scheduler::StopRoutines(const Component& c, RoutineId id, bool all)
{
    for (RoutineSlot& r : routines) {
        if (r.finished || r.owner != &c || r.generation != c.Generation() || (!all && r.id != id))
            continue;
        r.finished = true;
        // A running frame cannot be destroyed from within; whoever resumed it does so once it
        // yields.
        if (!r.running && r.handle) {
            r.handle.destroy();
            r.handle = {};
        }
    }
}

int Scheduler::RoutineCount() const
{
    int n = 0;
    for (const RoutineSlot& r : routines)
        n += !r.finished;
    return n;
}

void Scheduler::StampWait(Routine::HandleType root) const
{
    Routine::HandleType leaf = root;
    while (leaf.promise().wait == Routine::WaitKind::Child && leaf.promise().child)
        leaf = leaf.promise().child;
    auto& p = leaf.promise();
    if (!p.clockPending || leaf.done())
        return;
    // Each wait is stamped once: asking for 0.5 seconds at time 10.0 sets resumeAt to 10.5.
    p.clockPending = false;
    if (p.wait == Routine::WaitKind::Seconds)
        p.resumeAt = time.time + p.seconds;
    else if (p.wait == Routine::WaitKind::NextFrame)
        p.frame = time.frameCount;
}

bool Scheduler::StepRoutine(RoutineSlot& slotRef, Routine::WaitKind phase)
{
    // Find the innermost running child: it is the one waiting.
    const Routine::HandleType root = slotRef.handle;
    Routine::HandleType leaf = root;
    while (leaf.promise().wait == Routine::WaitKind::Child && leaf.promise().child)
        leaf = leaf.promise().child;
    auto& p = leaf.promise();
    bool ready = false;
    const bool normal = phase == Routine::WaitKind::None;
    switch (p.wait) {
    case Routine::WaitKind::None: ready = normal; break;
    case Routine::WaitKind::Seconds: ready = normal && time.time >= p.resumeAt; break;
    // Strictly later: a wait begun in frame 7 is not ready again until frame 8, however many
    // passes frame 7 has.
    case Routine::WaitKind::NextFrame: ready = normal && time.frameCount > p.frame; break;
    case Routine::WaitKind::FixedStep: ready = phase == Routine::WaitKind::FixedStep; break;
    case Routine::WaitKind::Until: ready = normal && p.check(p.checkSelf); break;
    case Routine::WaitKind::Child: ready = normal; break;
    }
    if (!ready)
        return false;
    // Cleared before resuming, since the routine records its next wait while it runs.
    p.wait = Routine::WaitKind::None;
    // `slotRef` may move while it runs (a routine that starts another grows the list).
    leaf.resume();
    if (!root.done())
        StampWait(root);
    return true;
}

void Scheduler::ResumeRoutines(Routine::WaitKind phase)
{
    // Routines started during this pass have already run to their first wait and are left for the
    // next one.
    const size_t count = routines.size();
    for (size_t i = 0; i < count; ++i) {
        if (routines[i].finished || !routines[i].handle)
            continue;
        routines[i].running = true;
        Routine::HandleType root = routines[i].handle;
        for (;;) {
            if (!StepRoutine(routines[i], phase))
                break;
            if (routines[i].finished)
                break;
            // A child that just ended hands control back to its parent at once.
            Routine::HandleType parent = root, leaf = root;
            while (leaf.promise().wait == Routine::WaitKind::Child && leaf.promise().child) {
                parent = leaf;
                leaf = leaf.promise().child;
            }
            if (!leaf.done())
                break;
            if (leaf == root)
                break;
            // The parent's link is cleared along with the child, or the parent's promise would
            // destroy the same frame again. With its wait set to None, the parent is resumed by
            // the next turn of a per-frame pass.
            leaf.destroy();
            parent.promise().child = {};
            parent.promise().wait = Routine::WaitKind::None;
        }
        RoutineSlot& r = routines[i];
        r.running = false;
        // Covers both a natural end and a stop requested while the routine was running.
        if (r.finished || root.done()) {
            root.destroy();
            r.handle = {};
            r.finished = true;
        }
    }
    // Slots are erased only after the loop, so its indices stay valid. A slot still marked running
    // is kept.
    if (routines.size() > 32 || phase == Routine::WaitKind::None)
        std::erase_if(routines, [](const RoutineSlot& r) { return r.finished && !r.running; });
}
