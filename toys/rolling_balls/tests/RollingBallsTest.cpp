// [Accelerometer] [BoundaryManager] [DragBall] [SFXBase] [ColliderAdjustment] [BallKnock]
// the rolling-ball components in a small yard: a board, a top-down orthographic camera,
// four walls and balls, on the whole app with null devices and the fixed 1/60 s clock.
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/app/App.h"
#include "engine/assets/SceneManager.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "shell/testkit/ToyTestKit.h"
#include "toys/rolling_balls/Accelerometer.h"
#include "toys/rolling_balls/BallKnock.h"
#include "toys/rolling_balls/BoundaryManager.h"
#include "toys/rolling_balls/ColliderAdjustment.h"
#include "toys/rolling_balls/DragBall.h"
#include "toys/rolling_balls/SFXBase.h"

namespace {

using CommonScripts::Accelerometer;
using CommonScripts::BoundaryManager;
using CommonScripts::DragBall;
using CommonScripts::SFXBase;
using engine::Vec2;
using engine::Vec3;

// Camera 20 above the board looking straight down (screen up = world +z), half height 5;
// walls 1 thick (half-extent 0.5), balls of radius 0.4.
constexpr const char* kYard = R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 20, 0], "rotation": [90, 0, 0],
   "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 5}]},
  {"name": "Board", "position": [0, -0.5, 0], "scale": [60, 1, 60], "components": [{"type": "BoxCollider"}]},
  {"name": "Walls", "children": [
    {"name": "topBorder", "position": [0, 0.5, 9], "scale": [60, 1, 1],
     "components": [{"type": "MeshFilter", "mesh": "mesh:cube"}, {"type": "MeshRenderer"}, {"type": "BoxCollider"}]},
    {"name": "bottomBorder", "position": [0, 0.5, -9], "scale": [60, 1, 1],
     "components": [{"type": "MeshFilter", "mesh": "mesh:cube"}, {"type": "MeshRenderer"}, {"type": "BoxCollider"}]},
    {"name": "leftBorder", "position": [-9, 0.5, 0], "scale": [1, 1, 60],
     "components": [{"type": "MeshFilter", "mesh": "mesh:cube"}, {"type": "MeshRenderer"}, {"type": "BoxCollider"}]},
    {"name": "rightBorder", "position": [9, 0.5, 0], "scale": [1, 1, 60],
     "components": [{"type": "MeshFilter", "mesh": "mesh:cube"}, {"type": "MeshRenderer"}, {"type": "BoxCollider"}]}
  ]},
  {"name": "Ball", "position": [0, 0.4, 0], "scale": [0.8, 0.8, 0.8], "components": [
    {"type": "MeshFilter", "mesh": "mesh:sphere"}, {"type": "MeshRenderer"},
    {"type": "SphereCollider", "radius": 0.5}, {"type": "Rigidbody", "mass": 1},
    {"type": "CommonScripts::Accelerometer", "speedOfBall": 300},
    {"type": "CommonScripts::DragBall"},
    {"type": "BallKnock", "clip": "clip:test_knock"}]},
  {"name": "BoundaryManager", "components": [{"type": "CommonScripts::BoundaryManager", "SpherePrefab": "@Ball",
    "topBorder": "@Walls/topBorder", "leftBorder": "@Walls/leftBorder", "rightBorder": "@Walls/rightBorder",
    "bottomBorder": "@Walls/bottomBorder"}]},
  {"name": "SFX", "components": [{"type": "AudioSource", "playOnAwake": false}, {"type": "CommonScripts::SFXBase"}]}
]})";

// Every test body calls Open first, because the pointers below stay null until then. They are
// borrowed from the world inside app, so another Open makes them refer to the new yard and drops
// the old app with all it held.
class Yard : public ::testing::Test {
 protected:
  // Builds a fresh app with a fixed seed and loads the yard into it. The knock clip is created
  // before the scene, since the ball's BallKnock names it. Its 8000 * 5 samples at 8000 per second
  // last 5 s.
  void Open(int width = 1080, int height = 1920, float keepClear = 0.0f) {
    app = toytest::MakeApp({.seed = 3, .width = width, .height = height});
    engine::CreateClip("test_knock", 8000, 1, std::vector<float>(8000 * 5, 0.1f));
    std::string yard = kYard;
    const std::string key = R"("SpherePrefab": "@Ball",)";
    // keepClear goes in as text right after the SpherePrefab entry, so 0.125 becomes "keepClear":
    // 0.125000. The key must match kYard's spelling exactly: if it is not found, replace throws
    // out_of_range.
    yard.replace(yard.find(key), key.size(), key + R"( "keepClear": )" + std::to_string(keepClear) + ",");
    ASSERT_TRUE(world().scenes().LoadSceneFromText("RollingBalls_Yard", yard));
    // The components need frames to start before the walls can report that they are placed.
    app->Frames(2);
    ball = world().Find("Ball");
    ASSERT_NE(ball, nullptr);
    rb = ball->GetComponent<engine::Rigidbody>();
    walls = world().FindObjectOfType<BoundaryManager>();
    ASSERT_NE(walls, nullptr);
    ASSERT_TRUE(walls->placed());
  }
  engine::World& world() { return app->world(); }
  void Tilt(Vec3 g) { app->scripted().Tilt(g); }
  // Gives the pixel under which a world point is seen, so a test can aim a finger at the ball. The
  // depth in s.z is dropped.
  Vec2 OnScreen(Vec3 p) {
    Vec3 s = engine::Camera::main(world())->WorldToScreenPoint(p);
    return Vec2(s.x, s.y);
  }
  Vec3 Pos() const { return ball->transform().position(); }

  std::unique_ptr<engine::App> app;
  engine::GameObject* ball = nullptr;
  engine::Rigidbody* rb = nullptr;
  BoundaryManager* walls = nullptr;
};

// The flat mapping is (x, y, z) to (x, -z, y): the phone's y becomes the board's z, and gravity
// into the screen becomes a positive height. A reading of (0.3, 0, -0.95) thus gives (0.3, 0.95,
// 0).
TEST(AccelerometerTurn, FlatReadingsTurnToBoardAxesAndRawOnesStay) {
  struct Case {
    Vec3 reading;
    bool flat;
    Vec3 want;
  };
  const Case cases[] = {
      {{0, 0, -1}, true, {0, 1, 0}},                // flat and still: straight up, no sideways push
      {{0.3f, 0, -0.95f}, true, {0.3f, 0.95f, 0}},  // right edge lowered: towards +x
      {{0, 0.3f, -0.95f}, true, {0, 0.95f, 0.3f}},  // top edge lowered: towards +z (screen up)
      {{0.3f, 0.2f, -0.9f}, false, {0.3f, 0.2f, -0.9f}},
  };
  for (const Case& c : cases) {
    // The length of the difference checks the three axes at once, so a swapped or negated axis
    // fails here.
    const Vec3 got = Accelerometer::Turn(c.reading, c.flat);
    EXPECT_NEAR(glm::length(got - c.want), 0.0f, 1e-6f) << c.reading.x << " " << c.reading.y << " " << c.flat;
  }
}

// Two plain tilts check the direction on each axis, then a NaN and a huge reading check that the
// position stays finite and the speed bounded.
TEST_F(Yard, TiltRollsTheBallTowardsTheLoweredEdgeAndBadReadingsAreTamed) {
  Open();
  Tilt({0.3f, 0, -0.95f});
  app->Frames(30);
  EXPECT_GT(rb->velocity().x, 0.5f) << "right edge lowered: the ball rolls right";
  EXPECT_NEAR(rb->velocity().z, 0.0f, 0.05f);
  Tilt({0, -0.3f, -0.95f});
  // Clears the roll to the right, so that the second half measures only the new tilt.
  rb->SetVelocity(Vec3(0.0f));
  app->Frames(30);
  EXPECT_LT(rb->velocity().z, -0.5f) << "bottom edge lowered: the ball rolls down the screen";

  const float nan = std::numeric_limits<float>::quiet_NaN();
  // One second under each bad reading is long enough for a runaway push to show as a position past
  // the walls.
  for (Vec3 bad : {Vec3(nan, 0, -1), Vec3(1e9f, 0, -1)}) {
    rb->SetVelocity(Vec3(0.0f));
    Tilt(bad);
    app->Frames(60);
    EXPECT_TRUE(engine::IsFinite(Pos()));
    EXPECT_LT(glm::length(rb->velocity()), 40.0f);
    float minX, maxX, minZ, maxZ;
    ASSERT_TRUE(walls->InnerArea(minX, maxX, minZ, maxZ));
    EXPECT_LE(std::abs(Pos().x), maxX + 0.05f) << "the ball stays inside the walls";
  }
}

// The inputs are the view's half width and half height, the ball's radius and the two walls'
// half-extents. Half of each size is added to the edge: 2.8125 + 0.2 + 0.25 = 3.2625 for x and 5 +
// 0.2 + 0.25 = 5.45 for z. 2.8125 is 5 * 1080 / 1920.
TEST(BoundaryCompute, WallsSitHalfABallAndHalfAWallPastTheEdgeMirroredOnBothSides) {
  const CommonScripts::Boundary b = BoundaryManager::Compute(2.8125f, 5.0f, 0.4f, 0.5f, 0.5f);
  EXPECT_FLOAT_EQ(b.maxX, 2.8125f + 0.2f + 0.25f);
  EXPECT_FLOAT_EQ(b.maxZ, 5.0f + 0.2f + 0.25f);
  EXPECT_FLOAT_EQ(b.minX, -b.maxX);
  EXPECT_FLOAT_EQ(b.minZ, -b.maxZ);
}

// The half height is fixed at 5, so only the side walls depend on the shape. 600x1800 gives a half
// width of 1.667, just above the 1.6 limit, while 200x2000 gives 0.5 and takes the widened branch.
TEST_F(Yard, WallsFitEveryScreenShapeJustOutsideItsEdges) {
  struct Case {
    int w, h;
  };
  const Case cases[] = {{1080, 2340}, {1080, 1920}, {1536, 2048}, {1920, 1080}, {600, 1800}, {1800, 600}, {200, 2000}};
  float narrowX = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    // Each shape gets its own app, so b must be taken after this call and not kept from one turn
    // to the next.
    Open(c.w, c.h);
    const CommonScripts::Boundary& b = walls->bounds;
    const float xEdge = 5.0f * float(c.w) / float(c.h);
    EXPECT_FLOAT_EQ(b.minX, -b.maxX);
    EXPECT_FLOAT_EQ(b.minZ, -b.maxZ);
    // objectWidth holds the ball's radius: scale 0.8 times the collider's 0.5.
    EXPECT_NEAR(walls->objectWidth, 0.4f, 1e-4f);
    EXPECT_NEAR(world().Find("Walls/rightBorder")->transform().position().x, b.maxX, 1e-4f);
    EXPECT_NEAR(world().Find("Walls/leftBorder")->transform().position().x, b.minX, 1e-4f);
    EXPECT_NEAR(world().Find("Walls/topBorder")->transform().position().z, b.maxZ, 1e-4f);
    EXPECT_NEAR(world().Find("Walls/bottomBorder")->transform().position().z, b.minZ, 1e-4f);
    EXPECT_NEAR(b.maxZ, 5.0f + 0.2f + 0.25f, 1e-4f);
    // 1.6 is four times the radius 0.4. Below it the wall's centre is set from the ball and not
    // from the screen: 1.6 + 0.5 = 2.1 for 200x2000.
    if (xEdge > 1.6f) {
      EXPECT_NEAR(b.maxX, xEdge + 0.45f, 1e-3f) << "the walls' inner faces stand just off the screen";
    } else {
      EXPECT_NEAR(b.maxX - 0.5f, 4 * 0.4f, 1e-3f) << "too narrow: widened to four balls";
    }
    // The comparison on the next line needs 1080x1920 to come before 1920x1080 in the list,
    // otherwise narrowX is still 0 and the check proves nothing.
    if (c.w == 1080 && c.h == 1920) narrowX = b.maxX;
    if (c.w == 1920 && c.h == 1080) { EXPECT_GT(b.maxX, narrowX) << "a wide screen puts the side walls farther out"; }
    // A hard tilt into a corner keeps the ball inside.
    Tilt({0.9f, 0.4f, -0.2f});
    app->Frames(120);
    // Wall centre minus its half-extent is the inner face, which the ball's centre must not reach.
    // The board's top lies at y = 0, so a positive height means the ball was not pressed through
    // it.
    EXPECT_LT(Pos().x, b.maxX - 0.5f);
    EXPECT_LT(Pos().z, b.maxZ - 0.5f);
    EXPECT_GT(Pos().y, 0.0f);
  }
}

// keepClear is a share of the full view height, 10 units, taken off at both ends: 0.125 * 10 =
// 1.25, so maxZ falls from 5.45 to 4.2 and minZ rises to -4.2.
TEST_F(Yard, KeepingTheOverlayAndBannerClearMovesTopAndBottomInAlike) {
  Open(1080, 1920, 0.125f);
  const CommonScripts::Boundary& b = walls->bounds;
  EXPECT_NEAR(b.maxZ, 5.0f + 0.2f + 0.25f - 0.125f * 10.0f, 1e-4f);
  EXPECT_FLOAT_EQ(b.minZ, -b.maxZ);
  EXPECT_NEAR(b.maxX, 2.8125f + 0.45f, 1e-3f) << "the sides stay at the screen's edges";
  Tilt({0, 0.6f, -0.8f});
  app->Frames(150);
  // Takes the ball's upper rim, one radius above its centre. Screen y grows upwards, so the rim
  // must stay below 1920 * 0.875 = 1680, with 2 pixels of slack.
  const float top = engine::Camera::main(world())->WorldToScreenPoint(Pos() + Vec3(0, 0, 0.4f)).y;
  EXPECT_LT(top, 1920.0f * (1.0f - 0.125f) + 2.0f) << "the ball stops below the kept-clear band";
}

// The measure is squared distance over time, not speed, and IsFlick expects the distance already
// squared. That is why 2 units in 3 s count as a flick although 1 unit in 1 s, the faster drag,
// does not.
TEST(DragBallFlick, TheFlickNeedsMoreThanOneSquaredUnitPerSecond) {
  struct Case {
    float distance, seconds;
    bool flick;
  };
  const Case cases[] = {
      {1.0f, 2.0f, false},  // 1 / 2 = 0.5
      {1.0f, 0.5f, true},   // 1 / 0.5 = 2
      {1.0f, 1.0f, false},  // exactly 1 is not above 1
      {2.0f, 3.0f, true},   // 4 / 3
      {0.0f, 0.0f, false},  // a press and release in one frame
      {0.5f, 0.2f, true},   // 0.25 / 0.2
  };
  for (const Case& c : cases)
    EXPECT_EQ(DragBall::IsFlick(c.distance * c.distance, c.seconds), c.flick) << c.distance << " in " << c.seconds;
}

TEST_F(Yard, AFastDragFlicksTheBallAndASlowOneLetsItGo) {
  Open();
  // Levels the phone and lets the ball settle, so that later movement comes from the finger alone.
  Tilt({0, 0, -1});
  app->Frames(20);
  struct Case {
    int frames;  // moving one unit to the right over this many frames
    bool flick;
  };
  // At 1/60 s a frame, one unit over 30 frames gives 1 / 0.5 = 2, a flick. Over 120 frames it
  // gives 1 / 2 = 0.5, a plain release.
  const Case cases[] = {{30, true}, {120, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    const Vec3 start = Pos();
    app->scripted().Press(OnScreen(start + Vec3(0.1f, 0, 0.1f)));  // off centre: the offset is kept
    app->Frame(engine::App::kScriptFrame);
    // The finger moves in even steps, one per frame, and ends exactly one unit right of the press
    // point.
    for (int i = 1; i <= c.frames; ++i) {
      app->scripted().Move(OnScreen(start + Vec3(0.1f + float(i) / float(c.frames), 0, 0.1f)));
      app->Frame(engine::App::kScriptFrame);
    }
    EXPECT_NEAR(Pos().x, start.x + 1.0f, 0.03f) << "the ball followed the finger keeping its offset";
    EXPECT_NEAR(Pos().z, start.z, 0.03f);
    auto* drag = ball->GetComponent<DragBall>();
    // The counter runs on across both cases because they share one ball, so the check looks at the
    // difference.
    const int flicksBefore = drag->flicks();
    app->scripted().Release(OnScreen(start + Vec3(1.1f, 0, 0.1f)));
    app->Frames(3);
    EXPECT_EQ(drag->flicks() - flicksBefore, c.flick ? 1 : 0);
    if (c.flick)
      EXPECT_GT(rb->velocity().x, 1.0f) << "flicked along the drag";
    else
      EXPECT_LT(glm::length(rb->velocity()), 0.05f) << "let go where it was";
    // Stops the flicked ball and puts it back in the middle, so that the next case starts at rest
    // with the same room to the wall.
    rb->SetVelocity(Vec3(0.0f));
    ball->transform().SetPosition(Vec3(0, 0.4f, 0));
    app->Frames(10);
  }
}

TEST_F(Yard, ADraggedBallStopsAtTheWallsNotBeyondThem) {
  Open();
  app->Frames(10);
  app->scripted().Press(OnScreen(Pos()));
  app->Frame(engine::App::kScriptFrame);
  // The finger jumps there in a single move, so the ball's target changes at once and the limit
  // cannot depend on small steps.
  app->scripted().Move(Vec2(1079, 1919));  // the screen's top right corner
  app->Frames(5);
  float minX, maxX, minZ, maxZ;
  // The limits are compared with the ball's centre. The check against maxX - 0.5 below makes sure
  // the drag really carried it to the wall.
  ASSERT_TRUE(walls->InnerArea(minX, maxX, minZ, maxZ));
  EXPECT_LE(Pos().x, maxX + 1e-4f);
  EXPECT_LE(Pos().z, maxZ + 1e-4f);
  EXPECT_GT(Pos().x, maxX - 0.5f) << "it went as far as it could";
  app->scripted().Release(Vec2(1079, 1919));
  // After the release physics moves the ball again, and it must not have been left inside or
  // behind the wall.
  app->Frames(60);
  EXPECT_LT(Pos().x, walls->bounds.maxX - 0.5f);
}

TEST_F(Yard, ASecondSoundPlayerDestroysItselfAndTheFirstKeepsPlaying) {
  Open();
  SFXBase* first = SFXBase::Instance.get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->gameObject()->sceneHandle(), 0) << "it survives scene changes";
  // Ten seconds of sound, far longer than the few frames that follow, so the voice cannot end by
  // itself and upset the count.
  engine::ClipAsset clip = engine::CreateClip("test_long", 8000, 1, std::vector<float>(8000 * 10, 0.1f));
  first->PlaySound(clip);
  auto* audio = engine::AudioSystem::Of(world());
  const int voices = audio->activeVoiceCount();
  ASSERT_GE(voices, 1);

  // From here on ball, rb and walls still refer to the first yard, so nothing below uses them.
  ASSERT_TRUE(world().scenes().LoadSceneFromText("RollingBalls_Yard", kYard));  // entered again
  // Gives the second SFXBase time to start, notice the first and remove its object before the
  // counting.
  app->Frames(3);
  EXPECT_EQ(SFXBase::Instance.get(), first);
  EXPECT_EQ(world().FindObjectsOfType<SFXBase>().size(), 1u) << "the newcomer removed its own object";
  EXPECT_EQ(audio->activeVoiceCount(), voices) << "the first one's sound played on";
}

// VolumeFor is checked first by itself: silent at a weak impact of 0.3, louder from 1 to 6, and
// capped at 1. The rest counts knocks in the running yard.
TEST_F(Yard, KnocksFollowTheImpactAndRestingAgainstAWallIsSilent) {
  Open();
  auto* knock = ball->GetComponent<BallKnock>();
  ASSERT_NE(knock, nullptr);
  EXPECT_EQ(knock->VolumeFor(0.3f), 0.0f);
  EXPECT_GT(knock->VolumeFor(6.0f), knock->VolumeFor(1.0f));
  EXPECT_FLOAT_EQ(knock->VolumeFor(60.0f), 1.0f);

  app->Frames(30);
  EXPECT_EQ(knock->knocks(), 0) << "landing on the board is no knock";
  // The speed is set directly, so the impact does not depend on a tilt. The wall's inner face is
  // near x = 2.76 and the ball touches it with its centre near 2.36, about half a second away at 5
  // units per second.
  rb->SetVelocity(Vec3(5.0f, 0, 0));
  app->Frames(90);
  EXPECT_GE(knock->knocks(), 1) << "into the right wall";
  Tilt({0.5f, 0, -0.85f});
  app->Frames(120);  // pressed against the wall
  // The first 120 frames may still hold small bounces. The count is taken after them, and must not
  // grow during the next two seconds of steady pressure.
  const int pressed = knock->knocks();
  app->Frames(120);
  EXPECT_EQ(knock->knocks(), pressed) << "resting against the wall makes no sound";
}

// Only x depends on the height, and it does not follow it smoothly: 2340 lies between 2160 (1.12)
// and 2960 (1.1) but gets 1.25, the same as 1920.
TEST(ColliderAdjustmentScale, TheBorderParentFollowsTheScreenHeight) {
  struct Case {
    int height;
    float w;
  };
  const Case cases[] = {{2960, 1.1f}, {1920, 1.25f}, {800, 1.35f}, {2160, 1.12f}, {2340, 1.25f}};
  for (const Case& c : cases) {
    const Vec3 s = ColliderAdjustment::ScaleFor(c.height);
    EXPECT_FLOAT_EQ(s.x, c.w) << c.height;
    EXPECT_FLOAT_EQ(s.y, 1.8f);
    EXPECT_FLOAT_EQ(s.z, 0.95f);
  }
}

}  // namespace
