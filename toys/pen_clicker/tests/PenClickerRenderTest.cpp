// The pens on the GLES backend (SDL offscreen): the barrel shows its pen's colour, a click
// brings the nib out past the tip, and the context action shows the next pen.
// CALMORA_RENDER_SHOTS=DIR keeps the pictures.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/App.h"
#include "engine/assets/SceneManager.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "shell/GameContsants.h"
#include "shell/testkit/ToyTestKit.h"
#include "toys/pen_clicker/PenClick.h"
#include "toys/pen_clicker/PenManager.h"

namespace {

using engine::Vec2;
using engine::Vec3;

using toytest::Shot;

TEST(PenClickerRender, TheBarrelShowsItsColourAndAClickBringsTheNibOut) {
  auto appPtr = toytest::MakeApp({.seed = 3, .width = 360, .height = 640, .nullDevices = false});
  engine::App& app = *appPtr;
  if (!toytest::HasGpu(app)) GTEST_SKIP() << "no GL context here";
  ASSERT_TRUE(app.world().scenes().LoadScene("PenClicker_Scene_1"));
  app.Frames(5);
  PenManager* m = PenManager::instance.get();
  ASSERT_NE(m, nullptr);
  engine::Camera* cam = engine::Camera::main(app.world());
  auto take = [&](const char* file) { return toytest::TakeShot(app, file); };
  // Points in a pen's own space (its axis is y, the camera side is -z).
  auto onScreen = [&](size_t pen, Vec3 local) {
    Vec3 p = cam->WorldToScreenPoint(m->pens[pen]->transform().TransformPoint(local));
    return Vec2(p.x, p.y);
  };
  const Vec3 barrelTop(0.0f, 0.6f, -0.29f), pastTheTip(0.0f, -3.62f, 0.0f);

  Shot rest = take("pen_rest.png");
  Vec3 navy = rest.At(onScreen(0, barrelTop));
  EXPECT_GT(navy.b, navy.r + 0.15f) << "a navy barrel";

  m->pens[0]->GetComponentInChildren<PenClick>()->OnPointerDown();
  app.Frames(2);
  Shot clicked = take("pen_clicked.png");
  EXPECT_GT(glm::length(clicked.At(onScreen(0, pastTheTip)) - rest.At(onScreen(0, pastTheTip))), 0.15f)
      << "the nib now covers a spot that showed the desk";

  m->ChangePen();
  app.Frames(2);
  Shot second = take("pen_second.png");
  Vec3 coral = second.At(onScreen(1, barrelTop));
  EXPECT_GT(coral.r, coral.b + 0.25f) << "a coral barrel";
}

}  // namespace
