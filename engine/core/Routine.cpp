/*
 * Supplies the memory of coroutine frames and the suspension half of each awaiter. An awaiter only
 * records in the promise what the routine waits for; the scheduler later reads that record and
 * resumes the frame. Freed frames go onto per-size lists shared by all routines and stay there for
 * reuse.
 */
#include "engine/core/Routine.h"

#include <new>
#include <vector>

#include "engine/core/Log.h"

namespace
{
// Size classes of 64 bytes up to 4 KiB; larger frames use the heap directly.
constexpr size_t CLASS_BYTES = 64;
constexpr size_t CLASS_COUNT = 64;

struct FreeNode
{
    FreeNode* next;
};

FreeNode* freeLists[CLASS_COUNT] = {};

size_t ClassOf(size_t size)
{
    // Sizes 1 to 64 give class 0, 65 gives 1, 4096 gives 63, and 4097 gives 64, which is past the
    // lists.
    return (size + CLASS_BYTES - 1) / CLASS_BYTES - 1;
}
}  // namespace

void* Routine::promise_type::operator new(size_t size)
{
    const size_t cls = ClassOf(size);
    if (cls >= CLASS_COUNT)
        return ::operator new(size);
    if (FreeNode* node = freeLists[cls]) {
        freeLists[cls] = node->next;
        return node;
    }
    // Allocates the full class size, so that the block fits any later frame of its class.
    return ::operator new((cls + 1) * CLASS_BYTES);
}

void Routine::promise_type::operator delete(void* p, size_t size)
{
    const size_t cls = ClassOf(size);
    if (cls >= CLASS_COUNT) {
        ::operator delete(p);
        return;
    }
    auto* node = static_cast<FreeNode*>(p);
    node->next = freeLists[cls];
    freeLists[cls] = node;
}

void Routine::promise_type::unhandled_exception()
{
    // Game code raises no exceptions; a library's that slips through ends the routine only.
    Log::Error("a routine ended on an unexpected exception");
}

Routine::promise_type::~promise_type()
{
    // Destroying a waiting parent thus takes down its whole chain of children.
    if (child)
        child.destroy();
}

bool Routine::await_suspend(HandleType parent) noexcept
{
    // Ownership leaves the Routine here: the child is either destroyed below or handed to the
    // parent's promise.
    HandleType child = std::exchange(handle, {});
    child.resume();
    if (child.done()) {
        child.destroy();
        return false;  // finished at once: the parent goes straight on
    }
    auto& p = parent.promise();
    p.wait = WaitKind::Child;
    p.child = child;
    return true;
}

namespace Wait
{
void Seconds::await_suspend(Routine::HandleType h) const noexcept
{
    auto& p = h.promise();
    p.wait = Routine::WaitKind::Seconds;
    p.seconds = seconds;
    // No clock is at hand here, so the flag asks the scheduler to work out resumeAt.
    p.clockPending = true;
}

void NextFrame::await_suspend(Routine::HandleType h) const noexcept
{
    auto& p = h.promise();
    p.wait = Routine::WaitKind::NextFrame;
    p.clockPending = true;
}

void FixedStep::await_suspend(Routine::HandleType h) const noexcept
{
    h.promise().wait = Routine::WaitKind::FixedStep;
}
}  // namespace Wait
