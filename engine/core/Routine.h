// Routines: C++20 coroutines that wait game seconds, real seconds, one frame or a
// condition, and resume between frames (frame step 7).
//
//   Routine Blink() {
//     co_await WaitForSeconds{0.5f};
//     co_await NextFrame{};
//     co_await WaitForSecondsRealtime{1.0f};
//     co_await WaitUntil{[this] { return ready; }};
//   }
//   StartRoutine(Blink());
//
// State machine of a routine: created (suspended) -> running segment -> waiting -> ...
// -> done. It is destroyed when done, stopped, or its component's object is deactivated.
#pragma once
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

struct WaitForSeconds {
  float seconds;
};  // scaled game time
struct WaitForSecondsRealtime {
  float seconds;
};  // unscaled time
struct NextFrame {};
struct WaitUntil {
  std::function<bool()> condition;
};

class Routine {
 public:
  enum class WaitKind : uint8_t { None, Frame, GameTime, RealTime, Condition, Child };

  struct promise_type {
    WaitKind kind = WaitKind::None;
    double until = 0.0;    // game or real time to resume at, or frame number for Frame
    float seconds = 0.0f;  // requested wait, turned into `until` by the scheduler
    std::function<bool()> condition;
    std::coroutine_handle<promise_type> child;  // nested routine awaited by this one

    // Frames come from a per-thread pool of kept blocks (RoutineFrames below): a routine
    // started at every tap or drop takes no memory once one of its size has ended.
    static void* operator new(std::size_t size);
    static void operator delete(void* frame, std::size_t size) noexcept;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }

    std::suspend_always await_transform(WaitForSeconds w) {
      kind = WaitKind::GameTime;
      seconds = w.seconds;
      return {};
    }
    std::suspend_always await_transform(WaitForSecondsRealtime w) {
      kind = WaitKind::RealTime;
      seconds = w.seconds;
      return {};
    }
    std::suspend_always await_transform(NextFrame) {
      kind = WaitKind::Frame;
      return {};
    }
    std::suspend_always await_transform(WaitUntil w) {
      kind = WaitKind::Condition;
      condition = std::move(w.condition);
      return {};
    }
    std::suspend_always await_transform(Routine&& r) {
      kind = WaitKind::Child;
      child = r.Release();
      return {};
    }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Destroy(); }

  Handle Release() { return std::exchange(handle_, {}); }
  explicit operator bool() const { return static_cast<bool>(handle_); }

 private:
  void Destroy() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// Statistics of the calling thread's routine frame pool (for its tests and benchmarks).
struct RoutineFrameStats {
  uint64_t fromHeap = 0;  // frames that had to be allocated
  uint64_t reused = 0;    // frames handed out again from the pool
};
RoutineFrameStats RoutineFrames();

}  // namespace engine
