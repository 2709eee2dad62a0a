// [AudioManager] [spawner] [pop] [PopcornShape] [PanShape] kernels dropped, popped,
// greyed and put back, in a small kitchen on the whole app with null devices and the
// fixed 1/60 s clock.
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/app/App.h"
#include "engine/assets/SceneManager.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderers.h"
#include "shell/ButtonClickScript.h"
#include "shell/testkit/ToyTestKit.h"
#include "toys/popcorn/AudioManager.h"
#include "toys/popcorn/PanShape.h"
#include "toys/popcorn/PopcornShape.h"
#include "toys/popcorn/pop.h"
#include "toys/popcorn/spawner.h"

namespace {

using engine::Vec2;
using engine::Vec3;
using Popcorn::AudioManager;
using Popcorn::pop;
using Popcorn::spawner;

// Builds the JSON of one kernel. The corn must stay the first child and the kernel the second,
// because pop finds them by index. The "Finish" tag is what spawner::Delete searches for. No seed
// is given, so pop falls back to its own object, and upperLimit is 500 here, not the class default
// of 600, which sets the jolt range the tests expect.
std::string KernelTemplate(const char* name, bool poppable) {
  return std::string(R"({"name": ")") + name + R"(", "active": false, "tag": "Finish", "components": [
      {"type": "Rigidbody", "mass": 3, "angularDrag": 0.5},
      {"type": "pop", "isPoppable": )" +
         (poppable ? "true" : "false") + R"(, "lowerLimit": 300, "upperLimit": 500}], "children": [
      {"name": "Corn", "active": false, "scale": [0.4, 0.4, 0.4], "components": [
        {"type": "MeshFilter"}, {"type": "MeshRenderer", "material": "material:test_corn"},
        {"type": "PopcornShape", "shape": "corn"}, {"type": "SphereCollider", "radius": 0.4}]},
      {"name": "Kernel", "scale": [0.12, 0.16, 0.12], "components": [
        {"type": "MeshFilter"}, {"type": "MeshRenderer", "material": "material:test_kernel"},
        {"type": "PopcornShape", "shape": "kernel"}, {"type": "SphereCollider", "radius": 0.45}]}]})";
}

// A pan (tagged "Player") under the drop spots, or a plain floor, or nothing at all.
std::string Kitchen(const char* under) {
  // Stays empty for any other word, such as "none". The two filled texts carry their own trailing
  // comma, so the object list is valid JSON either way.
  std::string ground;
  if (std::string(under) == "pan")
    ground = R"({"name": "Pan", "tag": "Player", "position": [0, -0.6, 0.2], "components": [
      {"type": "MeshFilter"}, {"type": "MeshRenderer"}, {"type": "MeshCollider"}, {"type": "PanShape"}]},)";
  else if (std::string(under) == "floor")
    ground =
        R"({"name": "Floor", "position": [0, -1, 0], "scale": [40, 1, 40], "components": [{"type": "BoxCollider"}]},)";
  // HintPanel starts inactive while taptap itself is active, so the hint appears when
  // spawner::Update turns the panel on. The taptap image takes no raycasts and so does not block
  // presses on the pan; the button in the corner does, and the overlay test presses it at (100,
  // 100).
  return std::string(R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 6, -17.5], "rotation": [20, 0, 0],
   "components": [{"type": "Camera", "fieldOfView": 35}, {"type": "AudioListener"}]},)") +
         ground + R"(
  {"name": "Templates", "active": false, "children": [)" +
         KernelTemplate("Popable", true) + "," + KernelTemplate("Unpopable", false) + R"(]},
  {"name": "seedHolder"},
  {"name": "AudioManager", "components": [{"type": "AudioManager", "audiolistner": "@Main Camera", "sounds": [
    {"name": "Theme", "clip": "clip:test_theme", "loop": true, "volume": 0.3},
    {"name": "pop", "clip": "clip:test_pop"}, {"name": "pop2", "clip": "clip:test_drop", "volume": 0.5,
     "volumeVariance": 0.4, "pitchVariance": 0.2}]}]},
  {"name": "spawner", "components": [{"type": "spawner", "popableSeed": "@Templates/Popable",
    "unpopableSeed": "@Templates/Unpopable", "taptap": "@Canvas/HintPanel/taptap", "seedHolder": "@seedHolder"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "HintPanel", "active": false, "components": [{"type": "RectTransform"}], "children": [
      {"name": "taptap", "components": [{"type": "RectTransform"}, {"type": "Image", "raycastTarget": false}]}]},
    {"name": "Button", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
      "pivot": [0, 0], "sizeDelta": [200, 200]}, {"type": "Image"}, {"type": "Button"}]}]}
]})";
}

// Holds the app and its spawner for one test. Both are null until Open has run, so each test calls
// Open before any other helper.
class Kitchen_ : public ::testing::Test {
 protected:
  // The clips and materials are registered before the scene text is loaded, since the scene refers
  // to them by name. HandOver then sets whether the toy may play, and two frames pass before the
  // pool is checked, because the spawner builds it in Start.
  void Open(const char* under = "pan", bool playing = true) {
    app = toytest::MakeApp({.seed = 4});
    engine::CreateClip("test_theme", 8000, 1, std::vector<float>(8000 * 30, 0.05f));
    engine::CreateClip("test_pop", 8000, 1, std::vector<float>(800, 0.2f));
    engine::CreateClip("test_drop", 8000, 1, std::vector<float>(400, 0.2f));
    for (const char* m : {"test_corn", "test_kernel"}) {
      auto mat = engine::Material::Create(engine::ShaderKind::Lit);
      mat->name = m;
      engine::RegisterMaterial(mat);
    }
    ASSERT_TRUE(world().scenes().LoadSceneFromText("Popcorn_Kitchen", Kitchen(under)));
    toytest::HandOver(playing);
    app->Frames(2);
    sp = world().FindObjectOfType<spawner>();
    ASSERT_NE(sp, nullptr);
    ASSERT_EQ(sp->poolSize(), size_t(spawner::kPoolSize));
  }
  engine::World& world() { return app->world(); }
  // Rounds to whole frames of 1/60 s, so 2.9 s is 174 frames. A plain cast could lose a frame when
  // the float product falls just short of a whole number.
  void Seconds(float s) { app->Frames(int(std::lround(s * 60.0f))); }
  // Runs one frame itself, as Release does, so the spawner has seen the press on return. That
  // frame counts in the timings below. The default point is clear of the corner button.
  void Press(Vec2 p = Vec2(540, 1200)) {
    app->scripted().Press(p);
    app->Frame(engine::App::kScriptFrame);
  }
  void Release(Vec2 p = Vec2(540, 1200)) {
    app->scripted().Release(p);
    app->Frame(engine::App::kScriptFrame);
  }
  // The index counts from the front of the ring as it is now, so it shifts with each drop: the
  // kernel dropped last is at kPoolSize - 1, the one before it at kPoolSize - 2.
  pop* Kernel(size_t ringIndex) const { return sp->PoolAt(ringIndex)->GetComponent<pop>(); }

  std::unique_ptr<engine::App> app;
  spawner* sp = nullptr;
};

TEST_F(Kitchen_, ThePoolIsBuiltOnceEveryFifthKernelADudAllWaitingAboveThePan) {
  Open();
  const size_t objects = world().Find("seedHolder")->children().size();
  EXPECT_EQ(objects, size_t(spawner::kPoolSize));
  for (size_t i = 0; i < sp->poolSize(); ++i) {
    engine::GameObject* k = sp->PoolAt(i);
    ASSERT_NE(k, nullptr);
    EXPECT_FALSE(k->activeSelf());
    EXPECT_EQ(k->parent(), world().Find("seedHolder"));
    // Nothing has been dropped yet, so the ring index still equals the order of building and i % 5
    // picks out the duds.
    EXPECT_EQ(k->GetComponent<pop>()->isPoppable, i % 5 != 0) << i;
    EXPECT_TRUE(k->GetComponent<engine::Rigidbody>()->isKinematic());
    const Vec3 p = k->transform().localPosition();
    EXPECT_LE(std::abs(p.x), 1.8f);
    EXPECT_GE(p.z, 0.0f);
    EXPECT_LE(p.z, 0.375f);
    if (i % 5 == 0) {
      EXPECT_GE(p.y, 1.8f);
      EXPECT_LE(p.y, 2.4f);
    } else {
      EXPECT_FLOAT_EQ(p.y, 1.8f);
    }
  }
  Press();
  Seconds(2.0f);
  Release();
  Seconds(1.0f);
  EXPECT_EQ(world().Find("seedHolder")->children().size(), objects) << "dropping only reuses the pool";
}

// The tap lasts four frames from press to lift, about 0.07 s, which is less than the 0.1 s drop
// interval, so a second drop is not yet due.
TEST_F(Kitchen_, ATapDropsOneKernelAndAOneSecondHoldAboutTenEveryFifthADud) {
  Open();
  Press();
  app->Frames(3);
  Release();
  EXPECT_EQ(sp->drops(), 1);
  EXPECT_TRUE(Kernel(spawner::kPoolSize - 1)->gameObject()->activeSelf()) << "the dropped kernel went to the back";
  EXPECT_FALSE(sp->down);

  Press();
  Seconds(1.0f);
  Release();
  // Takes off the tap's single drop. The hold drops at once and then every 0.1 s, which makes 10
  // or 11 in a second depending on the frame in which the last wait ends.
  const int held = sp->drops() - 1;
  EXPECT_GE(held, 10);
  EXPECT_LE(held, 11);
  Seconds(0.5f);
  EXPECT_EQ(sp->drops() - 1, held) << "no drops once the finger is up";
  // The drops took kernels 1 .. held of the original ring: every fifth a dud.
  int duds = 0;
  // Covers the last held + 1 places, the tap's kernel included. With held = 10, i runs from 239 to
  // 249, which are kernels 0 to 10 of the original ring. With held = 11 kernel 11 joins them, and
  // it is no dud, so the count is 3 in both cases.
  for (size_t i = sp->poolSize() - size_t(held) - 1; i < sp->poolSize(); ++i) duds += Kernel(i)->isPoppable ? 0 : 1;
  EXPECT_EQ(duds, 2 + 1) << "kernels 0, 5 and 10 of the ring";
}

// Covers both sides of the spawner's UI check. A press that starts on the button leaves down
// false, so its lift does nothing either. A press that starts on the pan has set down, and that
// lets the lift count although the pointer is over the button by then.
TEST_F(Kitchen_, PressesOnTheOverlayDropNothingAndALiftOverItStillStopsTheDrops) {
  Open();
  Press(Vec2(100, 100));  // on the button
  Seconds(0.5f);
  Release(Vec2(100, 100));
  EXPECT_EQ(sp->drops(), 0);
  Press();
  Seconds(0.3f);
  app->scripted().Move(Vec2(100, 100));
  app->Frame(engine::App::kScriptFrame);
  Release(Vec2(100, 100));
  const int drops = sp->drops();
  EXPECT_FALSE(sp->down);
  // Long enough for about ten more drops if DropRoutine were still running.
  Seconds(1.0f);
  EXPECT_EQ(sp->drops(), drops);
}

// Follows one poppable kernel through its whole life. It is about 0.05 s old when the taps end, so
// the waits bring its timer to roughly 2.95, 3.25, 7.25, 10.25 and 12.45 s, on either side of the
// limits at 3, 10 and 12 s.
TEST_F(Kitchen_, KernelsPopGreyInThePanAndGoBackToThePoolReset) {
  Open();
  for (int tap = 0; tap < 2; ++tap) {
    Press();
    app->Frames(2);
    Release();
  }
  // The first tap drops ring index 0, a dud. The second drops index 1, which is now at the back.
  pop* k = Kernel(spawner::kPoolSize - 1);
  ASSERT_TRUE(k->isPoppable) << "ring index 1 pops";
  const Vec3 start = k->initPos;
  Seconds(2.9f);
  EXPECT_FALSE(k->poped);
  EXPECT_FALSE(k->corn()->activeSelf());
  Seconds(0.3f);
  EXPECT_TRUE(k->poped);
  EXPECT_TRUE(k->corn()->activeSelf());
  EXPECT_FALSE(k->kernel()->activeSelf());
  // The whole-number ranges leave out their upper end, hence 99 and 349. The y part is a float
  // between the template's own limits of 300 and 500.
  const Vec3 j = k->lastJolt();
  EXPECT_GE(j.x, 50.0f);
  EXPECT_LE(j.x, 99.0f);
  EXPECT_GE(j.y, 300.0f);
  EXPECT_LE(j.y, 500.0f);
  EXPECT_GE(j.z, -250.0f);
  EXPECT_LE(j.z, 349.0f);
  Seconds(4.0f);
  EXPECT_TRUE(k->inPan);
  EXPECT_EQ(k->TintOf(0), engine::Color(1.0f)) << "not grey before 10 s";
  Seconds(3.0f);
  EXPECT_NEAR(k->TintOf(0).r, 147.0f / 255.0f, 1e-4f) << "grey after 10 s in the pan";
  auto* cornRenderer = k->corn()->GetComponent<engine::MeshRenderer>();
  EXPECT_FALSE(cornRenderer->hasInstanceMaterial()) << "tinting keeps the shared materials (instanced)";
  Seconds(2.2f);
  EXPECT_FALSE(k->gameObject()->activeSelf()) << "gone after 12 s";
  EXPECT_EQ(k->timer, 0.0f);
  // Exact equality holds because OnDisable assigns the stored pose itself, with no arithmetic in
  // between.
  EXPECT_EQ(k->transform().localPosition(), start);
  EXPECT_FALSE(k->poped || k->inPan);
  EXPECT_FALSE(k->corn()->activeSelf());
  EXPECT_TRUE(k->kernel()->activeSelf());
  EXPECT_EQ(k->corn()->transform().localPosition(), Vec3(0.0f));
  EXPECT_EQ(k->TintOf(0), engine::Color(1.0f));
}

// The floor has no "Player" tag, so landing on it leaves inPan false, yet it holds the kernels
// above the -3.7 limit so that their timers can run out.
TEST_F(Kitchen_, CornThatNeverTouchesThePanStaysWhiteAndDudsDarkenThenGo) {
  Open("floor");
  for (int tap = 0; tap < 2; ++tap) {
    Press();
    app->Frames(2);
    Release();
  }
  // Ring order: 0 (a dud, dropped first), then 1.
  pop* dud = Kernel(spawner::kPoolSize - 2);
  pop* k = Kernel(spawner::kPoolSize - 1);
  ASSERT_TRUE(k->isPoppable);
  ASSERT_FALSE(dud->isPoppable);
  // The dud is four frames older than the corn. It is near 6.7 s after this wait and near 8.8 s
  // after the next. The corn then reaches about 10.75 s, past the greying limit but short of 12 s,
  // which is when its colour is worth checking.
  Seconds(6.6f);
  EXPECT_NEAR(dud->TintOf(1).r, 116.0f / 255.0f, 1e-4f) << "darkened after 6.5 s";
  EXPECT_FALSE(dud->poped);
  Seconds(2.1f);
  EXPECT_FALSE(dud->gameObject()->activeSelf()) << "gone after 8.5 s";
  Seconds(2.0f);
  ASSERT_TRUE(k->gameObject()->activeSelf());
  EXPECT_TRUE(k->poped);
  EXPECT_FALSE(k->inPan);
  EXPECT_EQ(k->TintOf(0), engine::Color(1.0f)) << "no pan, no grey";
  Seconds(1.5f);
  EXPECT_FALSE(k->gameObject()->activeSelf());
}

// Calls the handler that spawner::Start registered, without going through a button. Delete
// deactivates the tagged kernels and leaves front_ alone, so the kernel noted as next before the
// reset is the one the following press must drop.
TEST_F(Kitchen_, ResetClearsThePanAtOnceAndTheRingCarriesOn) {
  Open();
  Press();
  Seconds(0.75f);
  Release();
  ASSERT_GT(sp->LiveKernels(), 5);
  engine::GameObject* next = sp->PoolAt(0);
  ASSERT_TRUE(ButtonClickScript::OnResetButtonClick);
  ButtonClickScript::OnResetButtonClick();
  EXPECT_EQ(sp->LiveKernels(), 0);
  Press();
  app->Frames(2);
  Release();
  EXPECT_TRUE(next->activeSelf()) << "the next kernel of the ring, not the first again";
  EXPECT_EQ(sp->LiveKernels(), 1);
}

TEST_F(Kitchen_, AFingerHeldLongerThanTheRingNeverHasMoreLiveThanThePool) {
  Open("none");  // kernels fall away and are put back at -3.7
  const size_t objects = world().Find("seedHolder")->children().size();
  Press();
  Seconds(27.0f);  // 270 drops: the ring wraps
  // At least 260 drops means that ten or more kernels have been used a second time.
  EXPECT_GE(sp->drops(), spawner::kPoolSize + 10);
  EXPECT_LE(sp->LiveKernels(), spawner::kPoolSize);
  EXPECT_LT(sp->LiveKernels(), 20) << "fallen kernels were put back";
  Release();
  EXPECT_EQ(world().Find("seedHolder")->children().size(), objects);
}

// The hint's own flag is on from the start and its parent panel is off, which is why the checks
// differ between activeSelf and activeInHierarchy. The panel is turned on in spawner::Update, so a
// frame must run after HandOver before the hint can show.
TEST_F(Kitchen_, TheHintShowsOnceTheToyPlaysHidesOnAPressAndReturnsSevenSecondsAfter) {
  Open("pan", false);
  engine::GameObject* hint = sp->taptap.get();
  EXPECT_FALSE(hint->parent()->activeSelf()) << "not before the app lets the toy play";
  Press();
  Release();
  EXPECT_EQ(sp->drops(), 0);
  toytest::HandOver(true);
  app->Frame(engine::App::kScriptFrame);
  EXPECT_TRUE(hint->activeInHierarchy());
  // The earlier lift had already started a HintRoutine, although the toy was not playing. This
  // press stops it through StopAllRoutines, so the seven seconds are counted from the second lift
  // alone.
  Press();
  EXPECT_FALSE(hint->activeSelf());
  Release();
  // The two waits end at about 6.8 and 7.2 s after the lift, one on each side of kHintDelay.
  Seconds(6.8f);
  EXPECT_FALSE(hint->activeSelf());
  Seconds(0.4f);
  EXPECT_TRUE(hint->activeSelf());
}

TEST_F(Kitchen_, SoundsPlayByExactNameWithTheirSpreadAndUnknownNamesAreLogged) {
  Open();
  AudioManager* audio = AudioManager::instance.get();
  ASSERT_NE(audio, nullptr);
  ASSERT_EQ(audio->sounds.size(), 3u);
  EXPECT_TRUE(audio->Find("Theme")->source->isPlaying()) << "the theme starts with the scene";
  for (const auto& s : audio->sounds) EXPECT_EQ(s.source->loop, s.loop);

  // Emptied first, so that the message found below must come from this Play call. "Pop" differs
  // from the scene's "pop" in case alone.
  engine::LogClearRecent();
  audio->Play("Pop");
  EXPECT_NE(engine::LogRecent().find("Sound: Pop not found!"), std::string::npos);
  EXPECT_FALSE(audio->Find("pop")->source->isPlaying());

  const Popcorn::Sound* drop = audio->Find("pop2");
  // The starting values lie outside the possible ranges, so the first play replaces all four.
  float vMin = 9, vMax = 0, pMin = 9, pMax = 0;
  for (int i = 0; i < 200; ++i) {
    audio->Play("pop2");
    vMin = std::min(vMin, drop->source->volume), vMax = std::max(vMax, drop->source->volume);
    pMin = std::min(pMin, drop->source->pitch), pMax = std::max(pMax, drop->source->pitch);
  }
  // A variance is the full width of the spread, half on each side of the middle: volume 0.5 with
  // 0.4 gives 0.4 to 0.6, and pitch 1 with 0.2 gives 0.9 to 1.1. The tighter checks want a draw in
  // the outer eighth at each end, which 200 even draws miss with negligible chance.
  EXPECT_GE(vMin, 0.5f * 0.8f - 1e-5f);
  EXPECT_LE(vMax, 0.5f * 1.2f + 1e-5f);
  EXPECT_LT(vMin, 0.5f * 0.85f) << "spread over the range";
  EXPECT_GT(vMax, 0.5f * 1.15f);
  EXPECT_GE(pMin, 0.9f - 1e-5f);
  EXPECT_LE(pMax, 1.1f + 1e-5f);
  EXPECT_TRUE(drop->source->isPlaying());

  // A second manager (the scene's objects copied in again) removes its own object.
  engine::GameObject* copy = world().Instantiate(audio->gameObject());
  app->Frames(2);
  EXPECT_EQ(AudioManager::instance.get(), audio);
  EXPECT_EQ(world().FindObjectsOfType<AudioManager>().size(), 1u);
  (void)copy;
}

// Checks the meshes straight from their builders, with no app or scene.
TEST(PopcornMeshes, CornIsLumpyNotARoundBallAndThePanOpensUpwards) {
  for (int v = 0; v < Popcorn::PopcornShape::kCornVariants; ++v) {
    engine::MeshPtr m = Popcorn::PopcornShape::Corn(v);
    float lo = 1, hi = 0;
    for (const Vec3& p : m->vertices()) lo = std::min(lo, glm::length(p)), hi = std::max(hi, glm::length(p));
    // A ball around the origin would have a ratio of 1, since its vertices are all equally far
    // from the centre.
    EXPECT_GT(hi / lo, 1.5f) << "lumps stand well out of the puff";
    EXPECT_LE(hi, 0.5f + 1e-5f);
    EXPECT_EQ(m->colors().size(), m->vertexCount());
  }
  EXPECT_NE(Popcorn::PopcornShape::Corn(0), Popcorn::PopcornShape::Corn(1));
  EXPECT_EQ(Popcorn::PopcornShape::Corn(2), Popcorn::PopcornShape::Corn(2)) << "shared";

  const auto profile = Popcorn::PanShape::Profile(2.35f, 0.55f, 0.45f);
  engine::MeshPtr pan = Popcorn::PanShape::Lathe(profile, 32);
  // The base's top faces up, the wall's inside faces the middle.
  int up = 0, inward = 0;
  for (size_t i = 0; i < pan->vertexCount(); ++i) {
    const Vec3 p = pan->vertices()[i], n = pan->normals()[i];
    // The 1.5 radius stays well inside the pan's 2.35, so these vertices belong to the flat base
    // and not to the wall.
    if (std::abs(p.y) < 1e-5f && glm::length(Vec2(p.x, p.z)) < 1.5f) up += n.y > 0.99f;
    // A negative dot product means that the normal points back towards the axis. The height band
    // ends at 0.5 to keep below the rim, which begins at the wall's top of 0.55.
    if (p.y > 0.3f && p.y < 0.5f && glm::dot(Vec2(p.x, p.z), Vec2(n.x, n.z)) < 0.0f) ++inward;
  }
  EXPECT_GT(up, 0);
  EXPECT_GT(inward, 0);
  EXPECT_NEAR(pan->bounds().max().y, 0.55f + 0.035f, 0.01f) << "the rolled rim tops the wall";
}

}  // namespace
