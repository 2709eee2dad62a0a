// Weak handles: an index into the process-wide slot table plus the generation the slot
// had when the target registered. A handle whose target was destroyed reads as empty,
// so components never hold dangling pointers. Index 0 is never used: a zero handle is null.
//
// Slot lifecycle: free -> live (Register) -> free (Release, generation + 1).
#pragma once
#include <cstddef>
#include <cstdint>

namespace engine {

struct SlotId {
  uint32_t index = 0;       // 0 = null
  uint32_t generation = 0;  // bumped when the slot is released
  bool operator==(const SlotId&) const = default;
};

class Slotted;  // anything a handle may refer to

namespace slots {
SlotId Register(Slotted* target);
void Release(SlotId id);
Slotted* Resolve(SlotId id);  // nullptr when empty or stale
size_t LiveCount();
}  // namespace slots

// Base of scene objects and components: owns its slot for its lifetime.
class Slotted {
 public:
  Slotted() : id_(slots::Register(this)) {}
  Slotted(const Slotted&) = delete;
  Slotted& operator=(const Slotted&) = delete;
  virtual ~Slotted() { slots::Release(id_); }
  SlotId slotId() const { return id_; }

 private:
  SlotId id_;
};

// A typed weak reference. T derives from Slotted.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(T* target) : id_(target ? static_cast<const Slotted*>(target)->slotId() : SlotId{}) {}  // NOLINT
  static Ref FromId(SlotId id) {
    Ref r;
    r.id_ = id;
    return r;
  }

  T* get() const { return static_cast<T*>(slots::Resolve(id_)); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& other) const { return id_ == other.id_; }
  bool operator==(const T* other) const { return get() == other; }
  SlotId id() const { return id_; }
  void Reset() { id_ = {}; }

 private:
  SlotId id_;
};

}  // namespace engine
