// Sponge ball's row in bench_toy_frames: a tap on each ball in turn (a dent and its
// sound), then a drag of the middle ball in a loop across the tray and a throw.
#include <cmath>

#include "bench/toy_frames/ToyFrames.h"
#include "engine/input/Input.h"

namespace {

void TapAndDrag(engine::App& app, int frame) {
  static const char* const kBalls[] = {"spongeBallHolder/Slot_0/Ball_0", "spongeBallHolder/Slot_1/Ball_1",
                                       "spongeBallHolder/Slot_3/Ball_3", "spongeBallHolder/Slot_4/Ball_4"};
  const int phase = frame % 240;
  static engine::Vec2 tapAt;
  if (phase < 120) {
    if (phase % 30 == 0) {
      tapAt = toyframes::ScreenPointOf(app, kBalls[(phase / 30) % 4]);
      app.scripted().Press(tapAt);
    } else if (phase % 30 == 4) {
      app.scripted().Release(tapAt);
    }
    return;
  }
  static engine::Vec2 start;
  if (phase == 120) {
    start = toyframes::ScreenPointOf(app, "spongeBallHolder/Slot_2/Ball_2");
    app.scripted().Press(start);
  } else if (phase < 230) {
    const float a = float(phase - 120) * 0.06f;
    app.scripted().Move(start + engine::Vec2(std::sin(a), 0.5f * std::sin(2 * a)) * 220.0f);
  } else if (phase == 230) {
    app.scripted().Release(start + engine::Vec2(0, 200));
  }
}

}  // namespace

CALMORA_TOY_FRAMES(sponge_ball, "SpongeBall_Scene_1", TapAndDrag);
