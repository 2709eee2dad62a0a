// Grass mowing through its real scene: the whole app on null devices, the fixed 1/60 s
// clock, a scripted finger on the field and the overlay's two hooks.
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/App.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Effects.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderers.h"
#include "engine/ui/RectTransform.h"
#include "shell/ButtonClickScript.h"
#include "shell/testkit/ToyTestKit.h"
#include "toys/grass_mowing/GrassChildHandler.h"
#include "toys/grass_mowing/MergedParts.h"
#include "toys/grass_mowing/Grassgo.h"
#include "toys/grass_mowing/cameraMovement.h"
#include "toys/grass_mowing/flowerManager.h"
#include "toys/grass_mowing/harvest.h"

namespace {

using engine::Vec2;
using engine::Vec3;

constexpr const char* kScene = "GrassMowing_scene_1";

// Each test builds its own app with a fixed seed and loads the real scene. The harvest statics are
// shared by the whole process, and it is the Awake of the newly loaded mower that clears them
// between tests.
class GrassMowingScene : public ::testing::Test {
 protected:
  void SetUp() override {
    app = toytest::MakeApp({.seed = 4});
    ASSERT_TRUE(toytest::LoadScene(*app, kScene));
    toytest::HandOver(true);
    app->Frames(2);
    mower = app->world().FindObjectOfType<harvest>();
    ASSERT_NE(mower, nullptr);
    // 4,860 blades over 54 patches makes 90 a patch on average.
    ASSERT_EQ(mower->grasses.size(), 54u);
  }
  void FinishIntro() {
    // The limit of 600 frames is 10 s, enough for a glide of 50 units at 5 units a second. An
    // intro that never ends then fails the assertion below instead of hanging the test.
    for (int i = 0; i < 600 && !harvest::startGame; ++i) app->Frame(engine::App::kScriptFrame);
    ASSERT_TRUE(harvest::startGame);
    app->Frames(30);  // the rig settles behind the mower
  }
  // Lists hidden blades as well, patch by patch, so tests can pick a blade by index whatever its
  // state.
  std::vector<engine::GameObject*> Blades() const {
    std::vector<engine::GameObject*> out;
    for (auto& patch : mower->grasses)
      for (auto& b : patch->GetComponent<GrassChildHandler>()->grassChildren) out.push_back(b.get());
    return out;
  }
  int Standing() const {
    int n = 0;
    // activeSelf looks at the blade alone, so one under a hidden parent still counts as standing.
    for (engine::GameObject* b : Blades()) n += b->activeSelf() ? 1 : 0;
    return n;
  }
  int ShownGroups() const {
    int n = 0;
    for (auto& f : mower->flowers) n += f->activeSelf() ? 1 : 0;
    return n;
  }
  Vec2 OnScreen(const Vec3& p) const {
    Vec3 s = engine::Camera::main(app->world())->WorldToScreenPoint(p);
    return Vec2(s.x, s.y);
  }
  // The world point under a screen point, or nothing.
  bool Under(Vec2 p, Vec3& out) const {
    // Uses the same ray length and layer mask as SetTargatePosition, so the test sees the point
    // the mower would pick.
    engine::RaycastHit hit;
    if (!engine::physics::RaycastFromScreen(app->world(), p, hit, 500.0f, ~(1 << harvest::kIgnoreRaycastLayer)))
      return false;
    out = hit.point;
    return true;
  }

  std::unique_ptr<engine::App> app;
  harvest* mower = nullptr;
};

TEST_F(GrassMowingScene, TheIntroMoveEndsOnTheFollowViewAndOnlyThenTheMowerDrives) {
  auto* intro = app->world().FindObjectOfType<cameraMovement>();
  ASSERT_NE(intro, nullptr);
  EXPECT_FALSE(harvest::startGame) << "a new visit starts with the intro";
  const Vec3 start = mower->transform().position();
  app->scripted().Press(Vec2(540, 700));
  app->Frames(20);
  EXPECT_EQ(mower->transform().position(), start) << "no mowing during the intro";
  // The finger is lifted before the intro ends; held on, it would drive the mower as soon as
  // startGame is set, during the frames in which the rig settles.
  app->scripted().Release(Vec2(540, 700));
  FinishIntro();
  EXPECT_TRUE(intro->cameMoved);
  EXPECT_FALSE(intro->enabled());
  EXPECT_TRUE(mower->Cam1->activeInHierarchy()) << "the follow rig took over";
  const Vec3 cam = engine::Camera::main(app->world())->transform().position();
  // Cam1's local position serves as the camera's offset from the mower, so the two together give
  // the place where the main camera must come to rest.
  EXPECT_NEAR(glm::length(cam - (mower->transform().position() + mower->Cam1->transform().localPosition())), 0.0f,
              0.05f);
}

TEST_F(GrassMowingScene, TheMowerFollowsTheFingerEveryFrameAtItsDrivingHeight) {
  FinishIntro();
  const Vec2 path[] = {{540, 900}, {700, 1000}, {380, 1000}, {540, 800}};
  app->scripted().Press(path[0]);
  app->Frame(engine::App::kScriptFrame);
  for (const Vec2& p : path) {
    for (int f = 0; f < 6; ++f) {
      // What lies under the finger as the frame starts (the camera follows afterwards);
      // a blade cut in the frame's physics step can leave the ground there instead.
      Vec3 under;
      ASSERT_TRUE(Under(p, under));
      app->scripted().Move(p);
      app->Frame(engine::App::kScriptFrame);
      // Only x and z are compared, since a ray that meets a blade and one that meets the ground
      // behind it end at different heights. The one-unit limit leaves room for that shift along
      // the ground.
      const Vec3 d = mower->targatePosition - under;
      EXPECT_LT(std::hypot(d.x, d.z), 1.0f) << "frame " << f << " at " << p.x;
      EXPECT_TRUE(mower->moving);
      EXPECT_FLOAT_EQ(mower->transform().position().y, harvest::kDriveHeight);
      const Vec3 ahead = mower->transform().forward();
      const Vec3 to = mower->lookAtTarget;
      // Turning takes time: at the default rotSpeed six frames cover about 26% of the angle (1 -
      // 0.95^6), so only the last frame at each point is judged. Nearby targets are skipped
      // because their direction swings quickly. A dot product of 0.3 allows about 72 degrees off.
      if (f == 5 && glm::length(to) > 0.5f) {
        EXPECT_GT(glm::dot(glm::normalize(ahead), glm::normalize(to)), 0.3f) << "it turns toward the finger";
      }
    }
  }
  // Lifting the finger stops the mower.
  app->scripted().Release(path[3]);
  // One frame is enough, because Update handles the release before it would call move().
  app->Frame(engine::App::kScriptFrame);
  EXPECT_FALSE(mower->moving);
  const Vec3 stopped = mower->transform().position();
  app->Frames(10);
  EXPECT_EQ(mower->transform().position(), stopped);
}

TEST_F(GrassMowingScene, DrivingCutsBladesCountsThemAndPlaysTheCuttingEffect) {
  FinishIntro();
  const int before = Standing();
  // Starting from a full field makes the difference taken below equal to the blades cut in this
  // test.
  ASSERT_EQ(before, harvest::kBlades);
  app->scripted().Press(Vec2(540, 1000));
  app->Frames(45);
  EXPECT_TRUE(mower->isCuttingSoundOn);
  EXPECT_FALSE(mower->ps->isStopped());
  app->scripted().Release(Vec2(540, 1000));
  app->Frame(engine::App::kScriptFrame);
  EXPECT_FALSE(mower->isCuttingSoundOn) << "lifting the finger stops the cutting sound";
  const int cut = before - Standing();
  EXPECT_GT(cut, 20);
  EXPECT_EQ(harvest::count, cut) << "the mower and the roller count every hidden blade once";
}

TEST_F(GrassMowingScene, AFingerOffTheFieldKeepsTheLastTarget) {
  FinishIntro();
  // At the far end of the field the top of the screen looks past the hedge.
  mower->transform().SetPosition(Vec3(0.0f, harvest::kDriveHeight, 9.5f));
  // Two seconds let the follow camera catch up with the mower, which was placed by hand, before
  // screen points are turned into rays.
  app->Frames(120);
  app->scripted().Press(Vec2(540, 900));
  app->Frames(2);
  const Vec3 target = mower->targatePosition;
  Vec3 under;
  const Vec2 sky(540, float(app->world().screen().height) - 5.0f);
  // Checks the premise: if this point did hit something, an unchanged target would prove nothing
  // about a miss.
  ASSERT_FALSE(Under(sky, under)) << "nothing up there to hit";
  app->scripted().Move(sky);
  app->Frames(2);
  // Exact equality holds because a missed ray returns before the target is written.
  EXPECT_EQ(mower->targatePosition, target);
}

TEST_F(GrassMowingScene, CuttingAFlowerHeadHidesOnlyThatHead) {
  engine::GameObject* group = nullptr;
  // The loop runs on without a break, so the last shown group is used; any of the three would do.
  for (auto& f : mower->flowers)
    if (f->activeSelf()) group = f.get();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(ShownGroups(), 3);
  auto* fm = group->GetComponent<flowerManager>();
  engine::GameObject* head = fm->flowerChildren[2].get();
  // The mower hides the parent of the collider it is given, so the test must pass the collider of
  // the child "Hit"; one on the head itself would hide the whole group.
  auto* hit = head->FindChild("Hit")->GetComponent<engine::Collider>();
  ASSERT_TRUE(hit->CompareTag("Flower"));
  // The call is made directly, so no driving is needed, and the intro may still be running because
  // OnTriggerEnter does not look at startGame.
  mower->OnTriggerEnter(*hit);
  EXPECT_FALSE(head->activeSelf());
  for (size_t i = 0; i < fm->flowerChildren.size(); ++i)
    if (i != 2) { EXPECT_TRUE(fm->flowerChildren[i]->activeSelf()) << i; }
  EXPECT_TRUE(group->activeSelf());
  EXPECT_EQ(harvest::count, 0) << "a flower is not a blade";
}

TEST_F(GrassMowingScene, The4860thBladeRegrowsTheField1point2SecondsLaterOnceForEachEntry) {
  std::vector<engine::GameObject*> blades = Blades();
  // Hiding blades by hand does not touch the count, so it is set by hand too: two blades are left
  // standing and the count is 4,858.
  for (size_t i = 0; i + 2 < blades.size(); ++i) blades[i]->SetActive(false);
  // The roller takes the second to last blade: it counts, and schedules nothing.
  harvest::count = harvest::kBlades - 2;
  auto* roller = app->world().FindObjectOfType<Grassgo>();
  ASSERT_NE(roller, nullptr);
  roller->OnTriggerEnter(*blades[blades.size() - 2]->GetComponent<engine::Collider>());
  EXPECT_EQ(harvest::count, harvest::kBlades - 1);
  mower->OnTriggerEnter(*blades.back()->GetComponent<engine::Collider>());
  EXPECT_EQ(harvest::count, harvest::kBlades);
  EXPECT_EQ(Standing(), 0);
  // Another entry of any tag while the count stands at 4860 schedules one more regrowth.
  app->Frame(engine::App::kScriptFrame);
  // This entry cuts nothing, but the count still stands at kBlades, so it calls Invoke a second
  // time, one frame after the first.
  mower->OnTriggerEnter(*app->world().Find("Ground")->GetComponent<engine::Collider>());
  // With the frame already run, about 1.167 s have passed since the last blade, just short of the
  // 1.2 s delay.
  toytest::RunSeconds(*app, 1.15f);
  EXPECT_EQ(Standing(), 0) << "not yet";
  // Six more frames reach about 1.267 s. The loop stops at the first frame that shows the field
  // grown back, so the second call, due a frame later, is still waiting when it is checked below.
  for (int i = 0; i < 6 && Standing() == 0; ++i) app->Frame(engine::App::kScriptFrame);
  EXPECT_EQ(Standing(), harvest::kBlades);
  EXPECT_EQ(harvest::count, 0);
  EXPECT_EQ(ShownGroups(), 3);
  EXPECT_TRUE(mower->IsInvoking("Reset")) << "the second entry's regrowth is still due";
  // Two frames carry the clock past the second call's time as well.
  app->Frames(2);
  EXPECT_FALSE(mower->IsInvoking("Reset"));
}

TEST_F(GrassMowingScene, ALastBladeCutByTheRollerWaitsForTheMowersNextEntry) {
  std::vector<engine::GameObject*> blades = Blades();
  for (size_t i = 0; i + 1 < blades.size(); ++i) blades[i]->SetActive(false);
  harvest::count = harvest::kBlades - 1;
  app->world().FindObjectOfType<Grassgo>()->OnTriggerEnter(*blades.back()->GetComponent<engine::Collider>());
  EXPECT_EQ(harvest::count, harvest::kBlades);
  // Longer than kRegrowDelay, so a regrowth scheduled by the roller would have shown by now.
  toytest::RunSeconds(*app, 1.5f);
  EXPECT_EQ(Standing(), 0) << "the roller schedules no regrowth";
  mower->OnTriggerEnter(*app->world().Find("Ground")->GetComponent<engine::Collider>());
  // Leaves 0.05 s, three frames, beyond the 1.2 s delay.
  toytest::RunSeconds(*app, 1.25f);
  EXPECT_EQ(Standing(), harvest::kBlades);
}

TEST_F(GrassMowingScene, ResetRegrowsAtOnceAndTheContextActionAlternatesTheViews) {
  std::vector<engine::GameObject*> blades = Blades();
  // Every third of 4,860 blades makes 1,620, which is the count set by hand on the next line.
  for (size_t i = 0; i < blades.size(); i += 3) blades[i]->SetActive(false);
  harvest::count = 1620;
  // Runs the callback that harvest::Awake installed. No frame follows before the checks, so the
  // regrowth must be complete when the call returns.
  ButtonClickScript::OnResetButtonClick();
  EXPECT_EQ(Standing(), harvest::kBlades);
  EXPECT_EQ(harvest::count, 0);
  EXPECT_EQ(ShownGroups(), 3);
  int rocks = 0;
  for (auto& r : mower->rock1) rocks += r->activeSelf() ? 1 : 0;
  EXPECT_EQ(rocks, 1);
  // The regrown blades are cut again when the mower drives over them.
  FinishIntro();
  app->scripted().Press(Vec2(540, 1000));
  app->Frames(30);
  EXPECT_GT(harvest::count, 0);

  ASSERT_TRUE(mower->Cam1->activeSelf());
  for (int i = 0; i < 4; ++i) {
    ButtonClickScript::OnAbstractButtonClick();
    // Cam1 is on at the start, so the first press (i = 0) and every second one after it show Cam2,
    // and the others go back to Cam1.
    const bool second = i % 2 == 0;
    EXPECT_EQ(mower->Cam2->activeSelf(), second) << i;
    EXPECT_EQ(mower->Cam1->activeSelf(), !second) << i;
  }
}

// The many-part models are drawn as one mesh each: the parts' renderers are off, the
// model's mesh holds every part in the part's colour, and models that are alike (the
// four wheels, the heads of one colour) share one mesh so they draw instanced.
TEST_F(GrassMowingScene, ModelsOfManyPartsDrawAsOneSharedMeshEach) {
  engine::World& w = app->world();
  // The lambda returns a value, so it can use EXPECT but not ASSERT, which needs a void function.
  // A missing object or renderer comes back as a null mesh.
  auto meshOf = [&](const char* path) -> engine::MeshPtr {
    engine::GameObject* g = w.FindIncludingInactive(path);
    EXPECT_NE(g, nullptr) << path;
    auto* r = g ? g->GetComponent<engine::MeshRenderer>() : nullptr;
    EXPECT_TRUE(r && r->enabled()) << path;
    return r ? r->mesh() : nullptr;
  };
  const struct {
    const char* model;
    const char* part;  // a part whose renderer is now off
    const char* partMaterial;
  } models[] = {
      {"Mower", "Mower/Body", "GrassMowing_Paint"},
      {"Mower/WheelFL", "Mower/WheelFL/Tyre", "GrassMowing_Tyre"},
      {"FlowerGroups/Flowers_0/Head_0", "FlowerGroups/Flowers_0/Head_0/Petals", "GrassMowing_PetalPink"},
      {"Scenery", "Scenery/Meadow", "GrassMowing_Meadow"},
  };
  for (const auto& m : models) {
    engine::MeshPtr mesh = meshOf(m.model);
    ASSERT_NE(mesh, nullptr) << m.model;
    engine::GameObject* part = w.FindIncludingInactive(m.part);
    ASSERT_NE(part, nullptr) << m.part;
    auto* pr = part->GetComponent<engine::MeshRenderer>();
    ASSERT_NE(pr, nullptr);
    EXPECT_FALSE(pr->enabled()) << m.part;
    ASSERT_EQ(pr->sharedMaterial()->name, m.partMaterial);
    // Merging switches the part's renderer off but leaves its material in place, so the expected
    // colour can still be read from the part.
    const engine::Color want = pr->sharedMaterial()->color();
    bool coloured = false;
    // One matching vertex is enough to show that the part was baked in; the tolerance takes up
    // float rounding.
    for (const engine::Color& c : mesh->colors()) coloured |= glm::length(c - want) < 1e-4f;
    EXPECT_TRUE(coloured) << m.model << " carries the colour of " << m.part;
    EXPECT_EQ(mesh->colors().size(), mesh->vertexCount());
  }
  // Comparing the pointers asks for the very same mesh object, so two separate meshes with equal
  // contents would fail here.
  EXPECT_EQ(meshOf("Mower/WheelFL"), meshOf("Mower/WheelRR")) << "the four wheels share one mesh";
  EXPECT_EQ(meshOf("FlowerGroups/Flowers_0/Head_0"), meshOf("FlowerGroups/Flowers_0/Head_5"));
  EXPECT_EQ(meshOf("FlowerGroups/Flowers_0/Head_0"), meshOf("FlowerGroups/Flowers_4/Head_2")) << "both pink groups";
  EXPECT_NE(meshOf("FlowerGroups/Flowers_0/Head_0"), meshOf("FlowerGroups/Flowers_1/Head_0")) << "pink is not yellow";
  EXPECT_NE(meshOf("Mower"), meshOf("Mower/WheelFL")) << "the wheels turn on their own";
}

TEST(MergedPartsTest, WithoutAMaterialThePartsStayAsTheyAre) {
  auto app = toytest::MakeApp({.seed = 1});
  const std::string json = R"({"objects": [{"name": "Model", "components": [{"type": "MergedParts"}],
    "children": [{"name": "Part", "components": [{"type": "MeshFilter", "mesh": "mesh:cube"},
      {"type": "MeshRenderer", "material": "material:GrassMowing_Paint"}]}]}]})";
  // Emptied before the load, so a matching message below must come from this scene.
  engine::LogClearRecent();
  ASSERT_TRUE(app->world().scenes().LoadSceneFromText("Model", json));
  app->Frames(1);
  EXPECT_NE(engine::LogRecent(16).find("MergedParts 'Model': field 'material' is missing"), std::string::npos);
  // No renderer on the model and an enabled one on the part show that Awake returned before it
  // changed either.
  EXPECT_EQ(app->world().Find("Model")->GetComponent<engine::MeshRenderer>(), nullptr);
  EXPECT_TRUE(app->world().Find("Model/Part")->GetComponent<engine::MeshRenderer>()->enabled());
}

TEST(GrassMowingFromSelection, OpensOnAFirstRunAndForAReturningUser) {
  const auto data = toytest::FreshDir("grass-returning");
  // Both rounds use one data directory: the first finds it fresh and the second finds what the
  // first left there. The app is destroyed at the end of each round, so the second one starts
  // anew.
  for (int visit = 0; visit < 2; ++visit) {
    auto app = toytest::MakeApp({.seed = 6, .dataDir = data.string(), .acceptTerms = false});
    ASSERT_TRUE(visit == 0 ? toytest::OpenFromSelection(*app, kScene) : toytest::OpenAsReturningUser(*app, kScene));
    EXPECT_TRUE(toytest::ActiveInGame(*app, "Overlay/UI_Btns/resetBtn"));
    EXPECT_TRUE(toytest::ActiveInGame(*app, "Overlay/UI_Btns/abstractBtn"));
    harvest* mower = app->world().FindObjectOfType<harvest>();
    ASSERT_NE(mower, nullptr);
    // Tapping the overlay button covers the whole path from the screen to the SwitchCamera
    // callback, where other tests call the hook directly.
    toytest::TapOverlay(*app, "Overlay/UI_Btns/abstractBtn");
    EXPECT_TRUE(mower->Cam2->activeSelf());
    toytest::TapOverlay(*app, "Overlay/UI_Btns/resetBtn");
    EXPECT_EQ(harvest::count, 0);
  }
  std::filesystem::remove_all(data);
}

// The field fills the play area between the banner and the top bar in both views, on a
// tall phone, a 16:9 phone and a 4:3 tablet: a finger anywhere there lands on it.
TEST(GrassMowingReach, TheFieldIsUnderTheFingerAcrossThePlayAreaOnThreeScreenShapes) {
  const struct { int w, h; } shapes[] = {{1080, 2340}, {1080, 1920}, {1536, 2048}};
  // Each screen shape gets an app of its own, and nine points in each of two views make 18 rays a
  // shape.
  for (const auto& s : shapes) {
    auto app = toytest::MakeApp({.seed = 2, .width = s.w, .height = s.h});
    ASSERT_TRUE(toytest::LoadScene(*app, kScene));
    toytest::HandOver(true);
    for (int i = 0; i < 600 && !harvest::startGame; ++i) app->Frame(engine::App::kScriptFrame);
    app->Frames(30);
    harvest* mower = app->world().FindObjectOfType<harvest>();
    // The bar's edge is read from the layout in use, because it moves with the screen shape.
    const float top = engine::ui::RectTransform::Require(app->world().FindIncludingInactive("Overlay/UI_Btns/TopBar"))
                          ->ScreenRect()
                          .y;
    // A tenth of the height is 192 pixels on the 1920 screen.
    const float bottom = 0.1f * float(s.h);  // more than the banner takes
    for (int view = 0; view < 2; ++view) {
      if (view == 1) {
        mower->SwitchCamera();
        // Gives the camera two seconds to settle in the second view before rays are cast from it.
        app->Frames(120);
      }
      for (float fy : {0.05f, 0.5f, 0.75f})
        for (float fx : {0.1f, 0.5f, 0.9f}) {
          // fy runs from the bottom limit to the bar: with limits of 192 and 1,700, 0.5 gives 192
          // + 754 = 946.
          const Vec2 p(fx * float(s.w), bottom + fy * (top - bottom));
          engine::RaycastHit hit;
          EXPECT_TRUE(
              engine::physics::RaycastFromScreen(app->world(), p, hit, 500.0f, ~(1 << harvest::kIgnoreRaycastLayer)))
              << s.w << "x" << s.h << " view " << view << " at " << p.x << "," << p.y;
        }
    }
  }
}

}  // namespace
