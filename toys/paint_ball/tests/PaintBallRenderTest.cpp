// The wall on the GLES backend (SDL offscreen): a splat shows in its colour where it
// landed, a full wall costs no more draw calls than an empty one, and the reset shows the
// bare picture again. CALMORA_RENDER_SHOTS=DIR keeps the pictures.
#include <memory>

#include <gtest/gtest.h>

#include "engine/app/App.h"
#include "engine/assets/SceneManager.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "shell/testkit/ToyTestKit.h"
#include "toys/paint_ball/SplatHandler.h"
#include "toys/paint_ball/ThrowBall.h"

namespace {

using engine::Vec2;
using engine::Vec3;

// Drives one wall through four states (bare, one splat, 200 more, reset) and judges each from
// rendered pixels or the renderer's draw call count. The bare shot and its count are the baseline
// for all later checks, so both are taken before the first splash. A few frames run after each
// change so that the picture read back shows it.
TEST(PaintBallRender, SplatsShowInTheirColourAndAFullWallDrawsNoMore) {
  auto appPtr = toytest::MakeApp({.seed = 3, .width = 360, .height = 640, .nullDevices = false});
  engine::App& app = *appPtr;
  if (!toytest::HasGpu(app)) GTEST_SKIP() << "no GL context here";
  ASSERT_TRUE(app.world().scenes().LoadScene("PaintBall_Scene_1"));
  app.Frames(5);
  PaintBall::SplatHandler* splats = PaintBall::SplatHandler::instance.get();
  ASSERT_NE(splats, nullptr);
  PaintBall::ThrowBall* ball = splats->Sphere->GetComponent<PaintBall::ThrowBall>();
  engine::Camera* cam = engine::Camera::main(app.world());
  engine::RenderSystem* rs = engine::RenderSystem::Of(app.world());
  ASSERT_TRUE(ball && cam && rs);
  const Vec3 spot(1.0f, 4.0f, 0.3f);
  // Projected once and reused, so the bare, painted and reset shots are compared at the same
  // pixel.
  const Vec3 s = cam->WorldToScreenPoint(Vec3(spot.x, spot.y, 0.2f));
  const Vec2 onScreen(s.x, s.y);

  const toytest::Shot bare = toytest::TakeShot(app, "paint_bare.png");
  const int emptyCalls = rs->stats().drawCalls;
  ball->SetBallColor(engine::Color(0.1f, 0.3f, 0.95f, 1.0f));
  splats->MakeSplash(spot);
  app.Frames(2);
  const toytest::Shot one = toytest::TakeShot(app, "paint_one.png");
  const Vec3 blue = one.At(onScreen);
  // The ball's colour has 0.85 more blue than red; asking for 0.3 leaves room for the grey shading
  // in the splat sprite.
  EXPECT_GT(blue.b, blue.r + 0.3f) << "the blue splat over the pale bricks";
  EXPECT_GT(bare.At(onScreen).r, 0.6f) << "the bricks were pale there";

  for (int i = 0; i < 200; ++i) splats->MakeSplash(Vec3(-5.0f + 0.05f * float(i), 1.0f + 0.03f * float(i), 0.3f));
  app.Frames(2);
  toytest::TakeShot(app, "paint_full.png");
  // The one extra call allowed leaves room for the paint layer itself; splats drawn singly could
  // add up to 201.
  EXPECT_LE(rs->stats().drawCalls, emptyCalls + 1) << "splats are paint on the wall, not draws of their own";

  splats->ResetPaintOnWall();
  app.Frames(2);
  const toytest::Shot reset = toytest::TakeShot(app, "paint_reset.png");
  EXPECT_LT(glm::length(reset.At(onScreen) - bare.At(onScreen)), 0.05f) << "the bare picture again";
}

}  // namespace
