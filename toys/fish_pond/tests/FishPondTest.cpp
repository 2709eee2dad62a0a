// Fish pond through its real scene: the whole app on null devices, the fixed 1/60 s
// clock, the fish's reactions called as physics calls them, and taps on the water that
// go through the camera's ray, the physics world and the trigger volumes.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/App.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderers.h"
#include "shell/ButtonClickScript.h"
#include "shell/GameManager.h"
#include "shell/testkit/ToyTestKit.h"
#include "toys/fish_pond/FishScript.h"
#include "toys/fish_pond/GameManager.h"
#include "toys/fish_pond/WaterScript.h"

namespace {

using engine::Vec2;
using engine::Vec3;

// Direction the model faces, in degrees counter-clockwise from world +x, found by rotating local
// +y; an unrotated fish gives 90.
float HeadingOf(const engine::Quat& q) {
  const Vec3 fwd = q * Vec3(0, 1, 0);  // the model faces local +y
  return std::atan2(fwd.y, fwd.x) * 57.29578f;
}
// Takes the shorter way round: remainder brings the difference into -180 to 180, so headings of
// 350 and 10 are 20 apart, not 340.
float AngleDiff(float a, float b) { return std::fabs(std::remainder(a - b, 360.0f)); }
Vec2 Flat(Vec3 p) { return Vec2(p.x, p.y); }

// Opens the pond afresh for each test, with seed 11, and looks up the objects the tests act on.
// The raw pointers point into that scene, so a test that loads another scene has to leave them
// alone afterwards.
class FishPondScene : public ::testing::Test {
 protected:
  void SetUp() override {
    app = toytest::MakeApp({.seed = 11});
    ASSERT_TRUE(toytest::LoadScene(*app, "FishPond_Scene_1"));
    toytest::HandOver(true);
    water = app->world().Find("Water")->GetComponent<WaterScript>();
    ASSERT_NE(water, nullptr);
    fish = app->world().FindObjectsOfType<FishScript>();
    ASSERT_GE(fish.size(), 5u);
    pond = FishPond::GameManager::Instance();
    ASSERT_NE(pond, nullptr);
    // The trigger is inactive until a touch hits the water, so the search has to include inactive
    // objects.
    trigger = app->world().FindIncludingInactive("rippleTrigger");
    ASSERT_NE(trigger, nullptr);
  }
  engine::Material& WaterMaterial() { return *water->gameObject()->GetComponent<engine::MeshRenderer>()->material(); }
  // Gives the pixel at which the main camera shows a world point, so a test can name a spot on the
  // pond and touch it there; depth is dropped.
  Vec2 ScreenOf(Vec3 world) const {
    const Vec3 p = engine::Camera::main(app->world())->WorldToScreenPoint(world);
    return Vec2(p.x, p.y);
  }
  void Tap(Vec2 p) {
    app->scripted().Press(p);
    app->Frame(engine::App::kScriptFrame);
    app->scripted().Release(p);
    app->Frame(engine::App::kScriptFrame);
  }
  // Runs frames until `seconds` of game time have passed.
  void GameSeconds(double seconds) {
    // The clock compared here follows the time scale, so slow motion takes more frames for the
    // same seconds. The 1e-9 absorbs rounding in the summed time, which could otherwise cost an
    // extra frame; zero or negative seconds run nothing.
    const double end = app->world().time().time + seconds;
    while (app->world().time().time < end - 1e-9) app->Frame(engine::App::kScriptFrame);
  }
  engine::Collider& RippleCollider() { return *trigger->GetComponent<engine::SphereCollider>(); }
  engine::Collider& Bank() { return *app->world().Find("Banks/North")->GetComponent<engine::BoxCollider>(); }
  float TriggerRadius() { return trigger->GetComponent<engine::SphereCollider>()->radius(); }

  std::unique_ptr<engine::App> app;
  WaterScript* water = nullptr;
  std::vector<FishScript*> fish;
  FishPond::GameManager* pond = nullptr;
  engine::GameObject* trigger = nullptr;
};

TEST_F(FishPondScene, FirstFrameChoosesAFarTargetAndTurnsHalfWay) {
  // LoadScene ran the first frame: every fish stood on its own target, so it chose one.
  for (FishScript* f : fish) {
    SCOPED_TRACE(f->gameObject()->name());
    const Vec2 start = Flat(f->transform().localPosition());
    EXPECT_EQ(f->previousTarget(), start) << "the fish did not move on its first frame";
    EXPECT_GT(glm::distance(f->targetPosition(), start), 5.0f);
    const Vec2 to = f->targetPosition() - start;
    const float heading = std::atan2(to.y, to.x) * 57.29578f;
    // The fish starts out facing +y, heading 90, and covers half the turn in one frame: a target
    // at heading 30 should leave it at 90 + (30 - 90) * 0.5 = 60.
    EXPECT_LT(AngleDiff(HeadingOf(f->transform().localRotation()), 90.0f + (heading - 90.0f) * 0.5f), 0.05f);
    EXPECT_FLOAT_EQ(f->speed(), pond->Speed());
    EXPECT_TRUE(f->isApproved());
  }
}

TEST_F(FishPondScene, SuccessiveTargetsLieInThePondAndMoreThanFiveApart) {
  FishScript* f = fish[0];
  for (int i = 0; i < 3000; ++i) {
    const Vec2 old = f->targetPosition();
    f->SetNewTarget();
    const Vec2 t = f->targetPosition();
    ASSERT_EQ(f->previousTarget(), old);
    // The distance is taken from the old target, not from the fish, which stands still through all
    // these draws.
    ASSERT_GT(glm::distance(t, old), 5.0f) << "draw " << i;
    ASSERT_TRUE(t.x >= pond->MinX() && t.x <= pond->MaxX() && t.y >= pond->MinY() && t.y <= pond->MaxY()) << i;
  }
  // A rectangle barely large enough (diagonal 10.05) still gives a far target from its
  // centre, where almost every draw fails.
  pond->_minX = -3.0f, pond->_maxX = 3.0f, pond->_minY = -4.02f, pond->_maxY = 4.02f;
  // The corners lie sqrt(3 * 3 + 4.02 * 4.02) = 5.016 from the centre, so only slivers beside them
  // are more than 5 away from it.
  f->transform().SetLocalPosition(Vec3(0.0f));
  for (int i = 0; i < 20; ++i) {
    const Vec2 old = f->targetPosition();
    f->SetNewTarget();
    ASSERT_GT(glm::distance(f->targetPosition(), old), 5.0f);
  }
}

TEST_F(FishPondScene, ANearTargetSpendsTheFrameChoosingAndTheFishSwimsInItsPlane) {
  FishScript* f = fish[1];
  const Vec2 target = f->targetPosition();
  // An offset of 0.03 counts as having arrived. The z of 0.7 tells the two frames apart: the
  // choosing frame leaves it alone, the swimming frame sets it to 0.
  f->transform().SetLocalPosition(Vec3(target.x + 0.03f, target.y, 0.7f));
  app->Frame(engine::App::kScriptFrame);
  EXPECT_EQ(f->previousTarget(), target);
  EXPECT_EQ(f->transform().localPosition(), Vec3(target.x + 0.03f, target.y, 0.7f)) << "it moved while choosing";
  app->Frame(engine::App::kScriptFrame);
  EXPECT_EQ(f->transform().localPosition().z, 0.0f);
  const float moved = glm::distance(Flat(f->transform().localPosition()), Vec2(target.x + 0.03f, target.y));
  EXPECT_NEAR(moved, pond->Speed() / 60.0f, 1e-4f);
}

TEST_F(FishPondScene, ARippleTurnsAFishBackOnceAndItsPauseLastsPointEightSeconds) {
  GameSeconds(1.0);  // away from its start, the target it will turn back to
  FishScript* f = fish[2];
  const Vec2 target = f->targetPosition(), previous = f->previousTarget();
  f->OnTriggerEnter(RippleCollider());
  EXPECT_TRUE(f->hitByTrigger());
  EXPECT_EQ(f->targetPosition(), previous);
  EXPECT_EQ(f->previousTarget(), target);
  EXPECT_FLOAT_EQ(f->speed(), FishScript::kStartledSpeed);
  // The growing trigger is entered again during the same ripple: nothing happens.
  f->OnTriggerEnter(RippleCollider());
  // Without the hitByTrigger guard a second entry would swap the two targets again and undo the
  // turn.
  EXPECT_EQ(f->targetPosition(), previous);
  // In 1/60 s steps this runs 47 frames, 0.783 s, and the next wait reaches frame 50, 0.833 s, so
  // the two speed checks sit on either side of 0.8 s.
  GameSeconds(0.78);
  EXPECT_FLOAT_EQ(f->speed(), FishScript::kStartledSpeed);
  GameSeconds(0.04);
  EXPECT_FLOAT_EQ(f->speed(), pond->Speed());
  EXPECT_EQ(f->targetPosition(), previous) << "still heading back where it came from";
  EXPECT_TRUE(f->hitByTrigger()) << "only the end of the ripple clears it";
  WaterScript::OnDestroy.Invoke();
  EXPECT_FALSE(f->hitByTrigger());
}

TEST_F(FishPondScene, RespawnTriggersSlowAFishUntilARippleEndsAndContactsOnlyTurnIt) {
  FishScript* f = fish[3];
  const Vec2 target = f->targetPosition();
  f->OnTriggerEnter(Bank());
  EXPECT_EQ(f->previousTarget(), target);
  EXPECT_FLOAT_EQ(f->speed(), FishScript::kEdgeSpeed);
  // Five more choices of target and then a second of swimming: unlike the startled speed, the edge
  // speed has no timer, so neither may reset it.
  for (int i = 0; i < 5; ++i) f->SetNewTarget();
  GameSeconds(1.0);
  EXPECT_FLOAT_EQ(f->speed(), FishScript::kEdgeSpeed) << "reaching targets keeps the edge speed";
  WaterScript::OnDestroy.Invoke();
  EXPECT_FLOAT_EQ(f->speed(), pond->Speed());

  engine::Collision contact;
  contact.gameObject = Bank().gameObject();
  const Vec2 before = f->targetPosition(), prev = f->previousTarget();
  // A contact swaps the two targets as a ripple does but leaves the speed alone, so the fish turns
  // round at its normal pace.
  f->OnCollisionEnter(contact);
  EXPECT_EQ(f->targetPosition(), prev);
  EXPECT_EQ(f->previousTarget(), before);
  EXPECT_FLOAT_EQ(f->speed(), pond->Speed());
}

TEST_F(FishPondScene, TouchedPointsMapToTheSurfacesTextureSpace) {
  struct Case {
    Vec3 world;
    Vec2 uv;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0.5f, 0.5f}},      {{7, -10, 0}, {1.0f, 0.0f}},    {{-7, 10, 0}, {0.0f, 1.0f}},
      {{3.5f, 5, 0}, {0.75f, 0.75f}}, {{-1.4f, -2, 0}, {0.4f, 0.4f}},
  };
  // The surface is 14 wide and 20 high about the origin, so u = 0.5 + x / 14 and v = 0.5 + y / 20:
  // (-1.4, -2) gives (0.4, 0.4).
  for (const Case& c : cases) {
    const Vec2 uv = water->WavePositionOf(c.world);
    EXPECT_NEAR(uv.x, c.uv.x, 1e-6f) << c.world.x;
    EXPECT_NEAR(uv.y, c.uv.y, 1e-6f) << c.world.y;
  }
  // And through a real tap: the material gets the point under the finger.
  Tap(ScreenOf(Vec3(1.4f, -3.0f, -0.25f)));
  const engine::Vec4 wave = WaterMaterial().GetVector("_WavePosition");
  // By the same rule u = 0.5 + 1.4 / 14 = 0.6 and v = 0.5 - 3 / 20 = 0.35; the wider tolerance
  // leaves room for the trip through pixels and the ray.
  EXPECT_NEAR(wave.x, 0.6f, 2e-3f);
  EXPECT_NEAR(wave.y, 0.35f, 2e-3f);
  EXPECT_EQ(wave.z, 0.0f);
  EXPECT_EQ(wave.w, 0.0f);
}

TEST_F(FishPondScene, ARippleRunsItsWaveSlowMotionAndTriggerThenEndsOnce) {
  int ends = 0;
  const auto token = WaterScript::OnDestroy.Add([&ends] { ++ends; });
  const float startRadius = TriggerRadius();
  const double t0 = app->world().time().time;
  const Vec2 at = ScreenOf(Vec3(-1.0f, 1.0f, -0.25f));
  app->scripted().Press(at);
  app->Frame(engine::App::kScriptFrame);
  EXPECT_TRUE(water->isTouched());
  EXPECT_TRUE(trigger->activeSelf());
  EXPECT_NEAR(trigger->transform().localPosition().x, -1.0f, 0.01f);
  EXPECT_EQ(WaterMaterial().GetFloat("_WaveLimit"), 0.75f);
  EXPECT_EQ(WaterMaterial().GetFloat("_WaveSpeed"), 0.5f);
  EXPECT_EQ(app->world().time().timeScale, 1.0f) << "slow motion starts with the first growth step";
  app->scripted().Release(at);
  GameSeconds(0.06);
  EXPECT_EQ(app->world().time().timeScale, WaterScript::kSlowMotion);
  EXPECT_GT(TriggerRadius(), startRadius);
  // A second touch while the wave spreads is ignored.
  const engine::Vec4 firstWave = WaterMaterial().GetVector("_WavePosition");
  Tap(ScreenOf(Vec3(2.0f, -4.0f, -0.25f)));
  EXPECT_EQ(WaterMaterial().GetVector("_WavePosition"), firstWave);
  // The wave: 41 steps of 0.05, then its limit and speed go to 0.
  while (water->isTouched()) app->Frame(engine::App::kScriptFrame);
  EXPECT_NEAR(WaterMaterial().GetFloat("_WaveTime"), 2.05f, 1e-3f);
  EXPECT_EQ(WaterMaterial().GetFloat("_WaveLimit"), 0.0f);
  EXPECT_EQ(WaterMaterial().GetFloat("_WaveSpeed"), 0.0f);
  EXPECT_LT(app->world().time().time - t0, 2.1);
  // The wave is over before the trigger is, so the event that releases the fish has not fired yet.
  EXPECT_EQ(ends, 0);
  // The trigger ends 2.1 s of game time after the touch.
  GameSeconds(t0 + 2.1 - app->world().time().time - 0.03);
  // The wait above stops 0.03 s short of the end, at about 2.07 s; the next 0.05 s carries the
  // clock past it to about 2.12 s.
  EXPECT_TRUE(trigger->activeSelf());
  GameSeconds(0.05);
  EXPECT_FALSE(trigger->activeSelf());
  EXPECT_FLOAT_EQ(TriggerRadius(), WaterScript::kTriggerRadius);
  EXPECT_EQ(app->world().time().timeScale, 1.0f);
  EXPECT_EQ(ends, 1);
  GameSeconds(3.0);
  EXPECT_EQ(ends, 1);
  // The event belongs to the class and outlives this test, so the lambda must be taken off before
  // `ends`, which it holds by reference, is gone.
  WaterScript::OnDestroy.Remove(token);
}

TEST_F(FishPondScene, AMissStartsNoWaveYetEndsTheRippleAndRestoresTheTimeScale) {
  int ends = 0;
  const auto token = WaterScript::OnDestroy.Add([&ends] { ++ends; });
  water->gameObject()->SetTag("Untagged");  // the ray now hits something that is not "Water"
  // Starts away from 1, so the last check can tell a restored scale from one that was not touched.
  app->world().SetTimeScale(0.5f);
  const double t0 = app->world().time().time;
  Tap(ScreenOf(Vec3(0.5f, 0.5f, -0.25f)));
  EXPECT_FALSE(water->isTouched());
  EXPECT_FALSE(trigger->activeSelf());
  EXPECT_EQ(WaterMaterial().GetFloat("_WaveLimit"), 0.0f);
  // The 2.1 s are timed from the touch even though no wave began; 0.02 s more carries the clock
  // past the end.
  GameSeconds(t0 + 2.1 - app->world().time().time + 0.02);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(app->world().time().timeScale, 1.0f);
  WaterScript::OnDestroy.Remove(token);
}

TEST(FishPondOverlay, TouchesOnTheOverlayStartNoRipple) {
  auto app = toytest::MakeApp({.seed = 4, .acceptTerms = false});
  ASSERT_TRUE(toytest::OpenFromSelection(*app, "FishPond_Scene_1"));
  app->Frames(10);
  WaterScript* water = app->world().Find("Water")->GetComponent<WaterScript>();
  engine::GameObject* trigger = app->world().FindIncludingInactive("rippleTrigger");
  engine::GameObject* button = app->world().Find("Overlay/UI_Btns/backBtn");
  ASSERT_NE(button, nullptr);
  engine::Vec4 rect(0.0f);
  // Asks the systems in turn until one knows the button's screen rectangle: x and y are a corner,
  // z and w the width and height.
  for (engine::EngineSystem* s : app->world().systems())
    if (s->ScreenRectOf(*button, rect)) break;
  // A width of 0 would mean that no system answered, and the press below would land at (0, 0)
  // instead of on the button.
  ASSERT_GT(rect.z, 0.0f);
  app->scripted().Press(Vec2(rect.x + rect.z * 0.5f, rect.y + rect.w * 0.5f));
  app->Frame(engine::App::kScriptFrame);
  EXPECT_FALSE(water->isTouched());
  EXPECT_FALSE(trigger->activeSelf());
}

TEST_F(FishPondScene, AMaterialWithoutWavePositionIsLoggedAndTheRippleStillEnds) {
  water->gameObject()->GetComponent<engine::MeshRenderer>()->SetMaterial(
      engine::Material::Create(engine::ShaderKind::Unlit));
  engine::LogClearRecent();
  Tap(ScreenOf(Vec3(0.0f, 0.0f, -0.25f)));
  EXPECT_NE(engine::LogRecent().find("has no _WavePosition"), std::string::npos) << engine::LogRecent();
  EXPECT_TRUE(water->isTouched());
  // 2.2 s is past both the wave's 41 steps and the trigger's end at 2.1 s.
  GameSeconds(2.2);
  EXPECT_FALSE(water->isTouched());
  EXPECT_EQ(app->world().time().timeScale, 1.0f);
}

TEST_F(FishPondScene, LeavingDuringARippleLeavesNoSlowMotion) {
  Tap(ScreenOf(Vec3(0.0f, 2.0f, -0.25f)));
  GameSeconds(0.2);
  ASSERT_EQ(app->world().time().timeScale, WaterScript::kSlowMotion);
  // The time scale is kept by the world, not by the scene, so leaving before the ripple ends has
  // to put it back or the next screen would run slow.
  ASSERT_TRUE(toytest::LoadScene(*app, "Main_SelectionScreen"));
  EXPECT_EQ(app->world().time().timeScale, 1.0f);
}

// The ripple's trigger reaches a fish through the physics world and startles it.
TEST_F(FishPondScene, ATapBesideAFishStartlesItThroughThePhysicsWorld) {
  GameSeconds(1.0);
  FishScript* f = fish[0];
  const Vec3 p = f->transform().position();
  const Vec2 expectBack = f->previousTarget();
  Tap(ScreenOf(Vec3(p.x + 0.1f, p.y, -0.25f)));
  // Long enough for the growing trigger to reach a fish 0.1 away, yet short of the 0.8 s after
  // which the startled speed ends.
  GameSeconds(0.3);
  EXPECT_TRUE(f->hitByTrigger());
  EXPECT_FLOAT_EQ(f->speed(), FishScript::kStartledSpeed);
  EXPECT_EQ(f->targetPosition(), expectBack);
}

// Opened as a user opens it, first run and then a returning user on the same data
// folder: the water takes a tap on each of the three screen shapes, and every point of
// the screen away from the overlay's buttons and the banner is water a finger can reach.
TEST(FishPondOpen, OpensFromTheSelectionScreenAndAllOfTheFreeScreenIsWater) {
  struct Shape {
    int w, h;
  };
  const Shape shapes[] = {{1080, 2340}, {1080, 1920}, {1536, 2048}};
  for (const Shape& s : shapes) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    // One folder per shape, shared by both visits: what the first run saves is what makes the
    // second a returning user.
    const auto dir = toytest::FreshDir("fish-pond-open");
    for (int visit = 0; visit < 2; ++visit) {
      SCOPED_TRACE(visit == 0 ? "first run" : "returning user");
      auto app =
          toytest::MakeApp({.seed = 3, .dataDir = dir.string(), .width = s.w, .height = s.h, .acceptTerms = false});
      if (visit == 0) {
        ASSERT_TRUE(toytest::OpenFromSelection(*app, "FishPond_Scene_1"));
      } else {
        // A returning user has no agreement to tick: straight to the toy's button.
        app->Frames(60);
        engine::GameObject* button = app->world().Find("FishPond_Scene_1");
        ASSERT_NE(button, nullptr);
        ASSERT_NE(button->GetComponent<ButtonClickScript>(), nullptr);
        button->GetComponent<ButtonClickScript>()->Tap();
        // Waits at most 600 frames, 10 s, for play to start; `instance` is tested first because it
        // can still be null. This is the shell's GameManager, not FishPond's.
        for (int i = 0; i < 600 && !(GameManager::instance && GameManager::instance->startPlaying); ++i)
          app->Frame(engine::App::kScriptFrame);
        ASSERT_EQ(app->world().scenes().activeScene().name, "FishPond_Scene_1");
      }
      app->Frames(30);
      engine::World& w = app->world();
      std::vector<engine::Vec4> blocked;
      for (const char* path : {"Overlay/UI_Btns/TopBar", "AdLayer/AdBanner"}) {
        engine::GameObject* obj = w.Find(path);
        engine::Vec4 r(0.0f);
        if (!obj) continue;
        for (engine::EngineSystem* sys : w.systems())
          if (sys->ScreenRectOf(*obj, r)) break;
        // If no system knows the object, r stays all zero and covers only the point (0, 0), which
        // the grid below does not use.
        blocked.push_back(r);
      }
      int checked = 0;
      // 11 rows by 7 columns give 77 points with the screen's edges left out: at 1080 x 2340 the
      // first is (135, 195).
      for (int gy = 1; gy < 12; ++gy)
        for (int gx = 1; gx < 8; ++gx) {
          const Vec2 p(float(s.w) * gx / 8.0f, float(s.h) * gy / 12.0f);
          bool covered = false;
          for (const engine::Vec4& r : blocked)
            covered = covered || (p.x >= r.x && p.x <= r.x + r.z && p.y >= r.y && p.y <= r.y + r.w);
          if (covered || w.input().IsPointerOverUI()) continue;
          engine::RaycastHit hit;
          ASSERT_TRUE(engine::physics::RaycastFromScreen(w, p, hit)) << p.x << "," << p.y;
          EXPECT_TRUE(hit.gameObject->CompareTag("Water")) << hit.gameObject->Path() << " at " << p.x << "," << p.y;
          ++checked;
        }
      // Guards against a pass with almost nothing tested: more than 50 of the 77 points must have
      // gone through the ray check.
      EXPECT_GT(checked, 50);
      WaterScript* water = w.Find("Water")->GetComponent<WaterScript>();
      app->scripted().Press(Vec2(s.w * 0.5f, s.h * 0.45f));
      app->Frame(engine::App::kScriptFrame);
      EXPECT_TRUE(water->isTouched());
    }
  }
}

}  // namespace
