// Ambient sounds through its real scene: the whole app on null devices, the fixed 1/60 s
// clock, sliders moved by a scripted finger, the overlay's reset, visits in one run, and
// the sleep timer driven on the real-time clock (long frames stand for long minutes).
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/App.h"
#include "engine/assets/SceneManager.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "shell/ButtonClickScript.h"
#include "shell/GameManager.h"
#include "shell/testkit/ToyTestKit.h"
#include "toys/ambient_sounds/Manager.h"
#include "toys/ambient_sounds/SleepTimer.h"

namespace {

using AmbientSounds::Manager;
using AmbientSounds::SleepTimer;
using engine::Vec2;
using engine::Vec4;

constexpr const char* kScene = "AmbientSounds_scene_1";

Vec4 RectOf(engine::App& app, engine::GameObject* obj) {
  Vec4 r(0.0f);
  for (engine::EngineSystem* s : app.world().systems())
    if (obj && s->ScreenRectOf(*obj, r)) break;
  return r;
}

class AmbientScene : public ::testing::Test {
 protected:
  void SetUp() override {
    SleepTimer::ResetForTest();
    app = toytest::MakeApp({.seed = 21});
  }
  // A visit: the scene loads, the loading screen hands over, a few frames pass.
  void Visit() {
    ASSERT_TRUE(toytest::LoadScene(*app, kScene));
    manager = app->world().FindObjectOfType<Manager>();
    ASSERT_NE(manager, nullptr);
    toytest::HandOver(true);
    app->Frames(3);
  }
  void Leave() { ASSERT_TRUE(toytest::LoadScene(*app, "Main_SelectionScreen")); }
  engine::ui::Slider* SliderOf(int layer) {
    return manager->soundsObj[static_cast<size_t>(layer)]->GetComponent<engine::ui::Slider>();
  }
  float Volume(int layer) { return manager->Source(layer)->volume; }
  std::vector<float>& Stored() { return GameManager::instance->AmbientIndex; }
  // Moves a layer's slider as a finger does: down on the track's start, along, up.
  void Slide(int layer, float to) {
    const Vec4 r = RectOf(*app, manager->soundsObj[static_cast<size_t>(layer)].get());
    // The knob's centre runs the whole track: grabbed there, it follows the finger.
    const float y = r.y + r.w * 0.5f;
    const Vec2 from(r.x + r.z * SliderOf(layer)->value(), y);
    const Vec2 at(r.x + r.z * to, y);
    app->scripted().Press(from);
    app->Frame(engine::App::kScriptFrame);
    app->scripted().Move(at);
    app->Frame(engine::App::kScriptFrame);
    app->scripted().Release(at);
    app->Frame(engine::App::kScriptFrame);
  }
  void RealSeconds(double s) {
    // Long frames: the real-time clock moves on, the game clock is capped per frame.
    while (s > 0) {
      const float dt = static_cast<float>(std::min(s, 30.0));
      app->Frame(dt);
      s -= dt;
    }
  }
  std::unique_ptr<engine::App> app;
  Manager* manager = nullptr;
};

TEST_F(AmbientScene, NothingSoundsUntilThePlayFlagAndTheFirstVisitPlaysOneLayerAtPointSix) {
  ASSERT_TRUE(toytest::LoadScene(*app, kScene));
  manager = app->world().FindObjectOfType<Manager>();
  ASSERT_NE(manager, nullptr);
  toytest::HandOver(false);
  app->Frames(5);
  EXPECT_FALSE(manager->setAudioOn);
  EXPECT_FALSE(manager->audioSources[0]->activeSelf()) << "the sounds wait for the loading screen";
  EXPECT_FALSE(GameManager::instance->isAmbientOpened);
  toytest::HandOver(true);
  app->Frames(2);
  EXPECT_TRUE(manager->setAudioOn);
  EXPECT_TRUE(GameManager::instance->isAmbientOpened);
  int playing = -1, count = 0;
  for (int i = 0; i < Manager::kLayers; ++i) {
    EXPECT_TRUE(manager->Source(i)->isPlaying()) << i;
    if (Volume(i) > 0) playing = i, ++count;
  }
  ASSERT_EQ(count, 1);
  EXPECT_FLOAT_EQ(Volume(playing), 0.6f);
  EXPECT_FLOAT_EQ(Stored()[static_cast<size_t>(playing)], 0.6f);
  EXPECT_FLOAT_EQ(SliderOf(playing)->value(), 0.6f) << "knob and fill show the layer";
  for (int i = 0; i < Manager::kLayers; ++i)
    if (i != playing) { EXPECT_EQ(SliderOf(i)->value(), 0.0f); }
}

TEST_F(AmbientScene, ALaterVisitRestoresTheMixZerosIncluded) {
  Visit();
  int first = 0;
  for (int i = 0; i < Manager::kLayers; ++i)
    if (Volume(i) > 0) first = i;
  const int a = (first + 1) % 6, b = (first + 3) % 6;
  Slide(a, 0.8f);
  Slide(b, 0.3f);
  Slide(first, 0.0f);
  EXPECT_NEAR(Volume(a), 0.8f, 0.02f);
  EXPECT_NEAR(Volume(b), 0.3f, 0.02f);
  EXPECT_EQ(Volume(first), 0.0f);
  const std::vector<float> mix = Stored();
  Leave();
  Visit();
  for (int i = 0; i < Manager::kLayers; ++i) {
    EXPECT_FLOAT_EQ(Volume(i), mix[static_cast<size_t>(i)]) << i;
    EXPECT_FLOAT_EQ(SliderOf(i)->value(), mix[static_cast<size_t>(i)]) << i;
  }
  EXPECT_EQ(Volume(first), 0.0f) << "a layer the user silenced stays silent";
}

TEST_F(AmbientScene, ResetSilencesEveryLayerAndTheNextVisitStartsSilent) {
  Visit();
  Slide(2, 0.7f);
  ButtonClickScript::OnResetButtonClick();
  for (int i = 0; i < Manager::kLayers; ++i) {
    EXPECT_EQ(Volume(i), 0.0f);
    EXPECT_EQ(SliderOf(i)->value(), 0.0f);
    EXPECT_EQ(Stored()[static_cast<size_t>(i)], 0.0f);
  }
  Leave();
  Visit();
  for (int i = 0; i < Manager::kLayers; ++i) EXPECT_EQ(Volume(i), 0.0f);
}

TEST_F(AmbientScene, VolumesOutsideTheRangeAreClampedWithALogLine) {
  Visit();
  struct Case {
    float in, out;
  };
  const Case cases[] = {{1.7f, 1.0f}, {-0.2f, 0.0f}, {NAN, 0.0f}, {0.25f, 0.25f}};
  for (const Case& c : cases) {
    engine::LogClearRecent();
    manager->Volume(4, c.in);
    EXPECT_FLOAT_EQ(Volume(4), c.out) << c.in;
    EXPECT_FLOAT_EQ(Stored()[4], c.out);
    EXPECT_EQ(engine::LogRecent().find("outside 0..1") != std::string::npos, c.in != c.out) << c.in;
  }
}

TEST_F(AmbientScene, ALayerWithoutItsClipIsLoggedAndTheOthersPlay) {
  ASSERT_TRUE(toytest::LoadScene(*app, kScene));
  // A fresh copy of the manager (the scene's own one set aside) on a scene whose rain has
  // lost its clip.
  engine::GameObject* original = app->world().Find("Manager");
  ASSERT_NE(original, nullptr);
  original->SetActive(false);
  engine::GameObject* rain = app->world().FindIncludingInactive("Sounds/rain");
  rain->GetComponent<engine::AudioSource>()->clip = {};
  engine::LogClearRecent();
  engine::GameObject* copy = app->world().Instantiate(original);
  copy->SetActive(true);
  manager = copy->GetComponent<Manager>();
  EXPECT_NE(engine::LogRecent().find("layer 'rain' has no clip"), std::string::npos) << engine::LogRecent();
  toytest::HandOver(true);
  app->Frames(3);
  manager->Volume(0, 0.5f);
  manager->Volume(3, 0.5f);
  EXPECT_TRUE(manager->Source(3)->isPlaying());
}

TEST_F(AmbientScene, TheSleepTimerStepsThroughItsTimesAndShowsWhatIsLeft) {
  Visit();
  engine::GameObject* button = app->world().Find("Canvas/SleepTimer");
  ASSERT_NE(button, nullptr);
  auto* label = app->world().Find("Canvas/SleepTimer/Label")->GetComponent<engine::ui::Text>();
  EXPECT_EQ(label->text(), "Sleep timer");
  const Vec4 r = RectOf(*app, button);
  const int expected[] = {15, 30, 60, 0, 15};
  const char* shown[] = {"15:00", "30:00", "60:00", "Sleep timer", "15:00"};
  for (int k = 0; k < 5; ++k) {
    toytest::RunSeconds(*app, 0.1f);
    const Vec2 p(r.x + r.z * 0.5f, r.y + r.w * 0.5f);
    app->scripted().Press(p);
    app->Frame(engine::App::kScriptFrame);
    app->scripted().Release(p);
    app->Frame(engine::App::kScriptFrame);
    EXPECT_EQ(SleepTimer::minutes(), expected[k]);
    EXPECT_EQ(label->text(), shown[k]);
  }
  RealSeconds(61.5);
  EXPECT_EQ(label->text(), "13:59");
}

TEST_F(AmbientScene, TheTimersFadeReachesSilenceAndStopsTheLayersAndASliderWakesThem) {
  Visit();
  Slide(0, 0.9f);
  Slide(3, 0.5f);
  SleepTimer::Cycle(app->world().time().realtimeSinceStartup);  // 15 min
  RealSeconds(15 * 60 - 1.0);
  EXPECT_NEAR(Volume(0), 0.9f, 0.02f) << "full volume until the end";
  RealSeconds(11.0);
  const float early = Volume(0);
  EXPECT_LT(early, 0.9f);
  EXPECT_GT(early, 0.0f);
  RealSeconds(10.0);
  EXPECT_LT(Volume(0), early) << "the fade goes one way";
  EXPECT_TRUE(manager->Source(0)->isPlaying());
  RealSeconds(10.5);
  EXPECT_EQ(Volume(0), 0.0f);
  EXPECT_EQ(Volume(3), 0.0f);
  for (int i = 0; i < Manager::kLayers; ++i) EXPECT_FALSE(manager->Source(i)->isPlaying()) << i;
  EXPECT_EQ(SleepTimer::minutes(), 0);
  EXPECT_NEAR(Stored()[0], 0.9f, 0.02f) << "the mix itself is kept for the morning";
  // The user moves a slider: the mix is awake again, every layer playing at its level.
  Slide(3, 0.6f);
  EXPECT_TRUE(manager->Source(0)->isPlaying());
  EXPECT_NEAR(Volume(0), 0.9f, 0.02f);
  EXPECT_NEAR(Volume(3), 0.6f, 0.02f);
}

TEST_F(AmbientScene, TheTimerRunsOnElsewhereAndItsEndLeavesTheMixAsleep) {
  Visit();
  Slide(1, 0.7f);
  SleepTimer::Cycle(app->world().time().realtimeSinceStartup);
  Leave();  // the selection screen, then perhaps other toys: the mixer is not loaded
  RealSeconds(15 * 60 + 40.0);
  Visit();
  EXPECT_TRUE(SleepTimer::asleep());
  for (int i = 0; i < Manager::kLayers; ++i) EXPECT_FALSE(manager->Source(i)->isPlaying()) << i;
  EXPECT_NEAR(SliderOf(1)->value(), 0.7f, 0.02f) << "the sliders still show the mix";
}

TEST_F(AmbientScene, MovingASliderDuringTheFadeCancelsIt) {
  Visit();
  Slide(2, 0.8f);
  SleepTimer::Cycle(app->world().time().realtimeSinceStartup);
  RealSeconds(15 * 60 + 12.0);
  ASSERT_LT(Volume(2), 0.8f);
  Slide(5, 0.4f);
  EXPECT_EQ(SleepTimer::minutes(), 0);
  EXPECT_NEAR(Volume(2), 0.8f, 0.02f);
  RealSeconds(60.0);
  EXPECT_NEAR(Volume(2), 0.8f, 0.02f);
}

// With no slider moving and the timer off, the mixer's frames draw nothing new: the
// renderer sees the same picture and skips it.
TEST_F(AmbientScene, AnIdleMixerRedrawsNothing) {
  Visit();
  Slide(1, 0.5f);
  app->Frames(10);
  engine::RenderSystem* render = engine::RenderSystem::Of(app->world());
  ASSERT_NE(render, nullptr);
  const uint64_t drawn = render->stats().framesDrawn;
  app->Frames(120);
  EXPECT_EQ(render->stats().framesDrawn, drawn);
  // A running timer redraws once a second, for its label.
  SleepTimer::Cycle(app->world().time().realtimeSinceStartup);
  app->Frames(2);
  const uint64_t timed = render->stats().framesDrawn;
  app->Frames(120);
  EXPECT_LE(render->stats().framesDrawn - timed, 3u);
}

// Opened as a user opens it (first run, then a returning user on the same data folder) on
// the three screen shapes: the overlay's mute button is locked, and every slider and the
// timer button lie wholly on screen, clear of the overlay's bar and the banner.
TEST(AmbientSoundsOpen, OpensFromTheSelectionScreenWithEveryControlInReach) {
  struct Shape {
    int w, h;
  };
  const Shape shapes[] = {{1080, 2340}, {1080, 1920}, {1536, 2048}};
  for (const Shape& s : shapes) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    SleepTimer::ResetForTest();
    const auto dir = toytest::FreshDir("ambient-open");
    for (int visit = 0; visit < 2; ++visit) {
      SCOPED_TRACE(visit == 0 ? "first run" : "returning user");
      auto app =
          toytest::MakeApp({.seed = 3, .dataDir = dir.string(), .width = s.w, .height = s.h, .acceptTerms = false});
      if (visit == 0) {
        ASSERT_TRUE(toytest::OpenFromSelection(*app, kScene));
      } else {
        app->Frames(60);
        engine::GameObject* button = app->world().Find(kScene);
        ASSERT_NE(button, nullptr);
        button->GetComponent<ButtonClickScript>()->Tap();
        for (int i = 0; i < 600 && !(GameManager::instance && GameManager::instance->startPlaying); ++i)
          app->Frame(engine::App::kScriptFrame);
        ASSERT_EQ(app->world().scenes().activeScene().name, kScene);
      }
      app->Frames(30);
      engine::World& w = app->world();
      Manager* m = w.FindObjectOfType<Manager>();
      ASSERT_NE(m, nullptr);
      EXPECT_TRUE(GameManager::instance->isAmbientOpened);
      engine::GameObject* mute = w.Find("Overlay/UI_Btns/muteImage");
      ASSERT_NE(mute, nullptr);
      ASSERT_NE(mute->GetComponent<engine::ui::Button>(), nullptr);
      EXPECT_FALSE(mute->GetComponent<engine::ui::Button>()->interactable()) << "the mix cannot be muted here";
      const Vec4 bar = RectOf(*app, w.Find("Overlay/UI_Btns/TopBar"));
      const Vec4 banner = RectOf(*app, w.Find("AdLayer/AdBanner"));
      ASSERT_GT(bar.w, 0.0f);
      std::vector<engine::GameObject*> controls;
      for (auto& slider : m->soundsObj) controls.push_back(slider.get());
      controls.push_back(w.Find("Canvas/SleepTimer"));
      for (engine::GameObject* c : controls) {
        ASSERT_NE(c, nullptr);
        const Vec4 r = RectOf(*app, c);
        SCOPED_TRACE(c->Path());
        EXPECT_GE(r.x, 0.0f);
        EXPECT_LE(r.x + r.z, float(s.w));
        EXPECT_LE(r.y + r.w, bar.y) << "under the overlay's bar";
        EXPECT_GE(r.y, banner.w > 0 ? banner.y + banner.w : 0.0f) << "under the banner";
      }
      // The first slider answers a finger on every shape.
      const Vec4 r = RectOf(*app, m->soundsObj[0].get());
      app->scripted().Press(Vec2(r.x + r.z * 0.9f, r.y + r.w * 0.5f));
      app->Frame(engine::App::kScriptFrame);
      app->scripted().Release(Vec2(r.x + r.z * 0.9f, r.y + r.w * 0.5f));
      app->Frame(engine::App::kScriptFrame);
      EXPECT_GT(m->Source(0)->volume, 0.8f);
    }
  }
}

}  // namespace
