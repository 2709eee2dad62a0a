// The routine frame pool: frames of up to kLargest bytes are kept on per-thread free lists
// by 64-byte size class when their routine ends, and handed to the next routine of that
// class. Larger frames go straight to the heap. The pool is bounded by the most routines
// of each class ever alive at once on the thread, and freed when the thread ends.
#include <array>
#include <new>

#include "engine/core/Routine.h"

namespace engine {

namespace {

constexpr std::size_t kClassBytes = 64;
constexpr std::size_t kLargest = 2048;
constexpr std::size_t kClasses = kLargest / kClassBytes;

struct FreeFrame {
  FreeFrame* next;
};

struct FramePool {
  std::array<FreeFrame*, kClasses> free{};
  RoutineFrameStats stats;
  ~FramePool() {
    for (FreeFrame* head : free)
      while (head) {
        FreeFrame* next = head->next;
        ::operator delete(head);
        head = next;
      }
  }
};

thread_local FramePool t_pool;

std::size_t ClassOf(std::size_t size) { return size == 0 ? 0 : (size - 1) / kClassBytes; }

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
  if (size > kLargest) {
    ++t_pool.stats.fromHeap;
    return ::operator new(size);
  }
  const std::size_t c = ClassOf(size);
  if (FreeFrame* f = t_pool.free[c]) {
    t_pool.free[c] = f->next;
    ++t_pool.stats.reused;
    return f;
  }
  ++t_pool.stats.fromHeap;
  return ::operator new((c + 1) * kClassBytes);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
  if (!frame) return;
  if (size > kLargest) {
    ::operator delete(frame);
    return;
  }
  const std::size_t c = ClassOf(size);
  FreeFrame* f = static_cast<FreeFrame*>(frame);
  f->next = t_pool.free[c];
  t_pool.free[c] = f;
}

RoutineFrameStats RoutineFrames() { return t_pool.stats; }

}  // namespace engine
