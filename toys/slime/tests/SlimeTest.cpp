// Slime: the deformer's falloff and damping, presses by several fingers through the real
// scene, the look cycle with its lock and softness rows, the stiff reset, bad scene
// values, and the toy opened from the selection screen (first run and returning user).
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/app/App.h"
#include "engine/assets/SceneManager.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderers.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "shell/ButtonClickScript.h"
#include "shell/GameManager.h"
#include "shell/testkit/ToyTestKit.h"
#include "toys/slime/MaterialChanger.h"
#include "toys/slime/MeshDeformer.h"
#include "toys/slime/MeshDeformerInput.h"

namespace {

using engine::Vec2;
using engine::Vec3;
using Slime::MaterialChanger;
using Slime::MeshDeformer;
using Slime::MeshDeformerInput;

// The frame length behind the first velocity expectation: a force of 12 held for one frame adds 12
// / 60 = 0.2 units per second to a vertex right next to the point.
constexpr float kDt = 1.0f / 60.0f;

// A deformer on a mesh of loose points, in an empty scene.
struct PointsFixture {
  std::unique_ptr<engine::App> app = toytest::MakeApp({.seed = 3});
  MeshDeformer* deformer = nullptr;
  // The mesh goes on the object before the deformer, and the softness is set before the frame that
  // starts it, so the start already sees both. EXPECT is used because googletest's ASSERT macros
  // return from the function and cannot stand in a constructor.
  explicit PointsFixture(std::vector<Vec3> points, float spring = 20.0f, float damping = 5.0f) {
    EXPECT_TRUE(app->world().scenes().LoadSceneFromText("Points", R"({"objects": []})"));
    app->Frame(engine::App::kScriptFrame);
    engine::GameObject* g = app->world().CreateObject("Blob");
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->SetVertices(std::move(points));
    g->AddComponent<engine::MeshFilter>()->SetMesh(mesh);
    deformer = g->AddComponent<MeshDeformer>();
    deformer->springForce = spring;
    deformer->damping = damping;
    app->Frame(engine::App::kScriptFrame);  // start: the lists are made
  }
  // Signed: negative while the vertex is sunk below its rest height, positive once it has swung
  // above it.
  float OffsetY(size_t i) const { return deformer->displacedVertices()[i].y - deformer->originalVertices()[i].y; }
};

TEST(SlimeDeformer, PushFallsOffWithTheSquareOfTheDistanceAndRestStaysExact) {
  // Vertices at distance 0+, 1 and 3 below the point, and one exactly at it.
  PointsFixture f({{0, -1e-4f, 0}, {0, -1, 0}, {0, -3, 0}, {0, 0, 0}});
  // Half a second with no press. The comparisons after it are exact, so even a rounding drift in
  // the spring step would fail.
  for (int i = 0; i < 30; ++i) f.app->Frame(engine::App::kScriptFrame);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(f.deformer->displacedVertices()[i], f.deformer->originalVertices()[i]) << "no press, no motion";
    EXPECT_EQ(f.deformer->vertexVelocities()[i], Vec3(0.0f));
  }
  f.deformer->AddDeformingForce(Vec3(0.0f), 12.0f);
  const auto v = f.deformer->vertexVelocities();
  const float near = -v[0].y;
  EXPECT_NEAR(near, 12.0f * kDt, 1e-4f);
  // The push shrinks as 1 / (1 + d²): at distance 1 that is 1 / 2 = 0.5 of the nearest vertex's
  // speed, and at distance 3 it is 1 / 10 = 0.1.
  EXPECT_NEAR(-v[1].y / near, 0.5f, 1e-3f);
  EXPECT_NEAR(-v[2].y / near, 0.1f, 1e-3f);
  // A vertex exactly at the point has no direction to be pushed in. It must stay still, where
  // normalizing a zero vector would give NaN.
  EXPECT_EQ(v[3], Vec3(0.0f));
}

// For a unit mass on a spring, the border between creeping and swinging is damping = 2 *
// sqrt(spring). With the softness values the look cycle test expects, look 2 has 0.95 against 2 *
// sqrt(2.5) = 3.16 and swings, while look 0 has 3.5 against the same 3.16 and creeps.
TEST(SlimeDeformer, OverDampedLooksCreepBackAndTheUnderDampedOneWobbles) {
  struct Row {
    size_t look;
    bool overshoots;
  };
  const Row rows[] = {{0, false}, {1, false}, {2, true}, {3, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.look);
    const MaterialChanger::Softness& s = MaterialChanger::kLooks[r.look];
    PointsFixture f({{0, 0, 0}}, s.springForce, s.damping);
    for (int i = 0; i < 30; ++i) {  // half a second pressed from just above
      // The point stays 0.2 above the rest height while the vertex sinks away from it, so the push
      // weakens with depth: 1 / 1.04 = 0.96 of the force at first, but 1 / 2.44 = 0.41 once the
      // dent is 1 deep.
      f.deformer->AddDeformingForce(Vec3(0, 0.2f, 0), s.force);
      f.app->Frame(engine::App::kScriptFrame);
    }
    const float dent = f.OffsetY(0);
    // The limits below are fractions of this dent, so it must be deep enough for them to mean
    // something; a dent near zero would leave only rounding to measure.
    ASSERT_LT(dent, -0.5f);
    float highest = -1e9f;
    int crossings = 0;
    float last = dent;
    for (int i = 0; i < 60 * 20; ++i) {
      f.app->Frame(engine::App::kScriptFrame);
      const float y = f.OffsetY(0);
      highest = std::max(highest, y);
      // Counts changes of side between one frame and the next. A frame that lands exactly on the
      // rest height is not counted, so creeping up to zero and staying there is no crossing.
      if ((last < 0.0f) != (y < 0.0f) && y != 0.0f) ++crossings;
      last = y;
    }
    if (r.overshoots) {
      // Both limits scale with the dent: after one of -2 the swinging look must rise above 0.1,
      // and a creeping look must end within 0.2 of rest.
      EXPECT_GT(highest, 0.05f * -dent) << "swings past the rest shape";
      EXPECT_GE(crossings, 2) << "and back again";
    } else {
      // The small allowance is for rounding only.
      EXPECT_LE(highest, 1e-5f) << "never past the rest shape";
      EXPECT_NEAR(f.OffsetY(0), 0.0f, 0.1f * -dent) << "and nearly back after 20 s";
    }
  }
}

// The real scene, the app on null devices, the toy allowed to play.
class SlimeScene : public ::testing::Test {
 protected:
  // May be called again within one test, as the screen shape test does. The old app is destroyed
  // before the new one is made, and the raw pointers are then fetched anew because the previous
  // ones died with their app. A failed ASSERT here returns from Load only; the calling test
  // carries on.
  void Load(bool startPlaying = true, int width = 1080, int height = 1920) {
    app.reset();
    app = toytest::MakeApp({.seed = 5, .width = width, .height = height});
    ASSERT_TRUE(toytest::LoadScene(*app, "Slime_Scene_1"));
    toytest::HandOver(startPlaying);
    app->Frames(2);
    deformer = MeshDeformer::instance.get();
    input = MeshDeformerInput::instance.get();
    ASSERT_NE(deformer, nullptr);
    ASSERT_NE(input, nullptr);
    changer = app->world().Find("MaterialChanger")->GetComponent<MaterialChanger>();
    ASSERT_NE(changer, nullptr);
    // The helpers below search these vertices, and SunkAt reads the first one unchecked, so an
    // empty or very coarse mesh must stop here.
    ASSERT_GT(deformer->originalVertices().size(), 1000u);
  }
  // The screen point over a point of the blob's rest surface seen from above.
  Vec2 Over(float x, float z) const {
    // The fixed height 4.1 is just under the top of the dome, which is 5 - 0.8 = 4.2 with
    // SlimeBlob's default sizes. Towards the rim the surface is lower, so the ray through this
    // pixel meets it at a somewhat different x and z; tests use HitAt for the real spot.
    engine::Camera* cam = engine::Camera::main(app->world());
    Vec3 p = cam->WorldToScreenPoint(Vec3(x, 4.1f, z));
    return Vec2(p.x, p.y);
  }
  // Works only while the blob's collider is on. On a miss the test is marked failed, but a point
  // is still returned because ASSERT cannot be used in a function with a return value.
  Vec3 HitAt(Vec2 screen) const {
    engine::RaycastHit hit;
    EXPECT_TRUE(engine::physics::RaycastFromScreen(app->world(), screen, hit));
    return hit.point;
  }
  // How far the surface around a rest point gave: the largest offset of the vertices
  // within `radius` of it (a press pushes them down and aside).
  float DentNear(const Vec3& at, float radius = 2.0f) const {
    // The hit point is compared with the mesh vertices without any transform, so both have to be
    // in the same space. The result is 0 when no vertex lies within the radius.
    float deepest = 0.0f;
    const auto rest = deformer->originalVertices();
    const auto now = deformer->displacedVertices();
    for (size_t i = 0; i < rest.size(); ++i)
      if (glm::length(rest[i] - at) < radius) deepest = std::max(deepest, glm::length(now[i] - rest[i]));
    return deepest;
  }
  // How far the vertex nearest a rest point has sunk.
  float SunkAt(const Vec3& at) const {
    // Follows a single vertex and only its height, unlike DentNear, so a neighbouring finger that
    // shoves the surface sideways does not count as sinking. Positive means down.
    const auto rest = deformer->originalVertices();
    size_t best = 0;
    for (size_t i = 1; i < rest.size(); ++i)
      if (glm::length(rest[i] - at) < glm::length(rest[best] - at)) best = i;
    return rest[best].y - deformer->displacedVertices()[best].y;
  }
  // The largest offset over the whole blob. Tests compare it with exactly 0, which holds only if
  // no vertex has been moved at all.
  float MaxOffset() const {
    float m = 0.0f;
    for (size_t i = 0; i < deformer->originalVertices().size(); ++i)
      m = std::max(m, glm::length(deformer->displacedVertices()[i] - deformer->originalVertices()[i]));
    return m;
  }
  // The loop flag is part of the check, so a clip played just once does not pass for the squish
  // loop.
  bool Squishing() const {
    engine::AudioSource* src = input->audSource.get();
    return src && src->isPlaying() && src->loop;
  }
  // The collider is switched off while a look change or a reset is locked, and the press ray then
  // finds nothing to hit.
  bool ColliderOn() const { return changer->Slime->GetComponent<engine::MeshCollider>()->enabled(); }

  std::unique_ptr<engine::App> app;
  // Borrowed from the scene that `app` owns; valid until the next Load.
  MeshDeformer* deformer = nullptr;
  MeshDeformerInput* input = nullptr;
  MaterialChanger* changer = nullptr;
};

TEST_F(SlimeScene, AHeldPressDentsAtOnceDeepensUntilBalancedAndSquishesUntilLifted) {
  Load();
  const Vec2 p = Over(0, 0);
  // Taken before the press and used throughout, so each depth is measured around the same rest
  // point.
  const Vec3 hit = HitAt(p);
  EXPECT_EQ(MaxOffset(), 0.0f);
  app->scripted().Press(p);
  app->Frame(engine::App::kScriptFrame);
  EXPECT_GT(DentNear(hit), 0.0f) << "the first frame already dents";
  EXPECT_TRUE(Squishing());
  app->Frames(2);
  const float early = DentNear(hit);
  app->Frames(6);
  EXPECT_GT(DentNear(hit), early) << "held still, it keeps deepening";
  toytest::RunSeconds(*app, 4.0f);
  const float settled = DentNear(hit);
  toytest::RunSeconds(*app, 1.0f);
  // Two readings a second apart may differ by 1 % at most: a settled depth of 2 may still move by
  // 0.02.
  EXPECT_NEAR(DentNear(hit), settled, 0.01f * settled) << "until the spring balances the press";
  // The factor leaves room for rounding when an offset has been cut back to the limit.
  EXPECT_LE(MaxOffset(), deformer->soft().maxDisplacement * 1.0001f);
  EXPECT_TRUE(Squishing());
  app->scripted().Release(p);
  app->Frames(2);
  EXPECT_FALSE(Squishing());
  toytest::RunSeconds(*app, 2.0f);
  EXPECT_LT(DentNear(hit), 0.5f * settled) << "let go, it springs back";
}

TEST_F(SlimeScene, SeveralFingersDentAtOnce) {
  Load();
  const Vec2 a = Over(-5.0f, 0.5f), b = Over(5.0f, -0.5f), c = Over(0.0f, 5.0f);
  const Vec3 ha = HitAt(a), hb = HitAt(b), hc = HitAt(c);
  app->scripted().Touch(0, engine::TouchPhase::Began, a);
  app->scripted().Touch(1, engine::TouchPhase::Began, b);
  app->scripted().Touch(2, engine::TouchPhase::Began, c);
  app->Frame(engine::App::kScriptFrame);
  EXPECT_TRUE(Squishing());
  toytest::RunSeconds(*app, 0.5f);
  // A spot on the far side, at least 6 units from all three aimed points. It shows how far the
  // blob gives where nobody presses, so a blob that merely sank as a whole would fail the
  // comparison below.
  const float middle = DentNear(Vec3(0.0f, 4.0f, -4.5f), 1.0f);
  for (const Vec3& h : {ha, hb, hc}) {
    EXPECT_GT(DentNear(h), 0.3f) << h.x << " " << h.z;
    EXPECT_GT(DentNear(h), 2.0f * middle) << "each finger makes its own dent";
  }
  app->scripted().Touch(1, engine::TouchPhase::Ended, b);
  app->Frame(engine::App::kScriptFrame);
  // Taken one frame after finger 1 lifts, as the depth that the still held finger 0 has to keep.
  const float aAfterLift = SunkAt(ha);
  toytest::RunSeconds(*app, 2.0f);
  EXPECT_LT(SunkAt(hb), 0.7f * SunkAt(ha)) << "the lifted finger's dent recovers, the held ones stay";
  EXPECT_GT(SunkAt(ha), 0.8f * aAfterLift);
}

TEST_F(SlimeScene, BeforePlayStartsAPressNeitherDentsNorSquishes) {
  Load(false);
  const Vec2 p = Over(0, 0);
  app->scripted().Press(p);
  toytest::RunSeconds(*app, 0.5f);
  EXPECT_EQ(MaxOffset(), 0.0f);
  EXPECT_FALSE(Squishing());
  app->scripted().Release(p);
  app->Frames(2);
  // Play is allowed without reloading the scene, so the input has to look at the permission as it
  // runs and not just once at the start.
  toytest::HandOver(true);
  app->scripted().Press(p);
  app->Frames(5);
  EXPECT_GT(MaxOffset(), 0.0f);
  EXPECT_TRUE(Squishing());
}

TEST_F(SlimeScene, APressOverAPanelOfTheUiNeitherDentsNorSquishes) {
  Load();
  // A panel over the middle of the screen, on a canvas of its own.
  engine::GameObject* canvas = app->world().CreateObject("PanelCanvas");
  canvas->AddComponent<engine::ui::RectTransform>();
  canvas->AddComponent<engine::ui::Canvas>();
  engine::GameObject* panel = app->world().CreateObject("Panel", canvas);
  auto* rect = panel->AddComponent<engine::ui::RectTransform>();
  // With a size delta of zero the panel fills exactly the area between its anchors: on 1080 x 1920
  // that is x 324 to 756 and y 768 to 1152, with the screen centre inside.
  rect->SetAnchors(Vec2(0.3f, 0.4f), Vec2(0.7f, 0.6f));
  rect->SetSizeDelta(Vec2(0.0f));
  panel->AddComponent<engine::ui::Image>();
  app->Frame(engine::App::kScriptFrame);
  const Vec2 centre(0.5f * float(app->world().screen().width), 0.5f * float(app->world().screen().height));
  // Proves that the ray would reach the blob here, so the missing dent below is due to the panel
  // and not to a press beside the blob.
  const Vec3 under = HitAt(centre);  // the blob lies under the panel
  const Vec2 beside = Over(-7.5f, 0.0f);
  const Vec3 besideHit = HitAt(beside);
  // The mouse pressed on the panel.
  app->scripted().Press(centre);
  toytest::RunSeconds(*app, 0.3f);
  EXPECT_EQ(MaxOffset(), 0.0f);
  EXPECT_FALSE(Squishing());
  app->scripted().Release(centre);
  app->Frames(2);
  // Two fingers: the one beside the panel dents, the one on it does not.
  app->scripted().Touch(0, engine::TouchPhase::Began, beside);
  app->scripted().Touch(1, engine::TouchPhase::Began, centre);
  toytest::RunSeconds(*app, 0.3f);
  EXPECT_TRUE(Squishing());
  EXPECT_GT(DentNear(besideHit), 0.5f);
  // Not exactly zero: the push falls off with distance but never ends, so the finger beside the
  // panel moves the surface under it slightly too.
  EXPECT_LT(DentNear(under), 0.2f * DentNear(besideHit));
}

TEST_F(SlimeScene, TheContextActionCyclesFourLooksEachLockedForItsWaitThenWithItsSoftness) {
  Load();
  struct Step {
    int look;
    float lockSeconds, springForce, damping, force, forceOffset;
  };
  // One row per click in order, starting from look 0 and wrapping back to it. The lock time and
  // softness in a row belong to the look that the click selects.
  const Step steps[] = {
      {1, 1.5f, 0.8f, 2.5f, 350, 0.15f},
      {2, 1.5f, 2.5f, 0.95f, 400, 0.15f},
      {3, 2.0f, 0.5f, 3.5f, 400, 0.05f},
      {0, 2.0f, 2.5f, 3.5f, 350, 0.05f},
  };
  engine::MeshRenderer* renderer = changer->Slime->GetComponent<engine::MeshRenderer>();
  const auto firstLook = renderer->sharedMaterial();
  for (const Step& s : steps) {
    SCOPED_TRACE(s.look);
    ButtonClickScript::OnAbstractButtonClick();
    EXPECT_EQ(changer->matSelected, s.look);
    EXPECT_EQ(renderer->sharedMaterial(), engine::MaterialById(changer->slimeMat[size_t(s.look)].id));
    EXPECT_FLOAT_EQ(deformer->springForce, 25.0f) << "stiff: it snaps back";
    EXPECT_FALSE(ColliderOn());
    // A press during the lock finds nothing to dent.
    deformer->soft().SnapToRest();
    app->scripted().Press(Over(0, 0));
    // The lock is checked 0.1 s before its end and again 0.1 s after it: for 1.5 s that means
    // still off at 1.4 s and on again at 1.6 s.
    toytest::RunSeconds(*app, s.lockSeconds - 0.1f);
    EXPECT_EQ(MaxOffset(), 0.0f);
    EXPECT_FALSE(ColliderOn());
    // Lifted while still locked. A held finger casts its ray every frame and would start denting
    // as soon as the collider came back.
    app->scripted().Release(Over(0, 0));
    toytest::RunSeconds(*app, 0.2f);
    EXPECT_TRUE(ColliderOn());
    EXPECT_FLOAT_EQ(deformer->springForce, s.springForce);
    EXPECT_FLOAT_EQ(deformer->damping, s.damping);
    EXPECT_FLOAT_EQ(input->force, s.force);
    EXPECT_FLOAT_EQ(input->forceOffset, s.forceOffset);
  }
  EXPECT_EQ(renderer->sharedMaterial(), firstLook) << "four presses come back to the first look";
  // The four looks differ.
  for (size_t i = 0; i < 4; ++i)
    for (size_t j = i + 1; j < 4; ++j) EXPECT_NE(changer->slimeMat[i].id, changer->slimeMat[j].id);
}

TEST_F(SlimeScene, ResetWithADeepDentSnapsBackStiffThenRestoresTheLooksSoftness) {
  Load();
  ButtonClickScript::OnAbstractButtonClick();  // look 1: the softest spring
  // Just past the 1.5 s lock, so the look's own softness is in place before the press.
  toytest::RunSeconds(*app, 1.6f);
  ASSERT_FLOAT_EQ(deformer->springForce, 0.8f);
  app->scripted().Press(Over(0, 0));
  toytest::RunSeconds(*app, 2.0f);
  app->scripted().Release(Over(0, 0));
  app->Frame(engine::App::kScriptFrame);
  const float deep = MaxOffset();
  ASSERT_GT(deep, 1.0f);

  ButtonClickScript::OnResetButtonClick();
  EXPECT_EQ(changer->matSelected, 1) << "the look stays";
  EXPECT_FLOAT_EQ(deformer->springForce, 25.0f);
  // Still inside the lock, so the recovery measured here is the work of the stiff spring; the 0.2
  // s that follow carry it past the end.
  toytest::RunSeconds(*app, 1.4f);
  EXPECT_LT(MaxOffset(), 0.3f * deep) << "back in shape quickly (the look's own spring leaves 0.6)";
  toytest::RunSeconds(*app, 0.2f);
  EXPECT_FLOAT_EQ(deformer->springForce, 0.8f);
  EXPECT_FLOAT_EQ(deformer->damping, 2.5f);
  EXPECT_TRUE(ColliderOn());
}

TEST_F(SlimeScene, TheBlobIsOnScreenClearOfTheOverlayAndTheBannerOnEveryShape) {
  struct Shape {
    int w, h;
  };
  for (Shape s : {Shape{1080, 2340}, Shape{1080, 1920}, Shape{1536, 2048}}) {
    SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
    Load(true, s.w, s.h);
    engine::Camera* cam = engine::Camera::main(app->world());
    const engine::Bounds b = changer->Slime->GetComponent<engine::MeshRenderer>()->worldBounds();
    Vec2 lo(1e9f), hi(-1e9f);
    for (int i = 0; i < 8; ++i) {
      // The three low bits of i pick the sign on each axis, which gives all eight corners: i = 5
      // is +x, -y, +z. The screen rectangle around their projections encloses the whole blob.
      Vec3 c = b.center + b.extents * Vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
      Vec3 p = cam->WorldToScreenPoint(c);
      lo = glm::min(lo, Vec2(p)), hi = glm::max(hi, Vec2(p));
    }
    // A tenth of the height but at least 200 px: 234 on the 2340 screen, 200 on the 1920 one,
    // where a tenth would be only 192.
    const float banner = std::max(200.0f, 0.1f * float(s.h));
    EXPECT_GT(lo.x, 0.0f);
    EXPECT_LT(hi.x, float(s.w));
    EXPECT_GT(lo.y, banner) << "above the banner";
    EXPECT_GT(hi.x - lo.x, 0.4f * float(s.w)) << "big enough to press with several fingers";
    engine::GameObject* buttons = app->world().FindIncludingInactive("Overlay/UI_Btns");
    ASSERT_NE(buttons, nullptr);
    for (engine::GameObject* btn : buttons->children()) {
      auto* rt = btn->GetComponent<engine::ui::RectTransform>();
      if (!rt) continue;
      const engine::ui::Rect r = rt->ScreenRect();
      // Screen y grows upwards, so the blob's highest point is compared with the button's lower
      // edge.
      EXPECT_LT(hi.y, r.y) << btn->name() << ": the blob stays below the overlay buttons";
    }
  }
}

TEST(SlimeBadInput, NonPositiveSoftnessFromTheSceneIsLoggedAndReplaced) {
  auto app = toytest::MakeApp({.seed = 2});
  // Drops messages from earlier tests, so the searches below can match only what this scene logs.
  engine::LogClearRecent();
  ASSERT_TRUE(app->world().scenes().LoadSceneFromText("Bad", R"({"objects": [
      {"name": "Blob", "components": [
        {"type": "Slime::SlimeBlob", "rings": 8, "segments": 16},
        {"type": "MeshFilter"}, {"type": "MeshRenderer"}, {"type": "MeshCollider"},
        {"type": "Slime::MeshDeformer", "springForce": -3, "damping": 0}]},
      {"name": "Empty", "components": [{"type": "Slime::MeshDeformer"}]},
      {"name": "Changer", "components": [{"type": "Slime::MaterialChanger"}]}]})"));
  app->Frames(3);
  const std::string log = engine::LogRecent(32);
  EXPECT_NE(log.find("'Blob': field 'springForce' -3 is not a positive number; using 20"), std::string::npos) << log;
  EXPECT_NE(log.find("'Blob': field 'damping' 0 is not a positive number; using 5"), std::string::npos) << log;
  EXPECT_NE(log.find("DeformableMesh 'Empty': the mesh is missing"), std::string::npos) << log;
  EXPECT_NE(log.find("'Changer': field 'Slime' is missing"), std::string::npos) << log;
  MeshDeformer* d = app->world().Find("Blob")->GetComponent<MeshDeformer>();
  EXPECT_FLOAT_EQ(d->springForce, 20.0f);
  EXPECT_FLOAT_EQ(d->damping, 5.0f);
  // The buttons of a scene without a blob or looks do nothing harmful.
  ButtonClickScript::OnAbstractButtonClick();
  ButtonClickScript::OnResetButtonClick();
  // 2.5 seconds, longer than the longest lock of 2 s, so the delayed end of the look change and of
  // the reset runs in this scene too.
  app->Frames(150);
  d->AddDeformingForce(Vec3(std::numeric_limits<float>::quiet_NaN()), 350.0f);
  app->Frames(2);
  // One check covers all three coordinates: a NaN or an infinity in any of them makes the sum
  // non-finite.
  for (const Vec3& v : d->displacedVertices()) ASSERT_TRUE(std::isfinite(v.x + v.y + v.z));
}

TEST(SlimeFromSelection, OpensOnAFirstRunAndForAReturningUserWithBothButtonsWorking) {
  // Shared by both runs: the data the first one leaves behind is what makes the second a returning
  // user.
  const auto dir = toytest::FreshDir("slime-returning");
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first run" : "returning user");
    auto app = toytest::MakeApp({.seed = 9, .dataDir = dir.string(), .acceptTerms = false});
    ASSERT_TRUE(run == 0 ? toytest::OpenFromSelection(*app, "Slime_Scene_1")
                         : toytest::OpenAsReturningUser(*app, "Slime_Scene_1"));
    EXPECT_TRUE(toytest::ActiveInGame(*app, "Overlay/UI_Btns/resetBtn"));
    EXPECT_TRUE(toytest::ActiveInGame(*app, "Overlay/UI_Btns/abstractBtn"));
    MeshDeformer* d = MeshDeformer::instance.get();
    ASSERT_NE(d, nullptr);
    engine::Camera* cam = engine::Camera::main(app->world());
    const Vec3 c = cam->WorldToScreenPoint(Vec3(0, 4.1f, 0));
    app->scripted().Press(Vec2(c.x, c.y));
    app->Frames(10);
    EXPECT_GT(d->soft().maxOffset(), 0.0f) << "a press dents";
    // Lifted before the overlay is tapped, so the tap is a press of its own.
    app->scripted().Release(Vec2(c.x, c.y));
    toytest::TapOverlay(*app, "Overlay/UI_Btns/abstractBtn");
    // Each run has a new app that starts at look 0, so one tap gives 1 both times.
    EXPECT_EQ(app->world().Find("MaterialChanger")->GetComponent<MaterialChanger>()->matSelected, 1);
    toytest::TapOverlay(*app, "Overlay/UI_Btns/resetBtn");
    EXPECT_FLOAT_EQ(d->springForce, 25.0f);
  }
  // Each app was local to the loop body, so both are gone before their data folder is deleted.
  std::filesystem::remove_all(dir);
}

}  // namespace
