// Paint ball's row in bench_toy_frames: a finger throwing every half second, a quick
// flick from the bottom of the screen up to a spot that wanders over the wall, so the
// wall fills with splats while the frames are measured. Before the first throw the wall
// already carries 300 splats (a long session), so the figures are those of a full wall.
#include "bench/toy_frames/ToyFrames.h"
#include "engine/core/World.h"
#include "toys/paint_ball/SplatHandler.h"
#include "toys/paint_ball/ThrowBall.h"

namespace {

void PaintAFullWall(engine::App& app) {
  PaintBall::SplatHandler* splats = PaintBall::SplatHandler::instance.get();
  engine::GameObject* ball = splats ? splats->Sphere.get() : nullptr;
  PaintBall::ThrowBall* thrower = ball ? ball->GetComponent<PaintBall::ThrowBall>() : nullptr;
  if (!thrower) return;
  engine::Random& rnd = app.world().random();
  const engine::Color before = thrower->BallColor();
  for (int i = 0; i < 300; ++i) {
    thrower->SetBallColor(splats->RandomColor(before));
    const float x = rnd.Range(-6.5f, 6.5f);
    splats->MakeSplash(engine::Vec3(x, rnd.Range(0.0f, 8.0f), 0.6f));
  }
  thrower->SetBallColor(before);
}

void ThrowEveryHalfSecond(engine::App& app, int frame) {
  if (frame == 0) PaintAFullWall(app);
  const float w = float(app.world().screen().width), h = float(app.world().screen().height);
  const int step = frame % 30;
  const int throwNo = frame / 30;
  if (step == 0) {
    app.scripted().Press(engine::Vec2(w * 0.5f, h * 0.15f));
  } else if (step == 4) {
    // Release points walk round the wall: left to right, five heights.
    const float x = w * (0.2f + 0.15f * float(throwNo % 5));
    const float y = h * (0.45f + 0.06f * float((throwNo / 5) % 5));
    app.scripted().Move(engine::Vec2(x, y));
    app.scripted().Release(engine::Vec2(x, y));
  }
}

}  // namespace

CALMORA_TOY_FRAMES(paint_ball, "PaintBall_Scene_1", ThrowEveryHalfSecond);
