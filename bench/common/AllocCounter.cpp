// Replaces the global allocation functions with counting ones.
#include "bench/common/AllocCounter.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// The operator new overloads below all pass through Count, which adds one to a single process-wide
// total; a benchmark reads that total before and after its timed loop and takes the difference.
// With tracing on, Count also writes the request's size and call stack to stderr. Memory comes
// from malloc and goes back through free.
std::atomic<uint64_t> g_allocs{0};
std::atomic<bool> g_trace{false};
thread_local bool t_inTrace = false;

void Count(std::size_t n) {
  g_allocs.fetch_add(1, std::memory_order_relaxed);
  if (!g_trace.load(std::memory_order_relaxed) || t_inTrace) return;
  // An allocation made by the backtrace calls enters Count again on this thread; it is still
  // counted, but without this guard it would be traced too and recurse without end.
  t_inTrace = true;
  void* frames[32];
  const int depth = backtrace(frames, 32);
  char head[64];
  int len = 0;
  const char* text = "--- allocation of ";
  while (text[len]) head[len] = text[len], ++len;
  char digits[24];
  int d = 0;
  // Digits come out lowest first and the next loop reverses them: 120 is stored as 0, 2, 1.
  do digits[d++] = char('0' + n % 10), n /= 10;
  while (n && d < 24);
  while (d) head[len++] = digits[--d];
  head[len++] = '\n';
  (void)!write(2, head, static_cast<size_t>(len));
  backtrace_symbols_fd(frames, depth, 2);
  t_inTrace = false;
}
}  // namespace

namespace benchutil {
uint64_t AllocationCount() { return g_allocs.load(std::memory_order_relaxed); }
void TraceAllocations(bool on) {
  if (on && !std::getenv("CALMORA_ALLOC_TRACE")) return;
  if (on) {  // backtrace loads its unwinder on first use: not while tracing
    void* warm[2];
    t_inTrace = true;
    backtrace(warm, 2);
    t_inTrace = false;
  }
  g_trace.store(on, std::memory_order_relaxed);
}
}  // namespace benchutil

void* operator new(std::size_t n) {
  Count(n);
  // malloc(0) may return null, which would look like exhaustion here, so an empty request asks for
  // one byte.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  Count(n);
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
