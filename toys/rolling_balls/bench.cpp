// Rolling balls' row in bench_toy_frames: the phone tilted round in a circle (a turn every
// 4 s), so the balls keep rolling round the board, knocking on the walls and each other.
#include <cmath>

#include "bench/toy_frames/ToyFrames.h"

namespace {

void CircleTilt(engine::App& app, int frame) {
  const float a = float(frame) * (2.0f * engine::kPi / 240.0f);
  app.scripted().Tilt(engine::Vec3(0.35f * std::cos(a), 0.35f * std::sin(a), -0.93f));
}

}  // namespace

CALMORA_TOY_FRAMES(rolling_balls, "RollingBalls_Scene_1", CircleTilt);
