// Colouring's row in bench_toy_frames: one long held stroke circling on the paper, a lap
// every 3 s, so every frame stamps a joined line into the paint layer.
#include <cmath>

#include "bench/toy_frames/ToyFrames.h"

namespace {

void CircleOnPaper(engine::App& app, int frame) {
  static engine::Vec2 c;  // the tray's centre, looked up once (the lookup allocates)
  if (frame == 0) c = toyframes::ScreenPointOf(app, "Tray");
  const float r = float(app.world().screen().width) * (0.18f + 0.08f * std::sin(float(frame) * 0.02f));
  const float a = float(frame) * (2.0f * engine::kPi / 180.0f);
  const engine::Vec2 p(c.x + r * std::cos(a), c.y + r * std::sin(a));
  if (frame == 0)
    app.scripted().Press(p);
  else
    app.scripted().Move(p);
}

}  // namespace

CALMORA_TOY_FRAMES(colouring, "Colouring_Scene_1", CircleOnPaper);
