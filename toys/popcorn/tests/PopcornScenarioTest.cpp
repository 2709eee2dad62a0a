// Popcorn as a user meets it: opened from the selection screen (a first run and a
// returning user) on the three screen shapes; the tap hint, a finger held on the pan,
// kernels landing in the pan and popping there, all of it in the picture and clear of
// the overlay's buttons and the banner; the overlay's reset clears the pan.
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/app/App.h"
#include "engine/assets/SceneManager.h"
#include "engine/render/Camera.h"
#include "shell/ButtonClickScript.h"
#include "shell/GameManager.h"
#include "shell/testkit/ToyTestKit.h"
#include "toys/popcorn/pop.h"
#include "toys/popcorn/spawner.h"

namespace {

using engine::Vec2;
using engine::Vec3;
using engine::Vec4;
using Popcorn::pop;
using Popcorn::spawner;

constexpr const char* kScene = "Popcorn_Scene_1";

struct Shape {
  int w, h;
};

class PopcornOnScreen : public ::testing::TestWithParam<Shape> {};

TEST_P(PopcornOnScreen, AHeldFingerFillsThePanWithPopcornInThePictureAndResetClearsIt) {
  const Shape s = GetParam();
  auto app = toytest::MakeApp({.seed = 21, .width = s.w, .height = s.h, .acceptTerms = false});
  ASSERT_TRUE(toytest::OpenFromSelection(*app, kScene));
  spawner* sp = app->world().FindObjectOfType<spawner>();
  ASSERT_NE(sp, nullptr);
  ASSERT_EQ(sp->poolSize(), size_t(spawner::kPoolSize));
  app->Frames(2);
  EXPECT_TRUE(sp->taptap->activeInHierarchy()) << "the hint shows once the toy plays";

  Vec4 back, banner;
  ASSERT_TRUE(toytest::ScreenRect(*app, app->world().Find("Overlay/UI_Btns/backBtn"), back));
  const float floor =
      toytest::ScreenRect(*app, app->world().Find("AdLayer/AdBanner"), banner) ? banner.y + banner.w : 0.0f;
  engine::Camera* cam = engine::Camera::main(app->world());
  auto inPicture = [&](const Vec3& world) {
    const Vec3 p = cam->WorldToScreenPoint(world);
    return p.x > 0.0f && p.x < float(s.w) && p.y > floor && p.y < back.y;
  };
  // The whole pan's opening, rim to rim, is in the picture; so is every drop spot.
  engine::GameObject* pan = app->world().Find("Pan");
  ASSERT_NE(pan, nullptr);
  for (float x : {-2.8f, 2.8f}) EXPECT_TRUE(inPicture(pan->transform().TransformPoint(Vec3(x, 0.55f, 0)))) << x;
  for (size_t i = 0; i < sp->poolSize(); ++i)
    ASSERT_TRUE(inPicture(sp->PoolAt(i)->transform().position())) << "drop spot " << i;

  // A finger on the pan for a second and a half.
  const Vec3 c = cam->WorldToScreenPoint(pan->transform().position());
  app->scripted().Press(Vec2(c.x, c.y));
  toytest::RunSeconds(*app, 1.5f);
  app->scripted().Release(Vec2(c.x, c.y));
  app->Frame(engine::App::kScriptFrame);
  EXPECT_GE(sp->drops(), 15);
  EXPECT_LE(sp->drops(), 16);
  EXPECT_FALSE(sp->taptap->activeSelf());
  toytest::RunSeconds(*app, 4.5f);
  int popped = 0, inPan = 0;
  for (size_t i = 0; i < sp->poolSize(); ++i) {
    engine::GameObject* k = sp->PoolAt(i);
    if (!k->activeSelf()) continue;
    pop* p = k->GetComponent<pop>();
    popped += p->poped;
    inPan += p->inPan;
    EXPECT_TRUE(inPicture(k->transform().position())) << "kernel " << i << " left the picture";
  }
  EXPECT_GE(popped, 10) << "the poppable kernels popped";
  EXPECT_GE(inPan, 8) << "and landed in the pan";
  EXPECT_EQ(sp->LiveKernels(), sp->drops()) << "none lost yet: the pan holds them";

  toytest::TapOverlay(*app, "Overlay/UI_Btns/resetBtn");
  EXPECT_EQ(sp->LiveKernels(), 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, PopcornOnScreen,
                         ::testing::Values(Shape{1080, 2340}, Shape{1080, 1920}, Shape{1536, 2048}),
                         [](const ::testing::TestParamInfo<Shape>& i) {
                           return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

TEST(PopcornReturningUser, TheSecondStartOpensThePanFromTheSelectionScreen) {
  const auto dir = toytest::FreshDir("popcorn-returning");
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first run" : "returning user");
    auto app = toytest::MakeApp({.seed = 22, .dataDir = dir.string(), .acceptTerms = false});
    ASSERT_TRUE(toytest::OpenFromSelection(*app, kScene));
    spawner* sp = app->world().FindObjectOfType<spawner>();
    ASSERT_NE(sp, nullptr);
    app->scripted().Press(Vec2(540, 1000));
    app->Frames(3);
    app->scripted().Release(Vec2(540, 1000));
    app->Frames(3);
    EXPECT_EQ(sp->drops(), 1);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
