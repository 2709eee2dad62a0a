// Sponge ball: the sponge's falloff and springs, taps (dent and voice, only once play
// starts), drag and throw, tilt, contacts, the banner layout, the reset's new looks, the
// reachable tray on three screen shapes, and the toy opened as a user opens it.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/App.h"
#include "engine/assets/SceneManager.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderers.h"
#include "engine/ui/RectTransform.h"
#include "shell/ButtonClickScript.h"
#include "shell/GameContsants.h"
#include "shell/GameManager.h"
#include "shell/testkit/ToyTestKit.h"
#include "toys/sponge_ball/Accelerometer.h"
#include "toys/sponge_ball/BallManager.h"
#include "toys/sponge_ball/DragObject.h"
#include "toys/sponge_ball/MouseInput.h"
#include "toys/sponge_ball/SpongeEffect.h"
#include "toys/sponge_ball/TapHandler.h"

namespace {

using engine::Vec2;
using engine::Vec3;
using namespace SpongeBall;

// The expected push velocity is pressure times this step, so it has to match the frame time the
// app last ran with.
constexpr float kDt = 1.0f / 60.0f;

// Returns the largest distance of a vertex from its rest position. A result of exactly 0 means
// that no vertex has moved at all, which several tests compare against directly.
float MaxOffset(const SpongeEffect& s) {
  float m = 0.0f;
  for (size_t i = 0; i < s.initialVertices().size(); ++i)
    m = std::max(m, glm::length(s.currentVertices()[i] - s.initialVertices()[i]));
  return m;
}

// Places three vertices at known distances from the pressure point and compares the velocities
// they receive, first through the whole-mesh push and then through the single-vertex one.
TEST(SpongeEffectAlone, PressureFallsOffAsOneOverOnePlusDistanceSquaredInTheBallsOwnUnits) {
  auto app = toytest::MakeApp({.seed = 3});
  ASSERT_TRUE(app->world().scenes().LoadSceneFromText("Points", R"({"objects": []})"));
  app->Frame(engine::App::kScriptFrame);
  engine::GameObject* g = app->world().CreateObject("Ball");
  g->transform().SetPosition(Vec3(5, 0, 0));
  g->transform().SetLocalScale(Vec3(2.0f));  // world distances halve in the ball's units
  auto mesh = std::make_shared<engine::Mesh>();
  // The first vertex sits a hair below the origin instead of on it, so that it has a direction to
  // be pushed in while its weight stays practically 1. The others lie 1 and 3 units away.
  mesh->SetVertices({{0, -1e-4f, 0}, {0, -1, 0}, {0, -3, 0}});
  g->AddComponent<engine::MeshFilter>()->SetMesh(mesh);
  auto* s = g->AddComponent<SpongeEffect>();
  s->bounceSpeed = 30.0f;
  s->stiffness = 6.0f;
  // The frames let Awake bind the mesh with the fields set above, and they also show that an
  // undisturbed mesh stays still.
  app->Frames(30);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(s->currentVertices()[i], s->initialVertices()[i]) << "no pressure, no motion";
    EXPECT_EQ(s->vertexVelocities()[i], Vec3(0.0f));
  }
  // The world point (5, 0, 0) is the object's origin, so it becomes (0, 0, 0) in local space. The
  // weights are then 1, 1 / (1 + 1) = 0.5 and 1 / (1 + 9) = 0.1, and the nearest vertex gains 12 /
  // 60 = 0.2 units per second downwards.
  s->ApplyPressureToPoint(Vec3(5, 0, 0), 12.0f);
  // This is a view of the live velocities, not a copy. Later pushes show through it, which is why
  // the old value of vertex 1 is copied before the second push.
  const auto v = s->vertexVelocities();
  EXPECT_NEAR(-v[0].y, 12.0f * kDt, 1e-4f);
  EXPECT_NEAR(v[1].y / v[0].y, 0.5f, 1e-3f) << "1 unit away: half";
  EXPECT_NEAR(v[2].y / v[0].y, 0.1f, 1e-3f) << "3 units away: a tenth";
  // The per-vertex step is the same push for one vertex.
  const Vec3 before = v[1];
  s->ApplyPressureToVertex(1, Vec3(5, 0, 0), 12.0f);
  // Vertex 0 is not touched by the second push, so its velocity still serves as the full-weight
  // reference.
  EXPECT_NEAR(s->vertexVelocities()[1].y - before.y, v[0].y * 0.5f, 1e-4f);
}

// Follows one vertex through its swing for three damping values and checks that each larger value
// gives a lower peak and no more crossings than the one before.
TEST(SpongeEffectAlone, TheStifferTheSpongeTheFewerAndSmallerItsOvershoots) {
  struct Row {
    float stiffness;
    int maxCrossings;
  };
  // Both start values are larger than a real run can reach, so the first stiffness passes and
  // simply sets the mark for the next.
  float lastPeak = 1e9f;
  int lastCrossings = 1 << 20;
  // The values must stay in ascending order, because each run is compared with the previous one.
  for (float stiffness : {1.0f, 4.0f, 12.0f}) {
    SCOPED_TRACE(stiffness);
    auto app = toytest::MakeApp({.seed = 3});
    ASSERT_TRUE(app->world().scenes().LoadSceneFromText("Points", R"({"objects": []})"));
    app->Frame(engine::App::kScriptFrame);
    engine::GameObject* g = app->world().CreateObject("Ball");
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->SetVertices({{0, 0, 0}});
    g->AddComponent<engine::MeshFilter>()->SetMesh(mesh);
    auto* s = g->AddComponent<SpongeEffect>();
    s->bounceSpeed = 40.0f;
    s->stiffness = stiffness;
    app->Frame(engine::App::kScriptFrame);
    // The pressure comes from 0.1 above the vertex and drives it down, so a positive y later on
    // can only be an overshoot.
    s->ApplyPressureToPoint(Vec3(0, 0.1f, 0), 20.0f);
    float peak = 0.0f, last = 0.0f;
    int crossings = 0;
    for (int f = 0; f < 600; ++f) {
      app->Frame(engine::App::kScriptFrame);
      const float y = s->currentVertices()[0].y;
      // The first frame has no earlier sample to compare with. A y of exactly 0 is left out
      // because a vertex coming to rest from above would otherwise count as one more crossing.
      if (f > 0 && (y > 0.0f) != (last > 0.0f) && y != 0.0f) ++crossings;
      peak = std::max(peak, y);  // above rest: an overshoot of the dent
      last = y;
    }
    EXPECT_LT(peak, lastPeak);
    EXPECT_LE(crossings, lastCrossings);
    lastPeak = peak;
    lastCrossings = crossings;
  }
  EXPECT_EQ(lastCrossings, 0) << "stiffness 12 over a spring of 40 does not overshoot";
}

// Checks the axis swap on its own, without a scene, since Tilt is static and depends only on its
// arguments.
TEST(SpongeTilt, TheDeviceVectorIsTurnedIntoTheGroundPlaneWhenFlat) {
  struct Row {
    Vec3 in;
    bool flat;
    Vec3 out;
  };
  // In the third row (0, 0.4, -0.9) becomes (0, 0.9, 0.4): the negated z turns into height and the
  // device's y into depth. The last row is not flat and must come back unchanged.
  const Row rows[] = {
      {{0, 0, -1}, true, {0, 1, 0}},
      {{0.3f, 0, -0.95f}, true, {0.3f, 0.95f, 0}},
      {{0, 0.4f, -0.9f}, true, {0, 0.9f, 0.4f}},
      {{0.2f, 0.4f, -0.9f}, false, {0.2f, 0.4f, -0.9f}},
  };
  for (const Row& r : rows) {
    const Vec3 t = Accelerometer::Tilt(r.in, r.flat);
    // The length of the difference is near zero only when all three components agree, so one check
    // covers the vector.
    EXPECT_NEAR(glm::length(t - r.out), 0.0f, 1e-6f) << r.in.x << " " << r.in.y << " " << r.in.z;
  }
  EXPECT_EQ(Accelerometer::Tilt(Vec3(0, 0, -1), true) * Accelerometer::kForce, Vec3(0, 15, 0));
}

// The real scene on null devices.
class SpongeScene : public ::testing::Test {
 protected:
  // Builds a fresh app and scene and leaves the balls at rest. A test may call it repeatedly; each
  // call replaces both app and input, so pointers taken from the previous scene must not be used
  // afterwards. It returns void because the ASSERT macros require that.
  void Load(bool startPlaying = true, const char* banner = nullptr, int width = 1080, int height = 1920) {
    app.reset();
    app = toytest::MakeApp({.seed = 5, .width = width, .height = height});
    // The setting has to be in place before the scene loads, because MouseInput reads it in Awake.
    if (banner) GameContsants::SetBannerLoaded(banner);
    ASSERT_TRUE(toytest::LoadScene(*app, "SpongeBall_Scene_1"));
    toytest::HandOver(startPlaying);
    app->Frames(300);  // the balls settle on the tray and their landing dents fade
    input = app->world().Find("MouseInput")->GetComponent<MouseInput>();
    ASSERT_NE(input, nullptr);
    ASSERT_GE(input->spongeBalls.size(), 3u);
  }
  engine::GameObject* Ball(size_t i) const { return input->spongeBalls[i].get(); }
  template <class T>
  T* Of(size_t i) const {
    return Ball(i)->GetComponent<T>();
  }
  // Projects with the main camera and drops the depth, leaving the pixel position that the
  // scripted pointer takes.
  Vec2 OnScreen(const Vec3& world) const {
    const Vec3 p = engine::Camera::main(app->world())->WorldToScreenPoint(world);
    return Vec2(p.x, p.y);
  }
  Vec2 BallOnScreen(size_t i) const { return OnScreen(Ball(i)->transform().position()); }
  int Voices() const { return engine::AudioSystem::Of(app->world())->activeVoiceCount(); }
  // Only presses and runs one frame. The pointer stays down until Lift, so a drag is in progress
  // in between.
  void Tap(Vec2 p) {
    app->scripted().Press(p);
    app->Frame(engine::App::kScriptFrame);
  }
  void Lift(Vec2 p) {
    app->scripted().Release(p);
    app->Frame(engine::App::kScriptFrame);
  }

  std::unique_ptr<engine::App> app;
  // Points into the world owned by app and is not owned here.
  MouseInput* input = nullptr;
};

// Follows a tap from the dent through the wobble to rest, using an untouched ball to show that the
// pressure stays with the ball that was hit.
TEST_F(SpongeScene, ATapDentsTheBallAndPlaysItsSoundThenItSpringsBack) {
  Load();
  SpongeEffect* s = Of<SpongeEffect>(2);
  ASSERT_EQ(MaxOffset(*s), 0.0f) << "untouched balls keep their rest shape";
  Tap(BallOnScreen(2));
  EXPECT_GT(MaxOffset(*s), 0.0f) << "dented in the frame of the tap";
  EXPECT_GE(Voices(), 1) << "its emotion sound";
  EXPECT_EQ(MaxOffset(*Of<SpongeEffect>(0)), 0.0f) << "the other balls are untouched";
  Lift(BallOnScreen(2));
  // The deepest dent may come some frames after the tap, so the maximum is gathered over 20 frames
  // instead of being read once.
  float peak = 0.0f;
  for (int f = 0; f < 20; ++f) {
    app->Frame(engine::App::kScriptFrame);
    peak = std::max(peak, MaxOffset(*s));
  }
  // The factor leaves 0.01 percent for rounding at the displacement limit.
  EXPECT_LE(peak, s->soft().maxDisplacement * 1.0001f);
  toytest::RunSeconds(*app, 4.0f);
  // The limit is relative to the peak: a dent of 0.2 has to shrink below 0.01.
  EXPECT_LT(MaxOffset(*s), 0.05f * peak) << "back in shape";
}

// MouseInput checks startPlaying but DragObject does not, so the same press must leave the mesh
// and the audio alone and still move the ball.
TEST_F(SpongeScene, BeforePlayStartsTapsNeitherDentNorSoundButDraggingWorks) {
  Load(false);
  SpongeEffect* s = Of<SpongeEffect>(2);
  const Vec3 start = Ball(2)->transform().position();
  const Vec2 p = BallOnScreen(2);
  app->scripted().Press(p);
  app->Frame(engine::App::kScriptFrame);
  EXPECT_EQ(MaxOffset(*s), 0.0f);
  EXPECT_EQ(Voices(), 0);
  // Thirty moves of 8 pixels end 240 pixels to the right, the same place where the pointer is
  // lifted below.
  for (int f = 1; f <= 30; ++f) {
    app->scripted().Move(p + Vec2(8.0f * float(f), 0.0f));
    app->Frame(engine::App::kScriptFrame);
  }
  EXPECT_GT(Ball(2)->transform().position().x, start.x + 0.5f) << "the drag pulls it along";
  Lift(p + Vec2(240.0f, 0.0f));
}

// Checks the throw's size with displacements set by hand, first zero and then 2 units, so that the
// ball's own drift does not blur the result.
TEST_F(SpongeScene, LiftingThrowsByTheDisplacementSinceTheFingerWentDownTimes500) {
  Load();
  DragObject* drag = Of<DragObject>(2);
  engine::Rigidbody* rb = Of<engine::Rigidbody>(2);
  // A tap lifted at once: a throw of zero.
  Tap(BallOnScreen(2));
  EXPECT_TRUE(drag->addForce);
  drag->oldPos = Ball(2)->transform().position();  // where it is now: no displacement
  Lift(BallOnScreen(2));
  EXPECT_FALSE(drag->addForce);
  // With the default multiplier of 500 the tolerance is 0.5, which allows a drift of 0.001 units
  // during the lift.
  EXPECT_NEAR(glm::length(drag->lastThrow), 0.0f, 1e-3f * drag->forceMultiplier);
  toytest::RunSeconds(*app, 1.0f);

  // A drag from x to x + 2 (y and z unchanged) throws with (1000, 0, 0).
  Ball(2)->transform().SetPosition(Vec3(-0.9f, Ball(2)->transform().position().y, Ball(2)->transform().position().z));
  rb->SetVelocity(Vec3(0.0f));
  app->Frame(engine::App::kScriptFrame);
  const Vec3 from = Ball(2)->transform().position();
  Tap(BallOnScreen(2));
  // Overwrites the start position recorded by the press. Together with the move on the next line
  // the displacement is 2, and 2 * 500 = 1000.
  drag->oldPos = from;
  Ball(2)->transform().SetPosition(from + Vec3(2, 0, 0));
  app->scripted().Release(OnScreen(from + Vec3(2, 0, 0)));
  // Read before the frames that process the release, so the later difference contains the throw.
  const float vx0 = rb->velocity().x;
  // Three frames of 1/60 s make 0.05 s, long enough to contain a 0.02 s physics step.
  app->Frames(3);  // the next physics step carries the throw
  EXPECT_NEAR(glm::length(drag->lastThrow - Vec3(1000, 0, 0)), 0.0f, 5.0f);
  // One step of 0.02 s at 1000 adds about 20 units per second, so the bound of 10 leaves half of
  // it for losses.
  EXPECT_GT(rb->velocity().x - vx0, 10.0f) << "1000 for a 0.02 s step, less the tray's friction";
}

TEST_F(SpongeScene, ADraggedBallFollowsTheFingerAndFliesOnWhenLetGo) {
  Load();
  const Vec3 start = Ball(3)->transform().position();
  Vec2 p = BallOnScreen(3);
  app->scripted().Press(p);
  app->Frame(engine::App::kScriptFrame);
  // Twenty moves of 20 pixels take the finger 400 pixels up the screen, and the ball follows with
  // increasing z.
  for (int f = 0; f < 20; ++f) {
    p += Vec2(0.0f, 20.0f);
    app->scripted().Move(p);
    app->Frame(engine::App::kScriptFrame);
  }
  const Vec3 mid = Ball(3)->transform().position();
  EXPECT_GT(mid.z, start.z + 0.8f) << "pulled up the screen towards the finger";
  Lift(p);
  app->Frames(2);
  EXPECT_GT(Of<engine::Rigidbody>(3)->velocity().z, 3.0f) << "thrown on in the drag's direction";
  // Checks every frame of the flight, because a ball that slips through a wall for a moment would
  // be missed by a look at the end position. The ASSERT stops at the first frame that fails.
  for (int f = 0; f < 600; ++f) {
    app->Frame(engine::App::kScriptFrame);
    const Vec3 at = Ball(3)->transform().position();
    ASSERT_LT(std::fabs(at.x), 2.4f) << "the tray holds it";
    ASSERT_LT(at.z, 4.0f);
    ASSERT_GT(at.y, 0.0f);
  }
}

TEST_F(SpongeScene, AHitOnAWallDentsTheBallLikeAHitOnAnotherBall) {
  Load();
  SpongeEffect* s = Of<SpongeEffect>(1);
  ASSERT_EQ(MaxOffset(*s), 0.0f);
  // Setting the velocity directly bypasses drag and throw, so the dent can only come from the
  // collision callback.
  Of<engine::Rigidbody>(1)->SetVelocity(Vec3(8, 0, 0));  // into the right wall
  float peak = 0.0f;
  for (int f = 0; f < 30; ++f) {
    app->Frame(engine::App::kScriptFrame);
    peak = std::max(peak, MaxOffset(*s));
  }
  EXPECT_GT(peak, 0.01f);
  // Ball 0 rolled into ball 2.
  SpongeEffect* s0 = Of<SpongeEffect>(0);
  SpongeEffect* s2 = Of<SpongeEffect>(2);
  // The pause lets the dents of the first part fade, and the direction is measured afterwards
  // because the balls may have rolled in the meantime.
  toytest::RunSeconds(*app, 3.0f);
  const Vec3 d = Ball(2)->transform().position() - Ball(0)->transform().position();
  // The height difference is dropped before normalising, so the ball moves along the tray at speed
  // 6 whatever the distance.
  Of<engine::Rigidbody>(0)->SetVelocity(glm::normalize(Vec3(d.x, 0, d.z)) * 6.0f);
  float peak0 = 0.0f, peak2 = 0.0f;
  for (int f = 0; f < 60; ++f) {
    app->Frame(engine::App::kScriptFrame);
    peak0 = std::max(peak0, MaxOffset(*s0));
    peak2 = std::max(peak2, MaxOffset(*s2));
  }
  // Each ball carries its own SpongeEffect and is expected to dent from the one collision, the
  // resting ball as well as the moving one.
  EXPECT_GT(peak0, 0.01f);
  EXPECT_GT(peak2, 0.01f);
}

TEST_F(SpongeScene, ResetDrawsNewLooksAndSoundsPutsBallsBackAndKeepsTheirVelocity) {
  Load();
  std::vector<int> looks;
  std::vector<uint32_t> clips;
  for (size_t i = 0; i < input->spongeBalls.size(); ++i) {
    looks.push_back(Of<BallManager>(i)->lookIndex());
    clips.push_back(Of<BallManager>(i)->emotionSoundClip.id);
  }
  Ball(0)->transform().SetPosition(Ball(0)->transform().position() + Vec3(0.7f, 0, 0.4f));
  Of<engine::Rigidbody>(0)->SetVelocity(Vec3(1.5f, 0, -1.0f));
  app->Frame(engine::App::kScriptFrame);
  // No frame runs between this reading and the final comparison, so physics cannot change the
  // velocity and a difference could only come from the reset.
  const Vec3 v = Of<engine::Rigidbody>(0)->velocity();
  int changedLooks = 0, changedClips = 0;
  // A draw may repeat the current look or clip. Counting changes over four rounds and every ball
  // keeps the test from depending on a single draw.
  for (int round = 0; round < 4; ++round) {
    // Invokes the callback that MouseInput registered in Start, without going through the button
    // on screen.
    ButtonClickScript::OnResetButtonClick();
    for (size_t i = 0; i < input->spongeBalls.size(); ++i) {
      BallManager* m = Of<BallManager>(i);
      EXPECT_EQ(Ball(i)->transform().localPosition(), Vec3(0.0f)) << "back at its slot";
      EXPECT_EQ(Of<engine::MeshRenderer>(i)->sharedMaterial(),
                engine::MaterialById(m->materials[size_t(m->lookIndex())].id));
      changedLooks += m->lookIndex() != looks[i];
      changedClips += m->emotionSoundClip.id != clips[i];
    }
  }
  EXPECT_NEAR(glm::length(Of<engine::Rigidbody>(0)->velocity() - v), 0.0f, 1e-4f) << "velocity kept";
  EXPECT_GT(changedLooks, 0) << "new looks are drawn";
  EXPECT_GT(changedClips, 0) << "and new sounds";
}

// Each row loads the scene again, since the layout is chosen in Awake. The "maybe" row fixes the
// rule that everything except "false" means a banner.
TEST_F(SpongeScene, TheBannerSettingPlacesTheHolderAndSwitchesTheBannerCollider) {
  struct Row {
    const char* setting;
    float holderZ;
    bool collider;
  };
  const Row rows[] = {{"false", 0.0f, false}, {"true", 0.9f, true}, {"maybe", 0.9f, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.setting);
    Load(true, r.setting);
    EXPECT_FLOAT_EQ(input->spongeBallHolder->transform().position().z, r.holderZ);
    EXPECT_EQ(input->bannerCollider->activeSelf(), r.collider);
  }
}

TEST_F(SpongeScene, EveryBallAndTheTrayAreOnScreenClearOfTheOverlayAndTheBanner) {
  struct Shape {
    int w, h;
  };
  for (Shape s : {Shape{1080, 2340}, Shape{1080, 1920}, Shape{1536, 2048}}) {
    SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
    Load(true, "true", s.w, s.h);
    // The assumed banner height is a tenth of the screen but at least 200 pixels: 234 at a height
    // of 2340, and 200 at 1920, where a tenth would be 192.
    const float banner = std::max(200.0f, 0.1f * float(s.h));
    float lowestButton = 1e9f;
    engine::GameObject* buttons = app->world().FindIncludingInactive("Overlay/UI_Btns");
    ASSERT_NE(buttons, nullptr);
    // Screen y grows upwards, so the smallest y among the buttons is the edge the play area has to
    // stay below.
    for (engine::GameObject* btn : buttons->children())
      if (auto* rt = btn->GetComponent<engine::ui::RectTransform>())
        lowestButton = std::min(lowestButton, rt->ScreenRect().y);
    // The corners of the space balls can reach (the walls' inner faces, the banner
    // collider's top), one ball radius in.
    const float r = 0.55f;
    // Each wall position is moved inwards by the radius: x = -2.3 + 0.55 = -1.75 and z = 3.9 -
    // 0.55 = 3.35. These are the outermost centres a ball can have.
    for (Vec3 c : {Vec3(-2.3f + r, 0.55f, 3.9f - r), Vec3(2.3f - r, 0.55f, 3.9f - r),
                   Vec3(-2.3f + r, 0.55f, -4.45f + r), Vec3(2.3f - r, 0.55f, -4.45f + r)}) {
      const Vec2 p = OnScreen(c);
      EXPECT_GT(p.x, 0.0f);
      EXPECT_LT(p.x, float(s.w));
      EXPECT_GT(p.y, banner) << "above the banner";
      EXPECT_LT(p.y, lowestButton) << "below the overlay buttons";
    }
    for (size_t i = 0; i < input->spongeBalls.size(); ++i) {
      const Vec2 p = BallOnScreen(i);
      EXPECT_GT(p.y, banner);
      EXPECT_LT(p.y, lowestButton);
    }
  }
}

// Loads a scene with missing parts and unusable values, expects a log line for each fault, and
// then drives the components to show that they carry on.
TEST(SpongeBadInput, MissingFieldsAndNonPositiveSpringsAreLoggedAndHarmless) {
  auto app = toytest::MakeApp({.seed = 2});
  // Emptying the log first makes sure that the lines found below come from this scene.
  engine::LogClearRecent();
  ASSERT_TRUE(app->world().scenes().LoadSceneFromText("Bad", R"({"objects": [
      {"name": "Ball", "tag": "Player", "components": [
        {"type": "MeshFilter", "mesh": "mesh:sphere"}, {"type": "MeshRenderer"}, {"type": "SphereCollider"},
        {"type": "SpongeBall::SpongeEffect", "bounceSpeed": 0, "stiffness": -2},
        {"type": "SpongeBall::BallManager"}, {"type": "SpongeBall::TapHandler"}, {"type": "SpongeBall::DragObject"}]},
      {"name": "Bare", "components": [{"type": "SpongeBall::SpongeEffect", "bounceSpeed": 10, "stiffness": 2}]},
      {"name": "MouseInput", "components": [{"type": "SpongeBall::MouseInput", "spongeBalls": ["@Ball", "@Bare"]}]}]})"));
  app->Frames(3);
  const std::string log = engine::LogRecent(32);
  for (const char* line :
       {"'Ball': field 'bounceSpeed' 0 is not a positive number; using 30",
        "'Ball': field 'stiffness' -2 is not a positive number; using 6", "DeformableMesh 'Bare': the mesh is missing",
        "'MouseInput': field 'bannerCollider' is missing",
        "'MouseInput': field 'spongeBalls' entry 1 has no BallManager", "'Ball': field 'materials' is empty",
        "'Ball': no AudioSource"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  toytest::HandOver(true);
  // The reset reaches a ball without materials or sounds and an object without a BallManager; both
  // have to be passed over.
  ButtonClickScript::OnResetButtonClick();
  engine::GameObject* ball = app->world().Find("Ball");
  // A NaN position and an enormous push must not leave a non-finite vertex behind, because the
  // springs would carry it on from frame to frame.
  ball->GetComponent<SpongeEffect>()->ApplyPressureToPoint(Vec3(std::nanf("")), 10.0f);
  ball->GetComponent<SpongeEffect>()->ApplyPressureToPoint(Vec3(1e30f), 1e30f);
  app->Frames(5);
  for (const Vec3& v : ball->GetComponent<SpongeEffect>()->currentVertices())
    ASSERT_TRUE(std::isfinite(v.x + v.y + v.z));
}

TEST(SpongeFromSelection, OpensOnAFirstRunAndForAReturningUserAndTheResetWorks) {
  // Both runs share this directory, so the second one finds what the first stored. It is removed
  // only after the loop.
  const auto dir = toytest::FreshDir("sponge-returning");
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first run" : "returning user");
    auto app = toytest::MakeApp({.seed = 9, .dataDir = dir.string(), .acceptTerms = false});
    ASSERT_TRUE(run == 0 ? toytest::OpenFromSelection(*app, "SpongeBall_Scene_1")
                         : toytest::OpenAsReturningUser(*app, "SpongeBall_Scene_1"));
    EXPECT_TRUE(toytest::ActiveInGame(*app, "Overlay/UI_Btns/resetBtn"));
    MouseInput* input = app->world().Find("MouseInput")->GetComponent<MouseInput>();
    ASSERT_NE(input, nullptr);
    app->Frames(20);
    engine::GameObject* ball = input->spongeBalls[2].get();
    const Vec3 p = engine::Camera::main(app->world())->WorldToScreenPoint(ball->transform().position());
    app->scripted().Press(Vec2(p.x, p.y));
    app->Frame(engine::App::kScriptFrame);
    EXPECT_GT(MaxOffset(*ball->GetComponent<SpongeEffect>()), 0.0f) << "a tap dents";
    app->scripted().Release(Vec2(p.x, p.y));
    // Moves the ball away from its slot, so that the position check after the reset has something
    // to prove.
    ball->transform().SetPosition(ball->transform().position() + Vec3(0.5f, 0, 0));
    toytest::TapOverlay(*app, "Overlay/UI_Btns/resetBtn");
    // The reset goes through the real overlay button here, so frames may pass before the check and
    // the ball may move slightly; hence a tolerance instead of exact equality.
    EXPECT_NEAR(glm::length(ball->transform().localPosition()), 0.0f, 0.05f) << "the reset put it back";
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
