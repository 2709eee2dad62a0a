// Slime's row in bench_toy_frames: three fingers on the blob, each circling slowly while
// it presses; every two seconds one lifts and comes down again elsewhere.
#include <cmath>

#include "bench/toy_frames/ToyFrames.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace {

void ThreeFingers(engine::App& app, int frame) {
  // Looked up once: the finding itself would count as the frame's allocations.
  static engine::Vec2 centre;
  if (frame == 0) centre = toyframes::ScreenPointOf(app, "Slime");
  const float r = 0.18f * float(app.world().screen().width);
  for (int f = 0; f < 3; ++f) {
    const float a = float(frame) * 0.03f + float(f) * 2.094f;
    const engine::Vec2 p = centre + engine::Vec2(std::cos(a), 0.6f * std::sin(a)) * r * (0.5f + 0.25f * float(f));
    const int phase = (frame + f * 40) % 120;
    if (frame == 0 || phase == 5)
      app.scripted().Touch(f, engine::TouchPhase::Began, p);
    else if (phase == 0)
      app.scripted().Touch(f, engine::TouchPhase::Ended, p);
    else
      app.scripted().Touch(f, engine::TouchPhase::Moved, p);
  }
}

}  // namespace

CALMORA_TOY_FRAMES(slime, "Slime_Scene_1", ThreeFingers);
