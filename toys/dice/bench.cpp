// Dice's row in bench_toy_frames: a shake every 3 s (one frame of a 2.9 g reading), so the
// dice keep flying, knocking on the tray, settling and showing their sum.
#include "bench/toy_frames/ToyFrames.h"

namespace {

void ShakeEveryThreeSeconds(engine::App& app, int frame) {
  const bool shake = frame % 180 == 0;
  const float side = (frame / 180) % 2 ? -1.0f : 1.0f;
  app.scripted().Tilt(shake ? engine::Vec3(2.4f * side, 1.6f, -1.0f) : engine::Vec3(0.0f, 0.0f, -1.0f));
}

}  // namespace

// Measured from the third shake: the first sum panel (the first throw shows none) is drawn in the warm-up.
CALMORA_TOY_FRAMES(dice, "Dice_Scene_1", ShakeEveryThreeSeconds, 720);
