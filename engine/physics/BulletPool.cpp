// The block pool behind Bullet's allocations (BulletPool.h).
#include "engine/physics/BulletPool.h"

#include <LinearMath/btAlignedAllocator.h>

#include <array>
#include <exception>
#include <mutex>
#include <new>

namespace engine::physics_detail {

namespace {

// Size classes: 16-byte steps up to 256 bytes, then powers of two up to 64 KiB.
constexpr std::size_t kStep = 16;
constexpr std::size_t kSmallLimit = 256;
constexpr int kSmallClasses = int(kSmallLimit / kStep);  // 16, 32, ... 256
constexpr int kLargeClasses = 8;                         // 512, 1 Ki, ... 64 Ki
constexpr int kClasses = kSmallClasses + kLargeClasses;
constexpr std::size_t kLargest = kSmallLimit << kLargeClasses;
constexpr uint32_t kMagic = 0xB1E7B10Cu;
constexpr uint32_t kUnpooled = ~0u;

// Every block starts with this header; the caller's memory follows, 16-aligned.
struct alignas(16) Header {
  uint32_t magic;
  uint32_t sizeClass;  // kUnpooled for blocks straight from the heap
  Header* next;        // on a free list
};
static_assert(sizeof(Header) == 16);

int ClassOf(std::size_t size) {
  if (size <= kSmallLimit) return size == 0 ? 0 : int((size - 1) / kStep);
  int c = kSmallClasses;
  for (std::size_t cap = kSmallLimit * 2; cap < size; cap *= 2) ++c;
  return c;
}

std::size_t CapacityOf(int sizeClass) {
  if (sizeClass < kSmallClasses) return std::size_t(sizeClass + 1) * kStep;
  return kSmallLimit << (sizeClass - kSmallClasses + 1);
}

struct Pool {
  std::mutex mutex;
  std::array<Header*, kClasses> free{};
  PoolStats stats;
};

Pool& ThePool() {
  static Pool* pool = new Pool;  // kept to the end: blocks may be freed during exit
  return *pool;
}

void* Allocate(std::size_t size) { return PoolAllocate(size); }
void Free(void* block) { PoolFree(block); }

}  // namespace

void* PoolAllocate(std::size_t size) {
  Pool& pool = ThePool();
  Header* h = nullptr;
  if (size > kLargest) {
    h = static_cast<Header*>(::operator new(sizeof(Header) + size));
    h->sizeClass = kUnpooled;
    std::lock_guard<std::mutex> lock(pool.mutex);
    ++pool.stats.fromHeap;
  } else {
    const int c = ClassOf(size);
    {
      std::lock_guard<std::mutex> lock(pool.mutex);
      h = pool.free[std::size_t(c)];
      if (h) {
        pool.free[std::size_t(c)] = h->next;
        ++pool.stats.reused;
      } else {
        ++pool.stats.fromHeap;
      }
    }
    if (!h) h = static_cast<Header*>(::operator new(sizeof(Header) + CapacityOf(c)));
    h->sizeClass = uint32_t(c);
  }
  h->magic = kMagic;
  h->next = nullptr;
  return h + 1;
}

void PoolFree(void* block) {
  if (!block) return;
  Header* h = static_cast<Header*>(block) - 1;
  if (h->magic != kMagic) std::terminate();  // not one of ours: never hand it out again
  h->magic = 0;
  if (h->sizeClass == kUnpooled) {
    ::operator delete(h);
    return;
  }
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> lock(pool.mutex);
  h->next = pool.free[h->sizeClass];
  pool.free[h->sizeClass] = h;
}

PoolStats PoolStatistics() {
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> lock(pool.mutex);
  return pool.stats;
}

#if defined(__SANITIZE_ADDRESS__)
#define CALMORA_BULLET_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CALMORA_BULLET_POOL 0
#endif
#endif
#ifndef CALMORA_BULLET_POOL
#define CALMORA_BULLET_POOL 1
#endif

void InstallBulletPool() {
  if (!CALMORA_BULLET_POOL) return;
  static const bool installed = [] {
    btAlignedAllocSetCustom(&Allocate, &Free);
    return true;
  }();
  (void)installed;
}

}  // namespace engine::physics_detail
