// Paper shredder's row in bench_toy_frames: every 4 s the finger presses the resting
// sheet, drags it down into the slot over 2/3 s and lets go; the sheet falls through in
// slow motion, shreds fill the bin, and the sheet comes back for the next round.
#include "bench/toy_frames/ToyFrames.h"

namespace {

void ShredSheets(engine::App& app, int frame) {
  const int t = frame % 240;
  static engine::Vec2 start;
  if (t == 0) {
    start = toyframes::ScreenPointOf(app, "Papers/Paper");
    app.scripted().Press(start);
  } else if (t <= 40) {
    app.scripted().Move(start - engine::Vec2(0.0f, 12.5f * float(t)));
  } else if (t == 41) {
    app.scripted().Release(start - engine::Vec2(0.0f, 500.0f));
  }
}

}  // namespace

CALMORA_TOY_FRAMES(paper_shredder, "PaperShredder_Scene_1", ShredSheets);
