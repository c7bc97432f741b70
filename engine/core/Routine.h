#pragma once
// Timed routines as C++20 coroutines. A component starts one with StartRoutine(Fn());
// inside, `co_await Wait::Seconds(0.5f)`, `co_await Wait::NextFrame()`,
// `co_await Wait::Until(pred)` or `co_await OtherRoutine()` suspend it on game time.

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <utility>

class Routine
{
public:
    enum class WaitKind : uint8_t
    {
        None,
        Seconds,
        NextFrame,
        FixedStep,
        Until,
        Child
    };

    struct promise_type
    {
        WaitKind wait = WaitKind::None;
        double resumeAt = 0.0;  // game time, for Seconds
        uint64_t frame = 0;     // frame of suspension, for NextFrame
        float seconds = 0.0f;   // the Seconds wait asked for
        // Set on suspension: the scheduler that runs the routine times the wait from its
        // own world's clock (resumeAt or frame) once the routine has yielded.
        bool clockPending = false;
        bool (*check)(void*) = nullptr;  // for Until
        void* checkSelf = nullptr;
        std::coroutine_handle<promise_type> child;

        ~promise_type();
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        // Frames come from a pool of size classes, so routines started in play reuse memory.
        static void* operator new(size_t size);
        static void operator delete(void* p, size_t size);
    };
    using HandleType = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(HandleType h) : handle(h) {}
    Routine(Routine&& o) noexcept : handle(std::exchange(o.handle, {})) {}
    Routine& operator=(Routine&& o) noexcept
    {
        if (this != &o) {
            Reset();
            handle = std::exchange(o.handle, {});
        }
        return *this;
    }
    ~Routine() { Reset(); }

    HandleType Release() { return std::exchange(handle, {}); }
    bool Valid() const { return bool(handle); }

    // Awaiting a routine runs it as a child: the caller goes on when the child ends.
    bool await_ready() const noexcept { return !handle; }
    bool await_suspend(HandleType parent) noexcept;
    void await_resume() const noexcept {}

private:
    void Reset()
    {
        if (handle)
            handle.destroy();
        handle = {};
    }
    HandleType handle;
};

namespace Wait
{
struct Seconds
{
    float seconds;
    bool await_ready() const noexcept { return seconds <= 0.0f; }
    void await_suspend(Routine::HandleType h) const noexcept;
    void await_resume() const noexcept {}
};

struct NextFrame
{
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::HandleType h) const noexcept;
    void await_resume() const noexcept {}
};

// Resumes after the next fixed step.
struct FixedStep
{
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::HandleType h) const noexcept;
    void await_resume() const noexcept {}
};

// Checked once per frame after the per-frame updates; the predicate lives in the routine's frame.
template <class F>
struct UntilAwaiter
{
    F predicate;
    bool await_ready() { return predicate(); }
    void await_suspend(Routine::HandleType h) noexcept
    {
        auto& p = h.promise();
        p.wait = Routine::WaitKind::Until;
        p.check = [](void* self) { return static_cast<UntilAwaiter*>(self)->predicate(); };
        p.checkSelf = this;
    }
    void await_resume() const noexcept {}
};

template <class F>
UntilAwaiter<F> Until(F predicate)
{
    return UntilAwaiter<F>{std::move(predicate)};
}

template <class F>
auto While(F predicate)
{
    return Until([predicate]() mutable { return !predicate(); });
}
}  // namespace Wait
