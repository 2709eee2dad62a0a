// The slot table behind weak handles. Main-thread only, like every scene object.
#include "engine/core/Handle.h"

#include <vector>

namespace engine::slots {
namespace {
struct Slot {
  Slotted* target = nullptr;
  // Starts at 1, so a zero-initialised SlotId matches no slot's first generation.
  uint32_t generation = 1;
};
struct Table {
  std::vector<Slot> slots{1};  // slot 0 stays empty
  std::vector<uint32_t> freeList;
  size_t live = 0;
};
// Built on first use, so objects constructed during static initialisation can register too.
Table& T() {
  static Table table;
  return table;
}
}  // namespace

SlotId Register(Slotted* target) {
  Table& t = T();
  uint32_t index;
  // A reused slot keeps the generation raised by Release: after {5, 1} is released, the next owner
  // gets {5, 2} and old handles stay empty.
  if (!t.freeList.empty()) {
    index = t.freeList.back();
    t.freeList.pop_back();
  } else {
    index = static_cast<uint32_t>(t.slots.size());
    t.slots.emplace_back();
  }
  t.slots[index].target = target;
  ++t.live;
  return SlotId{index, t.slots[index].generation};
}

void Release(SlotId id) {
  Table& t = T();
  if (id.index == 0 || id.index >= t.slots.size()) return;
  Slot& s = t.slots[id.index];
  // A stale or repeated release is ignored; otherwise the index would enter the free list twice
  // and two objects would share a slot.
  if (s.generation != id.generation || !s.target) return;
  s.target = nullptr;
  ++s.generation;
  t.freeList.push_back(id.index);
  --t.live;
}

Slotted* Resolve(SlotId id) {
  Table& t = T();
  if (id.index == 0 || id.index >= t.slots.size()) return nullptr;
  const Slot& s = t.slots[id.index];
  return s.generation == id.generation ? s.target : nullptr;
}

size_t LiveCount() { return T().live; }

}  // namespace engine::slots
