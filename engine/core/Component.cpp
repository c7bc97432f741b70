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

void Component::SetEnabled(bool value)
{
    World::Current().SetComponentEnabled(*this, value);
}

void Component::CallLater(const MessageId& operation, float delay)
{
    World::Current().ScheduleCall(*this, operation, delay, 0.0f, false);
}

void Component::CallRepeating(const MessageId& operation, float delay, float interval)
{
    World::Current().ScheduleCall(*this, operation, delay, interval, true);
}

void Component::CancelCall(const MessageId& operation)
{
    World::Current().CancelCalls(*this, operation.hash, false);
}

void Component::CancelAllCalls()
{
    World::Current().CancelCalls(*this, 0, true);
}

bool Component::IsCallPending(const MessageId& operation) const
{
    return World::Current().HasPendingCall(*this, operation.hash);
}

RoutineId Component::StartRoutine(Routine&& routine)
{
    return World::Current().StartRoutine(*this, std::move(routine));
}

void Component::StopRoutine(RoutineId id)
{
    World::Current().StopRoutines(*this, id, false);
}

void Component::StopAllRoutines()
{
    World::Current().StopRoutines(*this, 0, true);
}
