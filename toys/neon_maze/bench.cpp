// Neon maze's row in bench_toy_frames: the phone tilted round in a slow circle (a turn
// every 3 s), so the ball keeps rolling, knocking on walls and looping its rolling sound.
#include <cmath>

#include "bench/toy_frames/ToyFrames.h"

namespace {

void CircleTilt(engine::App& app, int frame) {
  const float a = float(frame) * (2.0f * engine::kPi / 180.0f);
  app.scripted().Tilt(engine::Vec3(0.3f * std::cos(a), 0.3f * std::sin(a), -0.95f));
}

}  // namespace

CALMORA_TOY_FRAMES(neon_maze, "NeonMaze_Scene_2", CircleTilt);
