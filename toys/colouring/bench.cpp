// Colouring's row in bench_toy_frames: one long held stroke circling on the paper, a lap
// every 3 s, so every frame stamps a joined line into the paint layer.
#include "bench/toy_frames/ToyFrames.h"

namespace {

void CircleOnPaper(engine::App& app, int frame) { toyframes::CircleAround(app, frame, "Tray", 0.18f, 0.08f); }

}  // namespace

CALMORA_TOY_FRAMES(colouring, "Colouring_Scene_1", CircleOnPaper);
