/*
 * Forwards a component's enabling, delayed calls and routines to the world it lives in, which does
 * the work and keeps the pending entries. Each request goes through Home, so on a component
 * without a world it does nothing but log a warning.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

Component::~Component() = default;

const char* Component::TypeName() const
{
    return type ? type->name.c_str() : "?";
}

// May return null, so callers must test the result.
World* Component::Home() const
{
    if (!world)
        Log::WarningOnce(this, "%s: a component on no object has no world; the call is ignored", TypeName());
    return world;
}

void Component::SetEnabled(bool value)
{
    if (World* w = Home())
        w->SetComponentEnabled(*this, value);
}

void Component::CallLater(const MessageId& operation, float delay)
{
    // Interval 0 and false mark a call that runs once.
    if (World* w = Home())
        w->Schedule().ScheduleCall(*this, operation, delay, 0.0f, false);
}

void Component::CallRepeating(const MessageId& operation, float delay, float interval)
{
    if (World* w = Home())
        w->Schedule().ScheduleCall(*this, operation, delay, interval, true);
}

void Component::CancelCall(const MessageId& operation)
{
    // The hash picks the operation; CancelAllCalls passes true instead, and its 0 is a mere
    // filler.
    if (World* w = Home())
        w->Schedule().CancelCalls(*this, operation.hash, false);
}

void Component::CancelAllCalls()
{
    if (World* w = Home())
        w->Schedule().CancelCalls(*this, 0, true);
}

bool Component::IsCallPending(const MessageId& operation) const
{
    World* w = Home();
    return w && w->Schedule().HasPendingCall(*this, operation.hash);
}

RoutineId Component::StartRoutine(Routine&& routine)
{
    World* w = Home();
    // 0 tells the caller that no routine was started.
    return w ? w->Schedule().StartRoutine(*this, std::move(routine)) : 0;
}

void Component::StopRoutine(RoutineId id)
{
    if (World* w = Home())
        w->Schedule().StopRoutines(*this, id, false);
}

void Component::StopAllRoutines()
{
    if (World* w = Home())
        w->Schedule().StopRoutines(*this, 0, true);
}
