// Pen clicker's row in bench_toy_frames: a tap on the push button every 12 frames (down,
// up three frames later).
#include "bench/toy_frames/ToyFrames.h"

namespace {

void TapButton(engine::App& app, int frame) {
  const engine::Vec2 p = toyframes::ScreenPointOf(app, "Pens/Pen_0/Button");
  if (frame % 12 == 0)
    app.scripted().Press(p);
  else if (frame % 12 == 3)
    app.scripted().Release(p);
}

}  // namespace

CALMORA_TOY_FRAMES(pen_clicker, "PenClicker_Scene_1", TapButton);
