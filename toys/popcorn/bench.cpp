// Popcorn's row in bench_toy_frames: a finger held on the pan for 10 s of kernels, lifted
// for 2 s, and held again, so the pool runs full (about 120 kernels out: falling, popping,
// piling up in the pan and going).
#include "bench/toy_frames/ToyFrames.h"

namespace {

void HoldTenSeconds(engine::App& app, int frame) {
  const engine::Vec2 pan = toyframes::ScreenPointOf(app, "Pan");
  const int t = frame % 720;
  if (t == 0)
    app.scripted().Press(pan);
  else if (t == 600)
    app.scripted().Release(pan);
}

}  // namespace

// Measured after one whole hold and lift: the first fill of the ring is its warm-up.
CALMORA_TOY_FRAMES(popcorn, "Popcorn_Scene_1", HoldTenSeconds, 720);
