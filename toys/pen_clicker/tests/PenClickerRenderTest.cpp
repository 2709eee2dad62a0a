// The pens on the GLES backend (SDL offscreen): the barrel shows its pen's colour, a click
// brings the nib out past the tip, and the context action shows the next pen.
// CALMORA_RENDER_SHOTS=DIR keeps the pictures.
#include <algorithm>
#include <cmath>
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

// The reset and change-pen buttons draw clearly different icons: the ink of each, laid
// on a 6 x 6 grid over its own bounding box, is far from the other's (the cosine of the
// two cell-count vectors; two circling arrows come out near 1).
TEST(PenClickerRender, ResetAndChangePenIconsLookDifferent) {
  auto appPtr = toytest::MakeApp({.seed = 3, .width = 360, .height = 640, .acceptTerms = false, .nullDevices = false});
  engine::App& app = *appPtr;
  if (!toytest::HasGpu(app)) GTEST_SKIP() << "no GL context here";
  ASSERT_TRUE(toytest::OpenFromSelection(app, "PenClicker_Scene_1"));
  app.Frames(20);
  Shot shot = toytest::TakeShot(app, "pen_overlay_icons.png");
  constexpr int kGrid = 6;
  auto ink = [&](const char* path) {
    std::vector<float> cells(kGrid * kGrid, 0.0f);
    engine::GameObject* button = app.world().Find(path);
    EXPECT_NE(button, nullptr) << path;
    if (!button) return cells;
    engine::Vec4 r(0.0f);
    for (engine::EngineSystem* s : app.world().systems())
      if (s->ScreenRectOf(*button, r)) break;
    const Vec3 desk = shot.At(Vec2(r.x + 1.0f, r.y + 1.0f));  // a corner of the square shows the desk
    std::vector<Vec2> points;
    for (float y = r.y; y < r.y + r.w; y += 1.0f)
      for (float x = r.x; x < r.x + r.z; x += 1.0f)
        if (glm::length(shot.At(Vec2(x, y)) - desk) > 0.3f) points.push_back(Vec2(x, y));
    EXPECT_GT(points.size(), 20u) << path << " draws no icon";
    if (points.empty()) return cells;
    Vec2 lo(1e9f), hi(-1e9f);
    for (Vec2 p : points) lo = glm::min(lo, p), hi = glm::max(hi, p);
    const Vec2 size = glm::max(hi - lo, Vec2(1.0f));
    for (Vec2 p : points) {
      const int cx = std::min(kGrid - 1, int((p.x - lo.x) / size.x * kGrid));
      const int cy = std::min(kGrid - 1, int((p.y - lo.y) / size.y * kGrid));
      cells[size_t(cy * kGrid + cx)] += 1.0f;
    }
    return cells;
  };
  const std::vector<float> reset = ink("Overlay/UI_Btns/resetBtn"), change = ink("Overlay/UI_Btns/abstractBtn");
  float dot = 0.0f, rr = 0.0f, cc = 0.0f;
  for (size_t i = 0; i < reset.size(); ++i) {
    dot += reset[i] * change[i];
    rr += reset[i] * reset[i];
    cc += change[i] * change[i];
  }
  ASSERT_GT(rr * cc, 0.0f);
  const float cosine = dot / std::sqrt(rr * cc);
  EXPECT_LT(cosine, 0.55f) << "the two icons' ink lies in the same places";
}

}  // namespace
