// Mandala's row in bench_toy_frames: one long held stroke circling the centre on a slowly
// breathing radius, a lap every 4 s, so every frame adds a point to each of the 18 copies.
#include <cmath>

#include "bench/toy_frames/ToyFrames.h"

namespace {

void CircleStroke(engine::App& app, int frame) {
  const float w = float(app.world().screen().width), h = float(app.world().screen().height);
  const float a = float(frame) * (2.0f * engine::kPi / 240.0f);
  const float r = w * (0.22f + 0.08f * std::sin(float(frame) * 0.013f));
  const engine::Vec2 p(w * 0.5f + r * std::cos(a), h * 0.5f + r * std::sin(a));
  if (frame == 0)
    app.scripted().Press(p);
  else
    app.scripted().Move(p);
}

}  // namespace

CALMORA_TOY_FRAMES(mandala, "Mandala_Scene_1", CircleStroke);
