// Pen clicker through its real scene: the whole app on null devices, the fixed 1/60 s
// clock, taps on the pen's push button and the overlay's two hooks.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/App.h"
#include "engine/assets/SceneManager.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderers.h"
#include "engine/ui/Text.h"
#include "shell/ButtonClickScript.h"
#include "shell/GameContsants.h"
#include "shell/GameManager.h"
#include "shell/testkit/ToyTestKit.h"
#include "toys/pen_clicker/PenClick.h"
#include "toys/pen_clicker/PenManager.h"

namespace {

using engine::Vec2;
using engine::Vec3;

using toytest::ActiveInGame;
using toytest::HandOver;
using toytest::OpenFromSelection;
using toytest::TapOverlay;

std::unique_ptr<engine::App> MakeApp(bool acceptTerms = true) {
  return toytest::MakeApp({.seed = 5, .acceptTerms = acceptTerms});
}

// Loads the real scene and drives it with scripted taps. GoogleTest builds a new fixture for each
// test, so each one calls Load itself and starts with its own app.
class PenClickerScene : public ::testing::Test {
 protected:
  // Returns void because the ASSERT macros leave the function with a plain return.
  void Load(bool startPlaying = true) {
    app = MakeApp();
    ASSERT_TRUE(app->world().scenes().LoadScene("PenClicker_Scene_1"));
    app->Frame(engine::App::kScriptFrame);
    ASSERT_EQ(app->world().scenes().activeScene().name, "PenClicker_Scene_1");
    manager = PenManager::instance.get();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->pens.size(), 3u);
    HandOver(startPlaying);
    // Test clips told apart by their length: the push is short, the release long.
    push = engine::CreateClip("test_push", 48000, 1, std::vector<float>(2400, 0.2f));         // 0.05 s
    release = engine::CreateClip("test_release", 48000, 1, std::vector<float>(48000, 0.2f));  // 1 s
    // Swapping the clips after Start works because PlaySound reads penClickSounds at each click;
    // index 0 must stay the push and 1 the release.
    for (size_t i = 0; i < 3; ++i) Click(i)->penClickSounds = {push, release};
    app->Frames(3);
  }
  // Passing true lets the lookup reach pens that are hidden, which is two of the three at any
  // time.
  PenClick* Click(size_t pen) const { return manager->pens[pen]->GetComponentInChildren<PenClick>(true); }
  // Gives the index of the one active pen, or a negative number when there is not exactly one:
  // none gives -1, two give -3. A comparison with an index therefore also checks that the other
  // pens are hidden.
  int Shown() const {
    int shown = -1, count = 0;
    for (size_t i = 0; i < manager->pens.size(); ++i)
      if (manager->pens[i]->activeSelf()) shown = static_cast<int>(i), ++count;
    return count == 1 ? shown : -1 - count;
  }
  Vec2 ButtonOnScreen(size_t pen) const {
    engine::Camera* cam = engine::Camera::main(app->world());
    // Aims 0.3 above the button's origin in its own space. The point is worked out afresh for each
    // tap, so it follows the button when it is pushed in.
    Vec3 p = cam->WorldToScreenPoint(Click(pen)->transform().TransformPoint(Vec3(0, 0.3f, 0)));
    return Vec2(p.x, p.y);
  }
  // A tap on the shown pen's push button; returns the voices sounding right after it.
  int TapButton() {
    Vec2 p = ButtonOnScreen(static_cast<size_t>(manager->penIndex));
    app->scripted().Press(p);
    app->Frame(engine::App::kScriptFrame);
    // Counted between press and release, because the click and its sound happen on pointer down.
    int voices = Voices();
    app->scripted().Release(p);
    app->Frame(engine::App::kScriptFrame);
    return voices;
  }
  int Voices() const { return engine::AudioSystem::Of(app->world())->activeVoiceCount(); }
  // Rounds to whole frames of the 60 Hz clock, so 0.2 s is 12 frames and a float just under a
  // whole number loses none.
  void Seconds(float s) { app->Frames(static_cast<int>(std::lround(s * 60.0f))); }
  std::string CounterText() const { return manager->penClickCountText->text(); }
  Vec3 ButtonPos(size_t pen) const { return Click(pen)->transform().localPosition(); }
  Vec3 NibPos(size_t pen) const { return Click(pen)->nib->transform().localPosition(); }

  std::unique_ptr<engine::App> app;
  // Borrowed from PenManager::instance and not owned here; it is good only while the loaded scene
  // lives.
  PenManager* manager = nullptr;
  engine::ClipAsset push, release;
};

TEST_F(PenClickerScene, TwoTapsCountTwoPushThenReleaseAndLeaveThePenReleased) {
  Load();
  PenClick* pen = Click(0);
  // The resting positions are taken before the first tap, since clicks move both parts relative to
  // where they are.
  const Vec3 btn0 = ButtonPos(0), nib0 = NibPos(0);

  EXPECT_EQ(TapButton(), 1);
  EXPECT_TRUE(pen->penClicked);
  EXPECT_EQ(CounterText(), "1");
  EXPECT_NEAR(glm::length(ButtonPos(0) - (btn0 - pen->btnOffset)), 0.0f, 1e-5f) << "the button went in";
  EXPECT_NEAR(glm::length(NibPos(0) - (nib0 - pen->nibOffset)), 0.0f, 1e-5f) << "the nib came out";
  // Twelve frames outlast the 0.05 s push clip but not the 1 s release clip, so the voice count
  // tells which of the two was played.
  Seconds(0.2f);
  EXPECT_EQ(Voices(), 0) << "the first click played the short push sound";

  EXPECT_EQ(TapButton(), 1);
  EXPECT_FALSE(pen->penClicked);
  EXPECT_EQ(CounterText(), "2");
  EXPECT_NEAR(glm::length(ButtonPos(0) - btn0), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::length(NibPos(0) - nib0), 0.0f, 1e-5f);
  Seconds(0.2f);
  // One voice is still sounding, so this was the release clip; a second push clip would have ended
  // by now.
  EXPECT_EQ(Voices(), 1) << "the second click played the long release sound";
}

TEST_F(PenClickerScene, TheContextActionCyclesThreePensReleasingTheOneSwappedOut) {
  Load();
  ASSERT_EQ(Shown(), 0);
  TapButton();  // pen 0 left clicked
  ASSERT_TRUE(Click(0)->penClicked);
  // Lets the push sound die away, so that a voice counted later can only be a release.
  Seconds(0.2f);
  ASSERT_TRUE(ButtonClickScript::OnAbstractButtonClick);

  // Starting from pen 0, four changes pass the end of the list once: 1, 2, back to 0, then 1.
  const int expected[] = {1, 2, 0, 1};
  for (int want : expected) {
    ButtonClickScript::OnAbstractButtonClick();
    app->Frame(engine::App::kScriptFrame);
    EXPECT_EQ(Shown(), want);
    EXPECT_EQ(manager->penIndex, want);
  }
  EXPECT_FALSE(Click(0)->penClicked) << "swapped out clicked, it comes back released";
  EXPECT_NEAR(glm::length(ButtonPos(0) - Click(0)->originalPosBtn), 0.0f, 1e-5f);
  // ChangePen hides the pen before it resets it. A release played by mistake would still be heard
  // here, as only four frames have passed and the clip lasts a second.
  EXPECT_EQ(Voices(), 0) << "no release sound from a hidden pen";
  // Changing pens leaves the count alone; the one tap on pen 0 still shows.
  EXPECT_EQ(CounterText(), "1");
}

TEST_F(PenClickerScene, ResetAfterSwitchingReleasesEveryPenShowsTheFirstAndZero) {
  Load();
  // Two changes in a row need no frame between them, because ChangePen updates penIndex and the
  // active pens at once.
  ButtonClickScript::OnAbstractButtonClick();
  ButtonClickScript::OnAbstractButtonClick();
  app->Frame(engine::App::kScriptFrame);
  ASSERT_EQ(Shown(), 2);
  TapButton();
  ASSERT_TRUE(Click(2)->penClicked);
  Seconds(0.2f);
  // Silence here makes sure that the voice counted after the reset comes from the reset.
  ASSERT_EQ(Voices(), 0);

  ASSERT_TRUE(ButtonClickScript::OnResetButtonClick);
  ButtonClickScript::OnResetButtonClick();
  app->Frame(engine::App::kScriptFrame);
  // Exactly one voice: the manager plays the release on its own source, and the pen's own Reset,
  // which runs once the pen is hidden, must not add a second.
  EXPECT_EQ(Voices(), 1) << "pen 2's release sound";
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(Click(i)->penClicked);
    // Reset writes the stored resting positions, so the pens that were never clicked are checked
    // against the same fields as the clicked one.
    EXPECT_NEAR(glm::length(ButtonPos(i) - Click(i)->originalPosBtn), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(NibPos(i) - Click(i)->originalPosNib), 0.0f, 1e-5f);
  }
  EXPECT_EQ(Shown(), 0);
  EXPECT_EQ(CounterText(), "0");
  // Shows that the reset also set penIndex back: had it stayed at 2, the next change would wrap to
  // pen 0.
  ButtonClickScript::OnAbstractButtonClick();
  EXPECT_EQ(Shown(), 1);
}

TEST_F(PenClickerScene, ResetOfAReleasedPenIsSilent) {
  Load();
  TapButton();
  TapButton();
  // The second tap started the 1 s release clip, so the wait must be longer than that before
  // silence means anything.
  Seconds(1.2f);
  ASSERT_EQ(Voices(), 0);
  ButtonClickScript::OnResetButtonClick();
  app->Frame(engine::App::kScriptFrame);
  // PenClick::Reset plays the release only when penClicked is set, and the second tap has already
  // cleared it.
  EXPECT_EQ(Voices(), 0);
  EXPECT_EQ(CounterText(), "0");
}

TEST_F(PenClickerScene, BeforeStartPlayingTapsCountButThePanelStaysHidden) {
  Load(false);
  engine::GameObject* panel = manager->penClickCountText->gameObject()->parent();
  TapButton();
  TapButton();
  // CountClick does not ask whether the toy is playing; only the panel's visibility depends on it.
  EXPECT_EQ(manager->penClickCounter, 2);
  EXPECT_EQ(CounterText(), "2");
  EXPECT_FALSE(panel->activeSelf());
  HandOver(true);
  // The panel is revealed from the manager's Update, so one frame has to run after the hand-over.
  app->Frame(engine::App::kScriptFrame);
  EXPECT_TRUE(panel->activeSelf());
}

TEST_F(PenClickerScene, TheThreePensAreDistinctInColourAndShape) {
  Load();
  // Gives null for a missing child as well as for a child without a renderer, so the loop below
  // can assert on one value and name the part.
  auto part = [&](size_t pen, const char* name) {
    engine::GameObject* obj = manager->pens[pen]->FindChild(name);
    return obj ? obj->GetComponent<engine::MeshRenderer>() : nullptr;
  };
  // Hidden pens build their parts when first shown.
  for (int i = 0; i < 3; ++i) ButtonClickScript::OnAbstractButtonClick();
  // Three changes have shown pens 1, 2 and 0 in turn, so each pen has been active and its Awake
  // has built its meshes.
  app->Frame(engine::App::kScriptFrame);
  for (size_t i = 0; i < 3; ++i)
    for (const char* name : {"Barrel", "Grip", "Cone", "Button", "nib"}) {
      engine::MeshRenderer* r = part(i, name);
      ASSERT_NE(r, nullptr) << name;
      ASSERT_NE(r->mesh(), nullptr) << name << " has its lathed mesh";
      EXPECT_GT(r->mesh()->indices().size(), 0u);
    }
  auto barrel = [&](size_t pen) { return part(pen, "Barrel")->sharedMaterial()->color(); };
  EXPECT_NE(barrel(0), barrel(1));
  EXPECT_NE(barrel(1), barrel(2));
  EXPECT_NE(barrel(0), barrel(2));
  // Half the grip's width, which follows from the radii in its outline. Only neighbouring pens are
  // compared, so pens 0 and 2 may share a width.
  auto gripWidth = [&](size_t pen) { return part(pen, "Grip")->mesh()->bounds().extents.x; };
  EXPECT_NE(gripWidth(0), gripWidth(1));
  EXPECT_NE(gripWidth(1), gripWidth(2));
}

TEST(PenClickerFromSelection, ItsButtonOpensItWithResetAndChangeAndBothWork) {
  auto app = MakeApp(false);
  ASSERT_TRUE(OpenFromSelection(*app, "PenClicker_Scene_1"));
  EXPECT_TRUE(ActiveInGame(*app, "Overlay/UI_Btns/resetBtn"));
  EXPECT_TRUE(ActiveInGame(*app, "Overlay/UI_Btns/abstractBtn"));
  PenManager* m = PenManager::instance.get();
  ASSERT_NE(m, nullptr);
  app->Frames(2);
  EXPECT_TRUE(m->penClickCountText->gameObject()->parent()->activeSelf()) << "the counter panel is up";
  // Taps the overlay button itself instead of calling the hook, so the way from the button to
  // ChangePen is tested too.
  TapOverlay(*app, "Overlay/UI_Btns/abstractBtn");
  EXPECT_EQ(m->penIndex, 1);
  EXPECT_TRUE(m->pens[1]->activeSelf());
  // Calls the handler directly, without a pointer or a hit test; the counter text is written
  // within the call, so no frame is needed before reading it.
  m->pens[1]->GetComponentInChildren<PenClick>()->OnPointerDown();
  EXPECT_EQ(m->penClickCountText->text(), "1");
  TapOverlay(*app, "Overlay/UI_Btns/resetBtn");
  EXPECT_EQ(m->penIndex, 0);
  EXPECT_TRUE(m->pens[0]->activeSelf());
  EXPECT_EQ(m->penClickCountText->text(), "0");
}

TEST(PenClickerBadInput, AnEmptyPenListAndNoCounterTextAreLoggedAndTheButtonsDoNothing) {
  auto app = MakeApp();
  // Empties the recent log first, so the messages found below come from this scene.
  engine::LogClearRecent();
  ASSERT_TRUE(app->world().scenes().LoadSceneFromText("Empty", R"({"objects": [
      {"name": "PenManager", "components": [{"type": "PenManager"}]}]})"));
  app->Frames(2);
  const std::string log = engine::LogRecent(256);
  EXPECT_NE(log.find("'PenManager': field 'pens' is empty"), std::string::npos) << log;
  EXPECT_NE(log.find("'PenManager': field 'penClickCountText' is missing"), std::string::npos) << log;
  // The hooks exist even with an empty list, because Start reports the missing fields and goes on
  // to install them. ChangePen then returns early, and Reset has no pen to visit and just zeroes
  // the counter.
  ButtonClickScript::OnAbstractButtonClick();
  ButtonClickScript::OnResetButtonClick();
  EXPECT_EQ(PenManager::instance->penIndex, 0);
  EXPECT_EQ(PenManager::instance->penClickCounter, 0);
}

TEST(PenClickerBadInput, APenWithoutSoundsOrNibStillClicksAndCounts) {
  auto app = MakeApp();
  engine::LogClearRecent();
  ASSERT_TRUE(app->world().scenes().LoadSceneFromText("Bare", R"({"objects": [
      {"name": "Pen", "children": [{"name": "Button", "components": [{"type": "PenClick", "btnOffset": [0, 0.2, 0]}]}]},
      {"name": "PenManager", "components": [{"type": "PenManager", "pens": ["@Pen"]}]}]})"));
  app->Frames(2);
  const std::string log = engine::LogRecent(256);
  EXPECT_NE(log.find("'Pen/Button': field 'penClickSounds'"), std::string::npos) << log;
  EXPECT_NE(log.find("'Pen/Button': field 'nib' is missing"), std::string::npos) << log;
  PenClick* click = app->world().Find("Pen/Button")->GetComponent<PenClick>();
  // With no audio source, clips or nib, what is left of a click is the toggle, the button's move
  // and the count.
  click->OnPointerDown();
  EXPECT_TRUE(click->penClicked);
  // The button starts at y 0 and a push subtracts btnOffset, hence -0.2.
  EXPECT_NEAR(click->transform().localPosition().y, -0.2f, 1e-5f);
  EXPECT_EQ(PenManager::instance->penClickCounter, 1);
  // The only pen has index 0, so the manager skips the swap and releases it in the loop over all
  // pens.
  ButtonClickScript::OnResetButtonClick();
  EXPECT_FALSE(click->penClicked);
  EXPECT_EQ(PenManager::instance->penClickCounter, 0);
}

}  // namespace

namespace {

// Every pen, its nib out, stays clear of the banner and of the counter panel above it,
// with room to spare, on a tall phone, a 16:9 phone and a 4:3 tablet.
TEST(PenClickerFraming, EveryPenWithItsNibOutStaysClearOfTheBannerAndTheCounter) {
  struct Shape {
    int w, h;
  } shapes[] = {{360, 780}, {360, 640}, {384, 512}};
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(std::to_string(shape.w) + "x" + std::to_string(shape.h));
    // A new app for each shape, so the camera is framed from the scene's own starting position
    // each time.
    auto app = toytest::MakeApp({.seed = 5, .width = shape.w, .height = shape.h, .acceptTerms = false});
    ASSERT_TRUE(toytest::OpenFromSelection(*app, "PenClicker_Scene_1"));
    app->Frames(5);
    auto rectOf = [&](const char* path, engine::Vec4& rect) {
      engine::GameObject* obj = app->world().Find(path);
      if (obj)
        for (engine::EngineSystem* s : app->world().systems())
          if (s->ScreenRectOf(*obj, rect)) return true;
      return false;
    };
    // The banner may be absent, so its rectangle starts at zero; the counter's is asserted to be
    // found before it is read.
    engine::Vec4 banner(0.0f), counter;
    const bool hasBanner = rectOf("AdLayer/AdBanner", banner);
    ASSERT_TRUE(rectOf("Canvas/CounterPanel", counter));
    // Half of the 4% margin that FramePens aims for: at a height of 640 the test asks for 12.8
    // pixels where the framing leaves 25.6.
    const float room = 0.02f * static_cast<float>(shape.h);
    PenManager* m = PenManager::instance.get();
    ASSERT_NE(m, nullptr);
    // The loop index and the manager's penIndex advance together, as ChangePen at the end of each
    // pass shows the next pen. ChangePen does not move the camera, so the framing made for pen 0
    // has to suit the other pens as well.
    for (size_t i = 0; i < m->pens.size(); ++i) {
      PenClick* click = m->pens[i]->GetComponentInChildren<PenClick>();
      ASSERT_NE(click, nullptr);
      click->OnPointerDown();  // the nib comes out
      app->Frames(1);
      engine::Vec4 pen;
      ASSERT_TRUE(rectOf(("Pens/Pen_" + std::to_string(i)).c_str(), pen)) << i;
      // Screen y grows upwards, so y + w is the banner's top edge and pen.y is the tip of the nib.
      EXPECT_GT(pen.y, (hasBanner ? banner.y + banner.w : 0.0f) + room)
          << "pen " << i << ": the nib reaches the banner";
      EXPECT_LT(pen.y + pen.w, counter.y - room) << "pen " << i << ": the pen reaches the counter";
      EXPECT_GT(pen.x, 0.0f);
      EXPECT_LT(pen.x + pen.z, static_cast<float>(shape.w));
      m->ChangePen();
      app->Frames(1);
    }
  }
}

}  // namespace
