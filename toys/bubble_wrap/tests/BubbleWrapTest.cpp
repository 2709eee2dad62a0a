// Bubble wrap through its real scene: the whole app on null devices, the fixed 1/60 s
// clock and a scripted finger.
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
#include "engine/render/Camera.h"
#include "engine/render/Renderers.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Text.h"
#include "services/AdMobAdHandler.h"
#include "shell/ButtonClickScript.h"
#include "shell/GameContsants.h"
#include "shell/GameManager.h"
#include "shell/testkit/ToyTestKit.h"
#include "toys/bubble_wrap/BubbleManager.h"
#include "toys/bubble_wrap/BubblePop.h"
#include "toys/bubble_wrap/BubbleSheet.h"

namespace {

using engine::Vec2;
using engine::Vec3;

using toytest::ActiveInGame;
using toytest::HandOver;
using toytest::OpenFromSelection;
using toytest::TapOverlay;

// Runs the app with a fixed seed of 11, so that anything drawn from its random generator repeats
// from run to run. With acceptTerms false, the tests here reach the scene through
// OpenFromSelection instead of loading it directly.
std::unique_ptr<engine::App> MakeApp(bool acceptTerms = true) {
  return toytest::MakeApp({.seed = 11, .acceptTerms = acceptTerms});
}

// Fixture for tests that play the real scene. Load must come first in a test body: it fills app
// and manager, which the other helpers dereference unchecked. The app owns the scene, so manager
// is borrowed and good only while that scene stays loaded.
class BubbleWrapScene : public ::testing::Test {
 protected:
  // Loads the scene and runs one frame before looking for the manager and its bubbles. The
  // popSound clips are replaced after that, and a last frame lets the new state take hold. The
  // ASSERTs leave only this function when they fail, not the test that called it.
  void Load(bool startPlaying = true) {
    app = MakeApp();
    ASSERT_TRUE(app->world().scenes().LoadScene("BubbleWrap_Scene_1"));
    app->Frame(engine::App::kScriptFrame);
    ASSERT_EQ(app->world().scenes().activeScene().name, "BubbleWrap_Scene_1");
    manager = BubbleManager::instance.get();
    ASSERT_NE(manager, nullptr);
    ASSERT_FALSE(manager->bubbleGameObjs.empty());
    HandOver(startPlaying);
    // Short pops, so a test can wait for silence between taps.
    std::vector<float> blip(9600, 0.2f);
    // 9600 samples at 48000 Hz last 0.2 s, which is 12 frames. A voice is therefore still active
    // after the 4 frames of a Tap, and has ended after a wait of half a second.
    for (auto& clip : manager->popSound) clip = engine::CreateClip("test_pop", 48000, 1, blip);
    app->Frame(engine::App::kScriptFrame);
  }
  // Flips the shared flag without running a frame, so what depends on it needs a Frames call
  // before it can be checked.
  void SetPlaying(bool on) {
    ASSERT_TRUE(GameManager::instance);
    GameManager::instance->startPlaying = on;
  }
  void Frames(int n) { app->Frames(n); }
  // Turns seconds into frames of the 1/60 s clock: 1.4 s gives 84 and 0.2 s gives 12. Rounding
  // matters because a float product just under a whole number would lose a frame if truncated.
  void Seconds(float s) { app->Frames(static_cast<int>(std::lround(s * 60.0f))); }

  BubblePop* Bubble(size_t i) const { return manager->bubbleGameObjs[i]->GetComponent<BubblePop>(); }
  Vec2 ScreenOf(size_t i) const {
    engine::Camera* cam = engine::Camera::main(app->world());
    Vec3 p = cam->WorldToScreenPoint(manager->bubbleGameObjs[i]->transform().position());
    return Vec2(p.x, p.y);
  }
  bool OnScreen(size_t i) const {
    Vec2 p = ScreenOf(i);
    return p.x > 40 && p.y > 40 && p.x < app->world().screen().width - 40 && p.y < app->world().screen().height - 40;
  }
  // A bubble near the middle of the screen, away from the counter panel.
  size_t MiddleBubble() const {
    // Keeps the smallest distance to a point at half the width and 0.4 of the height. The strict
    // comparison lets the lower index win a tie. An empty list would give 0, which is why Load
    // insists on having bubbles.
    size_t best = 0;
    float bestDist = 1e9f;
    const Vec2 mid(app->world().screen().width * 0.5f, app->world().screen().height * 0.4f);
    for (size_t i = 0; i < manager->bubbleGameObjs.size(); ++i) {
      float d = glm::length(ScreenOf(i) - mid);
      if (d < bestDist) bestDist = d, best = i;
    }
    return best;
  }
  // Holds the finger for two frames so that the press is seen before the release, then runs two
  // more so that the release is handled before the caller checks anything.
  void Tap(Vec2 p) {
    app->scripted().Press(p);
    Frames(2);
    app->scripted().Release(p);
    Frames(2);
  }
  int Voices() const { return engine::AudioSystem::Of(app->world())->activeVoiceCount(); }
  std::string CounterText() const { return manager->bubbleBurstText->text(); }
  // Counts the flags on the bubbles themselves, not the manager's Counter, so a test can hold the
  // two against each other. They part after a refill: the flags clear while the Counter may go on.
  int BurstCount() const {
    int n = 0;
    for (size_t i = 0; i < manager->bubbleGameObjs.size(); ++i) n += Bubble(i)->bubblePoped ? 1 : 0;
    return n;
  }
  std::string SpriteName(size_t i) const {
    const engine::Sprite* s = manager->bubbleGameObjs[i]->GetComponent<engine::SpriteRenderer>()->sprite();
    return s ? s->name : std::string();
  }
  // Bursts the whole sheet between two frames with no pointer involved, including the bubbles in
  // the margin beyond the screen's edge that a finger could not reach.
  void PopAll() {
    for (size_t i = 0; i < manager->bubbleGameObjs.size(); ++i) Bubble(i)->Pop();
  }

  std::unique_ptr<engine::App> app;
  BubbleManager* manager = nullptr;
};

// The sheet and camera on screens of other shapes: the scene in a World of its own (no
// drawing or UI needed to lay it out).
std::unique_ptr<engine::World> SheetOnScreen(int width, int height) {
  // The size must be set before the scene loads, because both the camera's size and the number of
  // bubbles are worked out from the screen. EXPECT is used here since a fatal ASSERT cannot stand
  // in a function that returns a value. The caller must keep the world alive while using its
  // camera or manager.
  auto world = std::make_unique<engine::World>();
  world->screen().width = width;
  world->screen().height = height;
  EXPECT_TRUE(world->scenes().LoadBuildList());
  EXPECT_TRUE(world->scenes().LoadScene("BubbleWrap_Scene_1"));
  world->Frame(1.0f / 60.0f);
  return world;
}

// The shapes range from 9:16 phones to a 1600 x 2560 screen. Each needs its own world, as the
// sheet is laid out at load time.
TEST(BubbleWrapSheet, CoversTheWholeScreenOnPhonesOfEveryShape) {
  struct Case {
    int width, height;
  } cases[] = {{1080, 1920}, {720, 1280}, {1440, 2960}, {1080, 2160}, {1600, 2560}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    auto world = SheetOnScreen(c.width, c.height);
    BubbleManager* manager = BubbleManager::instance.get();
    engine::Camera* cam = engine::Camera::main(*world);
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(cam, nullptr);
    std::vector<Vec2> centres;
    for (auto& b : manager->bubbleGameObjs) {
      Vec3 p = cam->WorldToScreenPoint(b->transform().position());
      centres.emplace_back(p.x, p.y);
    }
    // Every point of a grid over the screen lies within a pitch of a bubble centre.
    const float pitchPx = 0.8f * c.height / (2.0f * cam->orthographicSize);
    // At 1080 x 1920 the camera's 5.23 gives 1920 / 10.46, or about 184 pixels per unit, so the
    // 0.8 pitch is about 147 pixels. The probe points there are 135 pixels apart across and 160
    // apart up the screen, and include the edges, where a sheet that is too small would show
    // first.
    for (float y = 0; y <= c.height; y += c.height / 12.0f)
      for (float x = 0; x <= c.width; x += c.width / 8.0f) {
        float nearest = 1e9f;
        for (Vec2 q : centres) nearest = std::min(nearest, glm::length(q - Vec2(x, y)));
        EXPECT_LT(nearest, pitchPx) << "at " << x << ", " << y;
      }
  }
}

// Both screens are twice as tall as wide, so the shape cannot explain the difference: the height
// in pixels picks the size. 2160 is in the table, 2000 is not. The temporary world lives until its
// expression ends, long enough for the size to be read.
TEST(BubbleWrapSheet, TheCameraFollowsTheTable) {
  EXPECT_FLOAT_EQ(engine::Camera::main(*SheetOnScreen(1080, 2160))->orthographicSize, 5.75f);
  EXPECT_FLOAT_EQ(engine::Camera::main(*SheetOnScreen(1000, 2000))->orthographicSize, 5.23f) << "the scene's own size";
}

// Works out beforehand which bubbles the finger must hit and which it may hit, then sweeps and
// checks that the burst count falls between the two. Comparing Counter with the number of burst
// flags catches a bubble counted twice.
TEST_F(BubbleWrapScene, AHeldFingerSlidingAlongARowPopsEachBubbleOnce) {
  Load();
  const size_t first = MiddleBubble();
  const float y = ScreenOf(first).y;
  const float w = float(app->world().screen().width);
  std::vector<float> sweep;
  // Steps of 12 pixels are smaller than a bubble's collider, so the finger cannot jump across one
  // between frames.
  for (float x = 45; x <= w - 45; x += 12) sweep.push_back(x);
  // The bubbles whose collider (0.4 units around the centre) the sweep crosses; those
  // within a pixel of its ends may or may not be touched.
  engine::Camera* cam = engine::Camera::main(app->world());
  // Projecting two points and subtracting cancels the camera's offset and leaves 0.4 units as a
  // length in pixels.
  const float radius = cam->WorldToScreenPoint(Vec3(0.4f, 0, 0)).x - cam->WorldToScreenPoint(Vec3(0.0f)).x;
  auto crossed = [&](size_t i, float slack) {
    // A slack of -1 asks for a sample at least a pixel inside the collider, so the bubble must
    // burst. A slack of +1 also admits near misses, which gives the upper bound. Comparing x alone
    // is enough because the finger runs along the row's centre line.
    return std::any_of(sweep.begin(), sweep.end(),
                       [&](float x) { return std::fabs(x - ScreenOf(i).x) < radius + slack; });
  };
  std::vector<size_t> row;
  size_t maybe = 0;
  for (size_t i = 0; i < manager->bubbleGameObjs.size(); ++i) {
    // Leaves out bubbles of other rows. As they are not in maybe either, the upper bound below
    // also fails if the sweep bursts one of them.
    if (std::fabs(ScreenOf(i).y - y) >= 2.0f) continue;
    if (crossed(i, -1.0f)) row.push_back(i);
    maybe += crossed(i, 1.0f) ? 1 : 0;
  }
  ASSERT_GE(row.size(), 5u);

  app->scripted().Press(Vec2(45, y));
  Frames(1);
  for (float x : sweep) {
    app->scripted().Move(Vec2(x, y));
    Frames(1);
  }
  for (size_t i : row) EXPECT_TRUE(Bubble(i)->bubblePoped) << "bubble " << i;
  EXPECT_GE(BurstCount(), static_cast<int>(row.size()));
  EXPECT_LE(BurstCount(), static_cast<int>(maybe));
  EXPECT_EQ(manager->Counter, BurstCount());
  EXPECT_EQ(CounterText(), std::to_string(BurstCount()));
  const int swept = BurstCount();

  // Holding still on the last, burst bubble changes nothing.
  Frames(30);
  // The finger has stayed down for 30 frames on a spot it already swept, so a count made per frame
  // of contact would show here.
  EXPECT_EQ(manager->Counter, swept);
  app->scripted().Release(Vec2(w - 45, y));
  Frames(1);
}

// Taps the same bubble twice. The first tap must change the flag, sprite, voice count and counter
// together; the second must leave them alone.
TEST_F(BubbleWrapScene, APopPlaysASoundShowsTheBurstSpriteAndATapOnABurstBubbleIsSilentAndUncounted) {
  Load();
  const size_t b = MiddleBubble();
  EXPECT_EQ(SpriteName(b), "bubble_whole");
  Tap(ScreenOf(b));
  EXPECT_EQ(Voices(), 1);
  EXPECT_TRUE(Bubble(b)->bubblePoped);
  EXPECT_EQ(SpriteName(b), "bubble_burst");
  EXPECT_EQ(manager->Counter, 1);
  EXPECT_EQ(CounterText(), "1");

  Seconds(0.5f);  // the pop has ended
  ASSERT_EQ(Voices(), 0);
  // Checked one frame after the press, before the release: a pop starts on the way down and a 0.2
  // s clip would still be sounding.
  app->scripted().Press(ScreenOf(b));
  Frames(1);
  EXPECT_EQ(Voices(), 0);
  app->scripted().Release(ScreenOf(b));
  Frames(2);
  EXPECT_EQ(manager->Counter, 1);
  EXPECT_EQ(CounterText(), "1");
}

// Bursting everything raises resetDone, which stays up while the refill waits and drops once it
// has run. The refill clears resetCounter but not Counter, so with n bubbles the next tap shows n
// + 1.
TEST_F(BubbleWrapScene, TheLastPopRefillsTheSheetAfterOneAndAHalfSecondsAndTheCounterKeepsCounting) {
  Load();
  const int n = static_cast<int>(manager->bubbleGameObjs.size());
  PopAll();
  Frames(1);
  EXPECT_EQ(CounterText(), std::to_string(n));
  EXPECT_TRUE(manager->resetDone);

  // With the frame already run this makes 85 frames, about 1.42 s, just short of the 1.5 s delay.
  // The 12 frames that follow bring it to 97, about 1.62 s, just past it.
  Seconds(1.4f);
  EXPECT_EQ(BurstCount(), n) << "the burst sheet stays burst while the refill waits";
  Seconds(0.2f);
  EXPECT_EQ(BurstCount(), 0);
  EXPECT_FALSE(manager->resetDone);
  EXPECT_EQ(manager->resetCounter, 0);
  EXPECT_EQ(CounterText(), std::to_string(n));
  EXPECT_EQ(SpriteName(0), "bubble_whole");

  Tap(ScreenOf(MiddleBubble()));
  EXPECT_EQ(CounterText(), std::to_string(n + 1));
}

TEST_F(BubbleWrapScene, TheResetButtonRefillsAtOnceAndShowsZero) {
  Load();
  for (size_t i = 0; i < 5; ++i) Bubble(i)->Pop();
  ASSERT_EQ(CounterText(), "5");
  ASSERT_TRUE(ButtonClickScript::OnResetButtonClick);
  // No frame runs between this call and the checks, so the bubbles, both counters and the text
  // must all be reset inside the call.
  ButtonClickScript::OnResetButtonClick();
  EXPECT_EQ(BurstCount(), 0);
  EXPECT_EQ(manager->Counter, 0);
  EXPECT_EQ(manager->resetCounter, 0);
  EXPECT_EQ(CounterText(), "0");
}

// Reset acts differently while a refill is pending: it refills the sheet at once but keeps the
// total, where a reset of a partly burst sheet shows zero. It must also cancel the pending refill,
// or the three bubbles popped afterwards would come back whole.
TEST_F(BubbleWrapScene, ResetWhileARefillIsPendingKeepsWhatIsPoppedAfterIt) {
  Load();
  const int n = static_cast<int>(manager->bubbleGameObjs.size());
  PopAll();
  Frames(1);
  Seconds(0.5f);
  ButtonClickScript::OnResetButtonClick();  // within the 1.5 s: the sheet refills, the count stays
  EXPECT_EQ(BurstCount(), 0);
  EXPECT_EQ(CounterText(), std::to_string(n));
  for (size_t i = 0; i < 3; ++i) Bubble(i)->Pop();
  Seconds(1.5f);  // past the time the automatic refill was due
  EXPECT_EQ(BurstCount(), 3) << "the pending refill must not run over the new sheet";
  EXPECT_EQ(CounterText(), std::to_string(n + 3));
}

// Tells two input paths apart. A press landing on a bubble bursts it whatever startPlaying says,
// while the sweep of a held finger waits for that flag. The finger starts on one bubble and
// crosses its neighbours to the right, so exactly one burst is expected.
TEST_F(BubbleWrapScene, BeforeStartPlayingThePanelIsHiddenAndAHeldFingerPopsOnlyWhereItWentDown) {
  Load(false);
  engine::GameObject* panel = manager->bubbleBurstText->gameObject()->parent();
  Frames(5);
  EXPECT_FALSE(panel->activeSelf());

  const size_t b = MiddleBubble();
  const float y = ScreenOf(b).y;
  app->scripted().Press(ScreenOf(b));
  Frames(1);
  for (float x = ScreenOf(b).x; x < app->world().screen().width - 45.0f; x += 12) {
    app->scripted().Move(Vec2(x, y));
    Frames(1);
  }
  EXPECT_TRUE(Bubble(b)->bubblePoped) << "a pointer going down on a bubble pops it regardless";
  EXPECT_EQ(BurstCount(), 1) << "the held-finger sweep waits for startPlaying";

  SetPlaying(true);
  // The panel follows startPlaying on the next frame, not at the moment the flag is set.
  Frames(1);
  EXPECT_TRUE(panel->activeSelf());
}

TEST(BubbleWrapFromSelection, ItsButtonOpensItWithResetOnAndNoContextActionAndResetShowsZero) {
  auto app = MakeApp(false);
  ASSERT_TRUE(OpenFromSelection(*app, "BubbleWrap_Scene_1"));
  EXPECT_TRUE(ActiveInGame(*app, "Overlay/UI_Btns/resetBtn"));
  EXPECT_FALSE(ActiveInGame(*app, "Overlay/UI_Btns/abstractBtn"));
  BubbleManager* m = BubbleManager::instance.get();
  ASSERT_NE(m, nullptr);
  app->Frames(2);
  EXPECT_TRUE(m->bubbleBurstText->gameObject()->parent()->activeSelf()) << "the counter panel is up";
  // The text is read straight after these pops, with no frame between, so Pop must update the
  // counter's text itself.
  for (size_t i = 0; i < 4; ++i) m->bubbleGameObjs[i]->GetComponent<BubblePop>()->Pop();
  EXPECT_EQ(m->bubbleBurstText->text(), "4");
  TapOverlay(*app, "Overlay/UI_Btns/resetBtn");
  EXPECT_EQ(m->bubbleBurstText->text(), "0");
  EXPECT_FALSE(m->bubbleGameObjs[0]->GetComponent<BubblePop>()->bubblePoped);
}

// The fallback of 4.0 is in no table entry, so getting it back proves that the height was not
// matched. 1919.5 gets it too: heights match exactly, not to the nearest entry. The sizes do not
// rise steadily with height (1280 gives 5.25, 1920 gives 5.23), so no formula can replace the
// table.
TEST(BubbleManagerCamera, ListedScreenHeightsGetTheirSizeOthersKeepTheScenes) {
  struct Case {
    float height, expected;
  } cases[] = {{800, 5.2f},  {1280, 5.25f}, {1920, 5.23f}, {2160, 5.75f},
               {2560, 5.3f}, {2960, 5.95f}, {2000, 4.0f},  {1919.5f, 4.0f}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(BubbleManager::OrthographicSizeFor(c.height, 4.0f), c.expected) << c.height;
}

TEST(BubbleSheetGrid, CoversTheViewWithAnOddCountEachWay) {
  int columns = 0, rows = 0;
  BubbleSheet::GridFor(5.88f, 10.46f, 0.8f, 0, columns, rows);
  EXPECT_EQ(columns, 9);
  EXPECT_EQ(rows, 17);
  BubbleSheet::GridFor(5.88f, 10.46f, 0.8f, 1, columns, rows);
  EXPECT_EQ(columns, 11);
  EXPECT_EQ(rows, 19);
}

// A sheet built with its references missing: each is named in the log, and the bubbles
// still burst and count, silently and without a sprite change.
TEST(BubbleWrapBadInput, MissingSpritesSoundsAndTextAreLoggedAndTheSheetStillPlays) {
  auto app = MakeApp();
  // Clearing after the app has started keeps its startup messages out of the search below.
  engine::LogClearRecent();
  const char* scene = R"({"objects": [
    {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
     "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 5}]},
    {"name": "Manager", "components": [{"type": "BubbleManager"}]},
    {"name": "Sheet", "components": [{"type": "BubbleSheet", "bubble": "template:BubbleWrap_Bubble",
                                      "manager": "@Manager#BubbleManager", "pitch": 2.0}]}]})";
  ASSERT_TRUE(app->world().scenes().LoadSceneFromText("Broken", scene));
  app->Frames(2);
  HandOver(true);
  app->Frames(2);
  const std::string log = engine::LogRecent(256);
  EXPECT_NE(log.find("'Manager': field 'bubbleSprites'"), std::string::npos) << log;
  EXPECT_NE(log.find("'Manager': field 'popSound'"), std::string::npos) << log;
  EXPECT_NE(log.find("'Manager': field 'bubbleBurstText'"), std::string::npos) << log;

  BubbleManager* m = BubbleManager::instance.get();
  ASSERT_NE(m, nullptr);
  ASSERT_FALSE(m->bubbleGameObjs.empty());
  BubblePop* b = m->bubbleGameObjs[0]->GetComponent<BubblePop>();
  // Silence before the pop gives the second voice check its meaning: a zero there shows that Pop
  // started nothing.
  ASSERT_EQ(engine::AudioSystem::Of(app->world())->activeVoiceCount(), 0);
  b->Pop();
  EXPECT_TRUE(b->bubblePoped);
  EXPECT_EQ(m->Counter, 1);
  EXPECT_EQ(engine::AudioSystem::Of(app->world())->activeVoiceCount(), 0);
  m->Reset();
  EXPECT_FALSE(b->bubblePoped);
  // Runs the updates once more after the reset, while the sprites, sounds and text are still
  // absent.
  app->Frames(2);
}

// With no bubbles, a count of zero burst equals the size of the sheet, so a plain comparison would
// take the sheet as finished. The 120 frames are 2 s, longer than the refill delay, and resetDone
// must still be down.
TEST(BubbleWrapBadInput, ASheetWithoutItsTemplateIsLoggedAndNeverRefills) {
  auto app = MakeApp();
  engine::LogClearRecent();
  const char* scene = R"({"objects": [
    {"name": "Manager", "components": [{"type": "BubbleManager"}]},
    {"name": "Sheet", "components": [{"type": "BubbleSheet", "manager": "@Manager#BubbleManager"}]}]})";
  ASSERT_TRUE(app->world().scenes().LoadSceneFromText("Empty", scene));
  app->Frames(1);
  HandOver(true);
  app->Frames(120);
  const std::string log = engine::LogRecent(256);
  EXPECT_NE(log.find("'Sheet': field 'bubble' is missing"), std::string::npos) << log;
  EXPECT_NE(log.find("field 'bubbleGameObjs' is empty"), std::string::npos) << log;
  EXPECT_FALSE(BubbleManager::instance->resetDone);
}

}  // namespace

// The overlay over a live sheet: a tap on any of its parts (the greyed vibrate button and
// the counter panel too) is the overlay's, and no bubble under it bursts; a drag that
// starts on the sheet and ends on the banner neither opens the banner nor bursts the
// bubbles hidden under it; a tap on the banner opens it.
TEST(BubbleWrapOverlay, TapsOnTheOverlayNeverBurstTheBubblesUnderIt) {
  AdMobAdHandler::ResetForTests();  // an earlier test's banner counts as loaded otherwise
  auto app = MakeApp(false);
  ASSERT_TRUE(OpenFromSelection(*app, "BubbleWrap_Scene_1"));
  BubbleManager* m = BubbleManager::instance.get();
  ASSERT_NE(m, nullptr);
  // Finds an object's centre by asking the engine systems in turn until one knows its screen
  // rectangle (x, y, width, height). This serves the canvas parts and the ad banner alike. It
  // returns false and leaves p alone if the object is absent or inactive, so it can be polled.
  auto centreOf = [&](const char* path, Vec2& p) {
    engine::GameObject* g = app->world().FindIncludingInactive(path);
    if (!g || !g->activeInHierarchy()) return false;
    for (engine::EngineSystem* s : app->world().systems()) {
      engine::Vec4 r;
      if (s->ScreenRectOf(*g, r)) {
        p = Vec2(r.x + r.z * 0.5f, r.y + r.w * 0.5f);
        return true;
      }
    }
    return false;
  };
  auto burst = [&] {
    int n = 0;
    for (const auto& b : m->bubbleGameObjs) n += b->GetComponent<BubblePop>()->bubblePoped ? 1 : 0;
    return n;
  };
  auto tap = [&](Vec2 p) {
    app->scripted().Press(p);
    app->Frames(3);
    app->scripted().Release(p);
    app->Frames(3);
  };
  const char* parts[] = {"Overlay/UI_Btns/muteImage", "Overlay/UI_Btns/vibrateImage", "Canvas/CounterPanel",
                         "Overlay/UI_Btns/resetBtn"};
  for (const char* part : parts) {
    SCOPED_TRACE(part);
    Vec2 p(0.0f);
    ASSERT_TRUE(centreOf(part, p));
    tap(p);
    // Looks at the flags as well as the Counter, so a bubble that burst without being counted
    // would still fail the test.
    EXPECT_EQ(burst(), 0);
    EXPECT_EQ(m->Counter, 0);
  }

  Vec2 banner(0.0f);
  // The banner turns up some time after the scene opens, so this polls for up to 600 frames, or 10
  // s, and stops as soon as it has a centre. The assertion asks again because the loop may simply
  // have run out.
  for (int i = 0; i < 600 && !centreOf("AdLayer/AdBanner", banner); ++i) app->Frames(1);
  ASSERT_TRUE(centreOf("AdLayer/AdBanner", banner)) << "no banner";
  engine::LogClearRecent();
  // Down onto the banner, then along it.
  const Vec2 sheet(60.0f, 700.0f), onBanner(60.0f, banner.y), end(1020.0f, banner.y);
  app->scripted().Press(sheet);
  app->Frames(1);
  for (int i = 1; i <= 60; ++i) {
    const float t = float(i) / 60.0f;
    // The first half of the steps goes from the sheet to the banner, the second half along it.
    // Step 15 is halfway there, step 30 gives exactly onBanner, step 45 is halfway along and step
    // 60 is end.
    app->scripted().Move(t < 0.5f ? sheet + (onBanner - sheet) * (2.0f * t)
                                  : onBanner + (end - onBanner) * (2.0f * t - 1.0f));
    app->Frames(1);
  }
  app->scripted().Release(end);
  app->Frames(5);
  EXPECT_EQ(engine::LogRecent(64).find("HandleOnBannerAdOpened"), std::string::npos) << "a drag opened the banner";
  const int swept = burst();
  EXPECT_GE(swept, 1) << "the drag began on a bubble";
  for (const auto& b : m->bubbleGameObjs) {
    if (!b->GetComponent<BubblePop>()->bubblePoped) continue;
    // Screen y grows upwards and the banner lies below the start of the drag, so bubbles burst on
    // the way must have centres more than 40 pixels above the banner's centre.
    engine::Vec3 s = engine::Camera::main(app->world())->WorldToScreenPoint(b->transform().position());
    EXPECT_GT(s.y, banner.y + 40.0f) << "a bubble under the banner burst";
  }
  // Shows that the searched text does appear when the banner opens, which gives the earlier search
  // that found nothing its weight.
  tap(banner);
  EXPECT_NE(engine::LogRecent(64).find("HandleOnBannerAdOpened"), std::string::npos) << "a tap on the banner opens it";
  EXPECT_EQ(burst(), swept);
}

// A user who sweeps a finger along every row of the sheet bursts every bubble in reach
// and sees the sheet refill, on tall, common and tablet shapes; the sheet is centred.
TEST(BubbleWrapRefill, SweepingEveryRowRefillsTheSheetOnEveryShape) {
  struct Shape {
    int w, h;
  };
  // The two 540-wide phones and the 3:4 tablet show different numbers of rows and columns. The ad
  // state is reset for each, so one app's banner does not count as loaded in the next.
  for (Shape shape : {Shape{540, 1170}, Shape{540, 960}, Shape{768, 1024}}) {
    SCOPED_TRACE(testing::Message() << shape.w << "x" << shape.h);
    AdMobAdHandler::ResetForTests();
    auto app = toytest::MakeApp({.seed = 11, .width = shape.w, .height = shape.h, .acceptTerms = false});
    ASSERT_TRUE(OpenFromSelection(*app, "BubbleWrap_Scene_1"));
    app->Frames(60);  // the banner and the counter panel are up
    BubbleManager* m = BubbleManager::instance.get();
    ASSERT_NE(m, nullptr);
    engine::Camera* cam = engine::Camera::main(app->world());
    float minX = 1e9f, maxX = -1e9f;
    std::vector<float> rows;
    // Gathers the sheet's horizontal extent relative to the camera, and the height of each row
    // whose centre is on the screen. Bubbles within a pixel of a known height belong to that row,
    // so it is swept once.
    for (const auto& b : m->bubbleGameObjs) {
      const Vec3 w = b->transform().position();
      minX = std::min(minX, w.x - cam->transform().position().x);
      maxX = std::max(maxX, w.x - cam->transform().position().x);
      const float y = cam->WorldToScreenPoint(w).y;
      if (y > 0.0f && y < float(shape.h) &&
          std::none_of(rows.begin(), rows.end(), [&](float r) { return std::fabs(r - y) < 1.0f; }))
        rows.push_back(y);
    }
    // The extremes cancel when the sheet is centred: -4 and 4 add up to 0, while a shift of 0.2
    // would give 0.4.
    EXPECT_NEAR(minX + maxX, 0.0f, 0.01f) << "the sheet is off centre";
    ASSERT_GE(rows.size(), 8u);
    for (float y : rows) {
      // Lifts the finger between rows, so it does not drag across the sheet on its way to the next
      // one. At 540 x 960 a collider reaches about 37 pixels from its centre, so steps of 10
      // pixels cannot miss a bubble in the row.
      app->scripted().Press(Vec2(1.0f, y));
      app->Frames(1);
      for (float x = 1.0f; x < float(shape.w); x += 10.0f) {
        app->scripted().Move(Vec2(x, y));
        app->Frames(1);
      }
      app->scripted().Release(Vec2(float(shape.w) - 1.0f, y));
      app->Frames(1);
    }
    // Taken before the wait, so the last check can show that the refill left the total alone.
    const int swept = m->Counter;
    EXPECT_GT(swept, 0);
    app->Frames(100);  // the refill comes 1.5 s after the last bubble in reach
    // The refill must come although bubbles in the margin or under the overlay stayed whole, so it
    // cannot depend on the full size of the sheet. Afterwards no flag may be left set.
    int burst = 0;
    for (const auto& b : m->bubbleGameObjs) burst += b->GetComponent<BubblePop>()->bubblePoped ? 1 : 0;
    EXPECT_EQ(burst, 0) << "no refill after bursting " << swept << " of " << m->bubbleGameObjs.size();
    EXPECT_EQ(m->Counter, swept) << "the counter keeps counting over a refill";
  }
}
