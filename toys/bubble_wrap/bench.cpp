// Bubble wrap's row in bench_toy_frames: one long held stroke zig-zagging over the
// sheet, a row every half second.
#include "bench/toy_frames/ToyFrames.h"

namespace {

void SweepSheet(engine::App& app, int frame) {
  const float w = float(app.world().screen().width), h = float(app.world().screen().height);
  const float t = float(frame % 30) / 30.0f;
  const int row = (frame / 30) % 12;
  const float x = (row & 1) ? w * (0.95f - 0.9f * t) : w * (0.05f + 0.9f * t);
  const engine::Vec2 p(x, h * (0.08f + 0.07f * float(row)));
  if (frame == 0)
    app.scripted().Press(p);
  else
    app.scripted().Move(p);
}

}  // namespace

CALMORA_TOY_FRAMES(bubble_wrap, "BubbleWrap_Scene_1", SweepSheet);
