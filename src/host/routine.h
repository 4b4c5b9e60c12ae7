// Routines: time-driven behaviour written as C++20 coroutines owned by one component.
//
//   Routine BuilderScript::Hammer() { while (_workLeft > 0) { co_await Wait(1.0f); _workLeft -= 1; } }
//   RoutineHandle h = StartRoutine(Hammer());   // runs at once up to its first wait
//   StopRoutine(h);                             // or let it end with its owner
//
// `co_await Wait(s)` resumes on the first frame whose game time has advanced by s;
// `co_await NextFrame()` resumes on the next frame; `co_await OtherRoutine()` runs
// the other routine to its end as part of this one. The scheduler lives in the
// Engine; a routine is never resumed on the frame pass that started it.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

class Component;

struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(RoutineHandle, RoutineHandle) = default;
};

namespace detail {
struct RoutineTask;  // the scheduler's record of one started routine
RoutineTask* CurrentRoutineTask();
void SuspendOnWait(RoutineTask* task, std::coroutine_handle<> leaf, double seconds);
void SuspendOnFrame(RoutineTask* task, std::coroutine_handle<> leaf);
}  // namespace detail

class [[nodiscard]] Routine {
public:
    struct promise_type {
        std::coroutine_handle<> continuation;  // the routine awaiting this one, if any

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        auto final_suspend() noexcept {
            struct Resumer {
                bool await_ready() noexcept { return false; }
                std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                    auto next = h.promise().continuation;
                    return next ? next : std::noop_coroutine();
                }
                void await_resume() noexcept {}
            };
            return Resumer{};
        }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }  // no exception crosses the frame loop
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept : _handle(std::exchange(other._handle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            _handle = std::exchange(other._handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool Done() const { return !_handle || _handle.done(); }

    // Awaiting a routine runs it as a nested step of the awaiting one.
    auto operator co_await() && noexcept {
        struct Awaiter {
            Handle child;
            bool await_ready() const noexcept { return !child || child.done(); }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept {
                child.promise().continuation = parent;
                return child;
            }
            void await_resume() noexcept {}
        };
        return Awaiter{_handle};
    }

private:
    friend class Engine;
    explicit Routine(Handle h) : _handle(h) {}
    Handle Release() { return std::exchange(_handle, {}); }
    void Reset() {
        if (_handle) _handle.destroy();
        _handle = {};
    }
    Handle _handle;
};

// Suspends the running routine for `seconds` of game time (at least one frame).
inline auto Wait(float seconds) {
    struct Awaiter {
        double seconds;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) const {
            detail::SuspendOnWait(detail::CurrentRoutineTask(), h, seconds);
        }
        void await_resume() const noexcept {}
    };
    return Awaiter{seconds};
}

// Suspends the running routine until the next frame.
inline auto NextFrame() {
    struct Awaiter {
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) const {
            detail::SuspendOnFrame(detail::CurrentRoutineTask(), h);
        }
        void await_resume() const noexcept {}
    };
    return Awaiter{};
}
