// Popcorn::spawner: the pan's kernel dropper. At start it builds the pool once: 250
// kernels under `seedHolder`, every fifth (0, 5, 10, ...) from `unpopableSeed`, the rest
// from `popableSeed`, each inactive, kinematic, at a random spot above the pan. While a
// finger is held on the pan (not on the overlay, and once the app lets the toy play) it
// drops one kernel at once and then one every 0.1 s: the kernel at the front of the
// ring is activated, made dynamic and moved to the back, with the "pop2" sound. Letting
// go (wherever the finger is by then) shows the tap hint again 7 s later. The shell's reset button (delete) takes every
// kernel off the pan; the ring carries on where it was.
//
// The ring has 250 kernels and a kernel lives at most 12 s, so at ten a second the front
// kernel is always back in the pool; should it still be out (a slower frame rate cannot
// make more drops, but a scene may make kernels live longer) it is put back first, so
// nothing ever has more than the ring's kernels live.
//
// Scene fields: popableSeed, unpopableSeed ("template:NAME"), taptap, seedHolder.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace Popcorn {

class spawner final : public engine::Component {
  ENGINE_COMPONENT(spawner)

 public:
  static constexpr int kPoolSize = 250;
  static constexpr int kUnpoppableEvery = 5;
  static constexpr float kDropInterval = 0.1f;
  static constexpr float kHintDelay = 7.0f;

  engine::Ref<engine::GameObject> popableSeed;
  engine::Ref<engine::GameObject> unpopableSeed;
  bool down = false;
  engine::Ref<engine::GameObject> taptap;
  engine::Ref<engine::GameObject> seedHolder;

  void Visit(engine::FieldVisitor& v) override;
  void Dump(engine::DumpSink& sink) const override;
  void Start() override;
  void Update() override;

  void Delete();  // "delete" in the scene's words: the reset action

  // The pool in reuse order, front first.
  size_t poolSize() const { return pool_.size(); }
  engine::GameObject* PoolAt(size_t i) const;  // i-th from the front
  int drops() const { return drops_; }
  int LiveKernels() const;

 private:
  void BuildPool();
  void DropOne();
  engine::Routine DropRoutine();
  engine::Routine HintRoutine();

  std::vector<engine::Ref<engine::GameObject>> pool_;  // a ring: front_ is the next to drop
  size_t front_ = 0;
  int drops_ = 0;
};

}  // namespace Popcorn
