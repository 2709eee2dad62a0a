// Rolling balls as a user meets it: opened from the selection screen (a first run and a
// returning user), on the three screen shapes, tilted against the walls, a ball dragged
// to the middle. Every ball stays on the screen, clear of the overlay's buttons and the
// banner, where a finger can reach it.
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
#include "toys/rolling_balls/DragBall.h"
#include "toys/rolling_balls/SFXBase.h"

namespace {

using engine::Vec2;
using engine::Vec3;
using engine::Vec4;

constexpr const char* kScene = "RollingBalls_Scene_1";

// Taps the toy's button on the selection screen (after the agreement when it is up) and
// waits for the loading screen to hand over.
struct Shape {
  int w, h;
};

class RollingBallsOnScreen : public ::testing::TestWithParam<Shape> {
 protected:
  std::vector<engine::GameObject*> Balls() {
    std::vector<engine::GameObject*> out;
    if (engine::GameObject* parent = app->world().Find("Balls"))
      for (engine::GameObject* b : parent->children()) out.push_back(b);
    return out;
  }
  // Every ball inside the screen, above the banner and below the overlay's buttons.
  void ExpectAllReachable(const char* when) {
    SCOPED_TRACE(when);
    const Shape s = GetParam();
    Vec4 back, banner;
    ASSERT_TRUE(toytest::ScreenRect(*app, app->world().Find("Overlay/UI_Btns/backBtn"), back));
    const bool hasBanner = toytest::ScreenRect(*app, app->world().Find("AdLayer/AdBanner"), banner);
    const float bottom = hasBanner ? banner.y + banner.w : 0.0f;
    engine::Camera* cam = engine::Camera::main(app->world());
    for (engine::GameObject* b : Balls()) {
      // The ball itself (not its soft shadow): its centre and radius.
      const Vec3 c = b->transform().position();
      const float radius = b->transform().lossyScale().x * 0.5f;
      const Vec3 lo = cam->WorldToScreenPoint(c - Vec3(radius, 0, radius));
      const Vec3 hi = cam->WorldToScreenPoint(c + Vec3(radius, 0, radius));
      const Vec4 r(std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::abs(hi.x - lo.x), std::abs(hi.y - lo.y));
      EXPECT_GE(r.x, -1.0f) << b->name();
      EXPECT_LE(r.x + r.z, float(s.w) + 1.0f) << b->name();
      EXPECT_GE(r.y, bottom - 1.0f) << b->name() << " under the banner";
      EXPECT_LE(r.y + r.w, back.y + 1.0f) << b->name() << " under the overlay's buttons";
    }
  }
  std::unique_ptr<engine::App> app;
};

TEST_P(RollingBallsOnScreen, BallsStayWhereAFingerCanReachThemAndFollowAFinger) {
  const Shape s = GetParam();
  app = toytest::MakeApp({.seed = 8, .width = s.w, .height = s.h, .acceptTerms = false});
  ASSERT_TRUE(toytest::OpenFromSelection(*app, kScene));
  ASSERT_EQ(Balls().size(), 7u);
  ExpectAllReachable("at the start");

  const Vec3 tilts[] = {{0.6f, 0, -0.8f}, {0, 0.6f, -0.8f}, {-0.6f, 0, -0.8f}, {0, -0.6f, -0.8f}};
  for (const Vec3& t : tilts) {
    app->scripted().Tilt(t);
    toytest::RunSeconds(*app, 2.5f);
    ExpectAllReachable("tilted");
  }
  // The last tilt lowered the bottom edge: every ball has rolled down the board.
  for (engine::GameObject* b : Balls()) EXPECT_LT(b->transform().position().z, 0.0f) << b->name();

  // A finger takes the first ball one unit up the board over two seconds and lets go
  // (1 / 2 per second: no flick); the ball stays where it was put.
  app->scripted().Tilt(Vec3(0, 0, -1));
  toytest::RunSeconds(*app, 0.5f);
  engine::GameObject* ball = Balls()[0];
  engine::Camera* cam = engine::Camera::main(app->world());
  const Vec3 start = ball->transform().position();
  const Vec3 a = cam->WorldToScreenPoint(start), b = cam->WorldToScreenPoint(start + Vec3(0, 0, 1));
  const Vec2 from(a.x, a.y), to(b.x, b.y);
  app->scripted().Press(from);
  app->Frame(engine::App::kScriptFrame);
  for (int i = 1; i <= 120; ++i) {
    app->scripted().Move(from + (to - from) * (float(i) / 120.0f));
    app->Frame(engine::App::kScriptFrame);
  }
  app->scripted().Release(to);
  toytest::RunSeconds(*app, 0.5f);
  EXPECT_LT(glm::length(ball->transform().position() - (start + Vec3(0, 0, 1))), 0.1f)
      << "put down where the finger left it";
  EXPECT_EQ(ball->GetComponent<CommonScripts::DragBall>()->flicks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, RollingBallsOnScreen,
                         ::testing::Values(Shape{1080, 2340}, Shape{1080, 1920}, Shape{1536, 2048}),
                         [](const ::testing::TestParamInfo<Shape>& i) {
                           return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

TEST(RollingBallsReturningUser, TheSecondStartOpensTheToyFromTheSelectionScreenWithOneSoundPlayer) {
  const auto dir = toytest::FreshDir("rolling-balls-returning");
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first run" : "returning user");
    auto app = toytest::MakeApp({.seed = 9, .dataDir = dir.string(), .acceptTerms = false});
    if (run == 1) { EXPECT_EQ(app->world().Find("Overlay/AgreementPopUp"), nullptr) << "the terms are remembered"; }
    ASSERT_TRUE(toytest::OpenFromSelection(*app, kScene));
    ASSERT_TRUE(CommonScripts::SFXBase::Instance);
    app->scripted().Tilt(Vec3(0.5f, 0, -0.85f));
    toytest::RunSeconds(*app, 2.0f);
    for (engine::GameObject* b : app->world().Find("Balls")->children()) EXPECT_GT(b->transform().position().x, 0.5f);
    app->scripted().Tilt(Vec3(0, 0, -1));
    // Back to the selection screen and in again: the sound player is still the first one.
    CommonScripts::SFXBase* first = CommonScripts::SFXBase::Instance.get();
    app->scripted().KeyDown(engine::Key::Back);
    app->Frame(engine::App::kScriptFrame);
    app->scripted().KeyUp(engine::Key::Back);
    toytest::RunSeconds(*app, 4.0f);
    ASSERT_NE(app->world().scenes().activeScene().name, kScene);
    ASSERT_TRUE(toytest::OpenFromSelection(*app, kScene));
    EXPECT_EQ(CommonScripts::SFXBase::Instance.get(), first);
    EXPECT_EQ(app->world().FindObjectsOfType<CommonScripts::SFXBase>().size(), 1u);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
