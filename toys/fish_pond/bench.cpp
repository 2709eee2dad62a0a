// Fish pond's row in bench_toy_frames: a tap on the water every 2 s, each a little
// further round a circle about the pond's middle, so ripples keep reaching fish.
#include <cmath>

#include "bench/toy_frames/ToyFrames.h"
#include "engine/core/World.h"

namespace {

void TapWater(engine::App& app, int frame) {
  const float w = float(app.world().screen().width), h = float(app.world().screen().height);
  const float a = float(frame / 120) * 2.4f;
  const engine::Vec2 p(w * (0.5f + 0.25f * std::cos(a)), h * (0.5f + 0.2f * std::sin(a)));
  if (frame % 120 == 0)
    app.scripted().Press(p);
  else if (frame % 120 == 4)
    app.scripted().Release(p);
}

}  // namespace

CALMORA_TOY_FRAMES(fish_pond, "FishPond_Scene_1", TapWater);
