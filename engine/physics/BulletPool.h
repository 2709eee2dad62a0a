// Private to engine/physics: the block pool Bullet allocates from. Bullet makes and frees
// small blocks all the time (broadphase tree nodes moving between its sets each step,
// proxies, collision algorithms' child arrays when pairs appear), so a frame with bodies
// in it would allocate without end. The pool keeps freed blocks on one free list per size
// class and hands them out again: once a scene has played for a moment, stepping, adding
// and removing bodies take no memory from the system. Blocks above the largest class go
// straight to the heap. The pool never shrinks; what it holds is bounded by the most
// Bullet ever had live at once.
//
// InstallBulletPool() runs before the first Bullet object is made (PhysicsWorld's
// constructor) and is a no-op after that, and in sanitizer builds, where every block
// stays visible to the sanitizer.
#pragma once
#include <cstddef>
#include <cstdint>

namespace engine::physics_detail {

void InstallBulletPool();

// The pool's own calls, also used directly by its tests.
void* PoolAllocate(std::size_t size);
void PoolFree(void* block);
struct PoolStats {
  uint64_t fromHeap = 0;  // blocks the pool had to take from the heap
  uint64_t reused = 0;    // blocks handed out again from a free list
};
PoolStats PoolStatistics();

}  // namespace engine::physics_detail
