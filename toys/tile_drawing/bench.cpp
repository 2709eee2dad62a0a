// Tile drawing's row in bench_toy_frames: one long held stroke circling on the canvas, a
// lap every 3 s, so every frame stamps a joined line into the canvas texture.
#include <cmath>

#include "bench/toy_frames/ToyFrames.h"

namespace {

void CircleOnCanvas(engine::App& app, int frame) {
  static engine::Vec2 c;  // the canvas's centre, looked up once (the lookup allocates)
  if (frame == 0) c = toyframes::ScreenPointOf(app, "TileCanvas");
  const float r = float(app.world().screen().width) * (0.2f + 0.1f * std::sin(float(frame) * 0.02f));
  const float a = float(frame) * (2.0f * engine::kPi / 180.0f);
  const engine::Vec2 p(c.x + r * std::cos(a), c.y + r * std::sin(a));
  if (frame == 0)
    app.scripted().Press(p);
  else
    app.scripted().Move(p);
}

}  // namespace

CALMORA_TOY_FRAMES(tile_drawing, "TileDrawing_Scene_1", CircleOnCanvas);
