// Paint ball through its real scene: the whole app on null devices and the fixed 1/60 s
// clock; swipes fed as a finger would, contacts, the palette, the canvas buttons and the
// overlay's two hooks.
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/app/App.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderers.h"
#include "engine/ui/Button.h"
#include "engine/ui/ColorPicker.h"
#include "engine/ui/Image.h"
#include "shell/ButtonClickScript.h"
#include "shell/UI_Btn_Manager.h"
#include "shell/testkit/ToyTestKit.h"
#include "toys/paint_ball/PalleteClicked.h"
#include "toys/paint_ball/Sound.h"
#include "toys/paint_ball/SplatHandler.h"
#include "toys/paint_ball/ThrowBall.h"
#include "toys/paint_ball/WallPaint.h"

namespace {

using engine::Color;
using engine::Vec2;
using engine::Vec3;
using PaintBall::PalleteClicked;
using PaintBall::SplatHandler;
using PaintBall::ThrowBall;

// One frame of the fixed clock in seconds. Frame counts times this give swipe lengths, so 15
// frames are 0.25 s, and half of it is the slack when a test waits for a clock time.
constexpr float kFrame = 1.0f / 60.0f;

// Compares channel by channel, alpha included. The tolerance of 0.002 is about half a step of an
// 8-bit channel (1/255 is 0.0039), so rounding passes while a visibly different colour does not.
bool Same(const Color& a, const Color& b) { return glm::all(glm::lessThan(glm::abs(a - b), Color(0.002f))); }

// A new app and scene for each test, with a fixed seed so that random colours repeat from run to
// run. The three raw pointers are borrowed from the scene inside the app and must not be used once
// that scene is unloaded. A failed assertion in SetUp keeps the test body from running, so tests
// use the pointers unchecked.
class PaintBallScene : public ::testing::Test {
 protected:
  void SetUp() override {
    app = toytest::MakeApp({.seed = 9});
    ASSERT_TRUE(toytest::LoadScene(*app, "PaintBall_Scene_1"));
    toytest::HandOver(true);
    // The handler publishes itself through its static instance, so the scene has to be loaded
    // first. The ball is then reached through the handler's Sphere field, which is why the null
    // check comes between the two.
    splats = SplatHandler::instance.get();
    ASSERT_NE(splats, nullptr);
    ball = splats->Sphere->GetComponent<ThrowBall>();
    ASSERT_NE(ball, nullptr);
    palette = app->world().FindObjectOfType<PalleteClicked>();
    ASSERT_NE(palette, nullptr);
    app->Frames(3);
  }
  void Frames(int n) { app->Frames(n); }
  // Rounds to whole frames, so 0.2 s is 12 frames and 1.05 s is 63. Plain truncation could lose a
  // frame when the float product lands just under a whole number.
  void Seconds(float s) { app->Frames(static_cast<int>(std::lround(s * 60.0f))); }
  // Projects the ball's present position through the main camera, in pixels, and drops the depth.
  // Take it again after the ball has moved, because swipe offsets are measured from it.
  Vec2 BallOnScreen() const {
    engine::Camera* cam = engine::Camera::main(app->world());
    const Vec3 p = cam->WorldToScreenPoint(ball->transform().position());
    return Vec2(p.x, p.y);
  }
  // A finger down anywhere, then lifted `frames` frames later at `lift`.
  void Swipe(Vec2 from, Vec2 lift, int frames) {
    // The press gets a frame of its own, then the finger moves in equal parts. With frames = 6 it
    // passes 1/6 to 5/6 of the way and the release falls in the sixth frame after the press, so 7
    // frames run and the swipe measures 0.1 s. A count of 1 skips the loop.
    app->scripted().Press(from);
    Frames(1);
    for (int i = 1; i < frames; ++i) {
      app->scripted().Move(from + (lift - from) * (float(i) / float(frames)));
      Frames(1);
    }
    app->scripted().Move(lift);
    app->scripted().Release(lift);
    Frames(1);
  }
  // A throw that goes nowhere: lifted 3 px beside the ball on screen, the ball barely moves
  // and stays on its stand, so contacts can be fed at chosen times.
  void NudgeThrow() {
    // With no forward force the 3 px offset is the whole throw. The scene's value goes back after
    // the release has been processed, so later swipes in the same test throw normally.
    const float forward = ball->throwForceInZ;
    ball->throwForceInZ = 0.0f;
    const Vec2 at = BallOnScreen();
    // Starting 200 px lower makes this a moving swipe, since a press that never moves throws
    // nothing. What counts for the sideways force is where the finger lifts, not where it started.
    Swipe(at + Vec2(0, -200), at + Vec2(3, 0), 6);
    ball->throwForceInZ = forward;
  }
  // Feeds the contact handler directly with just the other object filled in, so the moment of the
  // hit does not depend on the physics. The assertion leaves this helper alone; the calling test
  // carries on after it.
  void HitWith(const char* objectPath) {
    engine::Collision hit;
    hit.gameObject = app->world().Find(objectPath);
    ASSERT_NE(hit.gameObject, nullptr) << objectPath;
    ball->OnCollisionEnter(hit);
  }
  engine::Rigidbody* Body() const { return ball->rb.get(); }
  engine::SphereCollider* BallCollider() const { return ball->gameObject()->GetComponent<engine::SphereCollider>(); }
  // Counts splats from 1, because child 0 of the wall is the canvas picture. The caller must know
  // that at least i splats are on the wall.
  engine::SpriteRenderer* Splat(int i) const {
    return splats->wallToBePainted->children()[static_cast<size_t>(i)]->GetComponent<engine::SpriteRenderer>();
  }

  // Owns the world that the pointers below lead into.
  std::unique_ptr<engine::App> app;
  SplatHandler* splats = nullptr;
  ThrowBall* ball = nullptr;
  PalleteClicked* palette = nullptr;
};

TEST_F(PaintBallScene, StartsOnItsSpotInAColourOfTheListKinematic) {
  EXPECT_TRUE(ball->isOnPoint);
  EXPECT_TRUE(Body()->isKinematic());
  // The start colour is drawn at random, so a match with any entry of the list will do.
  bool listed = false;
  for (const Color& c : splats->randomColorsArray) listed = listed || Same(c, ball->BallColor());
  EXPECT_TRUE(listed);
  EXPECT_EQ(splats->splatCount(), 0);
}

TEST_F(PaintBallScene, TapsThatNeverMoveThrowNothing) {
  const Vec3 spot = ball->transform().position();
  struct Case {
    const char* what;
    bool sameFrame;
  } cases[] = {{"a still tap", false}, {"press and release in one frame", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Vec2 at(300, 900);
    // In the second case no frame runs between press and release, so the game meets both in a
    // single update. Either way the finger has not moved, and the ball must stay throwable with
    // nothing scheduled.
    app->scripted().Press(at);
    if (!c.sameFrame) Frames(10);
    app->scripted().Release(at);
    Frames(3);
    EXPECT_TRUE(ball->isOnPoint);
    EXPECT_TRUE(ball->ballthrown) << "the press stays accepted";
    EXPECT_EQ(ball->pendingSteps(), 0) << "no return is scheduled";
    Seconds(0.5f);
    EXPECT_LT(glm::length(ball->transform().position() - spot), 0.05f) << "the ball rests on its stand";
  }
}

// The release's offset from the ball on screen and the swipe's length in seconds give an
// acceleration over one physics step: the velocity right after it is that times 0.02 s.
TEST_F(PaintBallScene, ReleaseOffsetAndSwipeSpeedGiveTheAcceleration) {
  // Round numbers make the table readable: x and y are the pixel offset times 1, z is 50 divided
  // by the swipe's seconds. The first case lasts 15 / 60 = 0.25 s, so z is 50 / 0.25 = 200 and the
  // expected velocity is (2, 6, 4).
  ball->throwForceInXandY = 1.0f;
  ball->throwForceInZ = 50.0f;
  // Gravity or drag would change the velocity being measured. Without them it does not matter
  // whether one or two 0.02 s steps fit into the two frames (0.033 s) after the release, as a
  // further step leaves the velocity alone.
  Body()->SetUseGravity(false);
  Body()->SetDrag(0.0f);
  struct Case {
    const char* what;
    Vec2 offset;  // release point minus the ball's screen position
    int frames;   // press to release
    Vec3 acceleration;
  } cases[] = {
      {"300 above and 100 left after 0.25 s", Vec2(-100, 300), 15, Vec3(100, 300, 200)},
      {"a quick swipe of 0.1 s", Vec2(0, 200), 6, Vec3(0, 200, 500)},
      {"a slow swipe of 0.5 s", Vec2(0, 200), 30, Vec3(0, 200, 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Seconds(2.6f);  // the previous throw has burst and is back on its spot
    ASSERT_TRUE(ball->isOnPoint);
    const Vec2 at = BallOnScreen();
    Swipe(at + Vec2(0, -150), at + c.offset, c.frames);
    EXPECT_FALSE(ball->isOnPoint);
    EXPECT_NEAR(ball->timeInterval, c.frames * kFrame, 1e-4f);
    Frames(2);  // two frames hold at least one fixed step, the one that applies it
    const Vec3 v = Body()->velocity();
    SCOPED_TRACE(::testing::Message() << "velocity " << v.x << ", " << v.y << ", " << v.z);
    EXPECT_NEAR(v.x, c.acceleration.x * 0.02f, 0.02f);
    EXPECT_NEAR(v.y, c.acceleration.y * 0.02f, 0.02f);
    EXPECT_NEAR(v.z, c.acceleration.z * 0.02f, 0.02f);
  }
}

TEST_F(PaintBallScene, AQuickSwipeThrowsFiveTimesHarderForwardThanASlowOne) {
  auto forward = [&](int frames) {
    // Longer than the 1.5 s return, so the second swipe finds the ball back on its spot. The
    // ball's screen position is then read afresh.
    Seconds(1.6f);
    const Vec2 at = BallOnScreen();
    Swipe(at + Vec2(0, -150), at + Vec2(0, 250), frames);
    Frames(2);
    return Body()->velocity().z;
  };
  // Forward force is divided by the swipe's length, so the scene's own force cancels out of the
  // ratio: 0.5 s / 0.1 s = 5. The assertion below keeps the division from meeting zero.
  const float quick = forward(6), slow = forward(30);
  ASSERT_NE(slow, 0.0f);
  EXPECT_NEAR(quick / slow, 5.0f, 0.05f);
  EXPECT_LT(quick, 0.0f) << "towards the wall, which lies along -z in this scene";
}

TEST_F(PaintBallScene, AReleaseOnTheBallsOwnSpotLeavesItThrowable) {
  const Vec2 at = BallOnScreen();
  // A release half a pixel from the ball in x and y counts as no throw. If it cleared isOnPoint
  // without scheduling a return, the ball could not be thrown again, so the second swipe checks
  // that it still can.
  Swipe(at + Vec2(0, -300), at + Vec2(0.5f, 0.5f), 8);
  EXPECT_TRUE(ball->isOnPoint) << "nothing else would ever put the ball back";
  EXPECT_EQ(ball->pendingSteps(), 0);
  Swipe(at + Vec2(0, -300), at + Vec2(-40, 500), 8);
  EXPECT_FALSE(ball->isOnPoint) << "the next swipe throws";
}

// Contact at `hit` seconds after the throw: hidden at once with a splat, shown with a new
// colour a second later, and back on the spot 1.5 s after the throw whatever its state.
TEST_F(PaintBallScene, AWallHitFollowsTheRespawnTimeline) {
  struct Case {
    float hit;
  } cases[] = {{0.3f}, {1.2f}};
  int splatsBefore = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hit);
    // Lets the previous round's return and reappearance finish, so that none of its scheduled
    // steps reach into this one.
    Seconds(2.5f);
    NudgeThrow();
    const double thrown = app->world().time().time;
    // Steps frames until the world clock is within half a frame of s seconds after the throw. The
    // half frame absorbs rounding in the summed time, which could otherwise cost an extra frame. A
    // time already past runs no frames.
    auto at = [&](float s) {
      while (app->world().time().time - thrown < s - 0.5f * kFrame) Frames(1);
    };
    at(c.hit);
    HitWith("wallToBePainted");
    EXPECT_FALSE(ball->isShown());
    EXPECT_FALSE(BallCollider()->enabled());
    EXPECT_TRUE(Body()->isKinematic());
    // Splats from the earlier case stay on the wall, so the count is compared with the one before
    // this hit.
    EXPECT_EQ(splats->splatCount(), splatsBefore + 1);
    splatsBefore = splats->splatCount();
    if (c.hit < 0.5f) {
      // The checks at 0.98 s and 1.02 s lie a little over one frame before and after the one
      // second mark, which pins the moment without relying on an exact frame.
      at(c.hit + 0.98f);
      EXPECT_FALSE(ball->isShown());
      at(c.hit + 1.02f);
      EXPECT_TRUE(ball->isShown());
      EXPECT_TRUE(ball->isOnPoint);
      EXPECT_EQ(ball->transform().position(), ball->sphereInitialPos);
      // The reappearance has already put the ball on its spot, so the later return would change
      // nothing visible. Lifting the ball by 3 units makes that return show up in its position.
      ball->transform().SetPosition(ball->sphereInitialPos + Vec3(0, 3, 0));  // moved since
      at(1.52f);
      EXPECT_EQ(ball->transform().position(), ball->sphereInitialPos) << "the 1.5 s return still runs";
    } else {
      at(1.52f);
      EXPECT_TRUE(ball->isOnPoint);
      EXPECT_FALSE(ball->isShown()) << "put back while still hidden";
      at(c.hit + 0.98f);
      EXPECT_FALSE(ball->isShown());
      at(c.hit + 1.02f);
      EXPECT_TRUE(ball->isShown());
    }
  }
}

TEST_F(PaintBallScene, ABoundaryHitIsQuietAndLeavesNoSplat) {
  NudgeThrow();
  HitWith("Floor");
  EXPECT_FALSE(ball->ballGotHit);
  EXPECT_FALSE(ball->isShown());
  EXPECT_EQ(splats->splatCount(), 0);
  // Past the one second respawn delay: a hit that paints nothing still hides the ball and brings
  // it back.
  Seconds(1.1f);
  EXPECT_TRUE(ball->isShown());
}

TEST_F(PaintBallScene, ASecondThrowBeforeTheFirstReturnIsCutShort) {
  NudgeThrow();
  const double first = app->world().time().time;
  Seconds(0.2f);
  HitWith("wallToBePainted");
  Seconds(1.05f);  // shown again at 1.2 s
  ASSERT_TRUE(ball->isOnPoint);
  const Vec2 at = BallOnScreen();
  // About 1.25 s after the first throw. The swipe runs 7 frames, so the second ball leaves at
  // about 1.37 s and has little more than a tenth of a second before the first throw's return at
  // 1.5 s.
  Swipe(at + Vec2(0, -150), at + Vec2(0, 600), 6);
  EXPECT_FALSE(ball->isOnPoint);
  while (app->world().time().time - first < 1.47) Frames(1);
  EXPECT_FALSE(ball->isOnPoint);
  // From just past 1.47 s two frames lead over the 1.5 s mark, while the second throw's own return
  // is still more than a second away.
  Frames(2);
  EXPECT_TRUE(ball->isOnPoint) << "the first throw's return fetched the second ball";
  EXPECT_EQ(ball->transform().position(), ball->sphereInitialPos);
}

TEST_F(PaintBallScene, SplatsTakeTheBallsColourAndGrowingOrdersThatContinueAfterAReset) {
  const Color colours[] = {Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1)};
  for (const Color& c : colours) {
    ball->SetBallColor(c);
    splats->MakeSplash(Vec3(0, 4, 0.3f));
  }
  ASSERT_EQ(splats->splatCount(), 3);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(Splat(i)->sortingOrder, i);
    EXPECT_TRUE(Same(Splat(i)->color, colours[i - 1]));
    EXPECT_FALSE(Splat(i)->enabled()) << "baked into the wall's paint, not drawn on its own";
  }
  // Goes through the shell's reset button, so the test also covers the link from that button to
  // the wall. The splat count falls at once; the wall's children are counted a frame later.
  ButtonClickScript::OnResetButtonClick();
  EXPECT_EQ(splats->splatCount(), 0);
  Frames(1);
  EXPECT_EQ(splats->wallToBePainted->children().size(), 1u) << "the canvas stays";
  splats->MakeSplash(Vec3(1, 3, 0.3f));
  // The first splat after a reset is child 1 again, but its order carries on from 3 to 4.
  EXPECT_EQ(Splat(1)->sortingOrder, 4);
}

// Splat objects are records once baked: a reset keeps them for the next splats and a
// full wall reuses its oldest, so a long session makes no new objects.
TEST_F(PaintBallScene, SplatObjectsAreReusedAfterAResetAndOnAFullWall) {
  // Five splats are made and then put aside by the reset. The next five must take those same
  // objects, leaving the object count as it was, while their orders run from 6 to 10.
  for (int i = 0; i < 5; ++i) splats->MakeSplash(Vec3(0.5f * float(i), 3, 0.3f));
  splats->ResetPaintOnWall();
  Frames(1);
  const size_t objects = app->world().objectCount();
  for (int i = 0; i < 5; ++i) splats->MakeSplash(Vec3(0.5f * float(i), 3, 0.3f));
  EXPECT_EQ(app->world().objectCount(), objects) << "the five spare splats came back";
  EXPECT_EQ(splats->splatCount(), 5);
  EXPECT_EQ(Splat(5)->sortingOrder, 10) << "orders go on counting";

  const int cap = SplatHandler::kMaxSplatObjects;
  while (splats->splatCount() < cap) splats->MakeSplash(Vec3(0, 3, 0.3f));
  const size_t full = app->world().objectCount();
  // Green is set after the wall is full, so finding it on the last child shows that a reused splat
  // was recoloured and moved to the end.
  ball->SetBallColor(Color(0, 1, 0, 1));
  // Each of these goes past the cap and has to take over the oldest splat, so neither the object
  // count nor the splat count may rise.
  for (int i = 0; i < 20; ++i) splats->MakeSplash(Vec3(-2, 6, 0.3f));
  EXPECT_EQ(app->world().objectCount(), full);
  EXPECT_EQ(splats->splatCount(), cap);
  EXPECT_EQ(Splat(cap)->sortingOrder, splats->splashOrder) << "the newest is the last child";
  EXPECT_TRUE(Same(Splat(cap)->color, Color(0, 1, 0, 1)));
}

TEST_F(PaintBallScene, TheWallPaintHoldsEachSplatInItsColourUntilReset) {
  PaintBall::WallPaint* paint = splats->wallToBePainted->GetComponentInChildren<PaintBall::WallPaint>();
  ASSERT_NE(paint, nullptr);
  ASSERT_NE(paint->texture(), nullptr);
  // The splat centre on the layer: the wall's middle (the layer's pivot) 1 unit up.
  const engine::Texture& tex = *paint->texture();
  // Rows count upwards, so one world unit above the middle is half the height plus pixelsPerUnit.
  // The splash below is at y 5, which puts the wall's middle at y 4.
  const int cx = tex.width() / 2, cy = static_cast<int>(tex.height() / 2 + paint->pixelsPerUnit);
  EXPECT_EQ(tex.GetPixel(cx, cy).a, 0.0f);
  ball->SetBallColor(Color(0.2f, 0.4f, 0.9f, 1));
  splats->MakeSplash(Vec3(0, 5, 0.3f));
  const Color painted = tex.GetPixel(cx, cy);
  EXPECT_GT(painted.a, 0.95f);
  // The tint has blue 0.9 against red 0.2, so blue beats twice the red (0.4) with room to spare
  // for the splat picture's own shading.
  EXPECT_GT(painted.b, painted.r * 2) << "tinted with the ball's blue";
  EXPECT_EQ(paint->bakedCount(), 1);
  splats->ResetPaintOnWall();
  // The layer is asked for again instead of read through tex, so the check holds even if a reset
  // swaps the texture.
  EXPECT_EQ(paint->texture()->GetPixel(cx, cy).a, 0.0f);
}

TEST_F(PaintBallScene, CanvasButtonsWalkThePicturesAndEveryChangeClearsTheWall) {
  engine::ui::Button* next = splats->toggleBtns[0].get();
  engine::ui::Button* previous = splats->toggleBtns[1].get();
  ASSERT_TRUE(next && previous);
  ASSERT_EQ(splats->canvasOptions.size(), 3u);
  EXPECT_FALSE(previous->interactable());
  struct Step {
    const char* button;
    int index;
    bool nextOn, previousOn;
  } steps[] = {{"Right", 1, true, true},
               {"Right", 2, false, true},
               {"Left", 1, true, true},
               {"Left", 0, true, false},
               {"Up", 0, true, false}};
  // Child 0 stays through the clears and a step changes just its sprite, so one pointer serves the
  // whole walk.
  engine::SpriteRenderer* canvas = splats->wallToBePainted->children()[0]->GetComponent<engine::SpriteRenderer>();
  for (const Step& s : steps) {
    SCOPED_TRACE(s.button);
    // Puts something on the wall before each step; otherwise the zero count afterwards would prove
    // nothing.
    splats->MakeSplash(Vec3(0, 4, 0.3f));
    splats->ChangeCanvas(s.button);
    Frames(1);
    EXPECT_EQ(splats->splatCount(), 0) << "cleared whatever the argument";
    EXPECT_EQ(splats->_CanvasIndex, s.index);
    EXPECT_EQ(next->interactable(), s.nextOn);
    EXPECT_EQ(previous->interactable(), s.previousOn);
    EXPECT_EQ(canvas->sprite()->name, splats->canvasOptions[static_cast<size_t>(s.index)].name);
  }
  // A tap that slips past a disabled button stops at the end of the list.
  splats->ChangeCanvas("Left");
  EXPECT_EQ(splats->_CanvasIndex, 0);
  // The button itself, tapped in the open palette.
  palette->OnPaletteClicked();
  next->Click();
  EXPECT_EQ(splats->_CanvasIndex, 1);
}

TEST_F(PaintBallScene, WithRandomColouringOffTheBallComesBackInThePalettesColour) {
  const Color first = ball->BallColor();
  // The toggle doubles as a display: with random colouring off it shows its second picture tinted
  // in the chosen colour, and with it on the first picture in plain white.
  engine::ui::Image* toggle = palette->randomColorSprite.get();
  palette->RandomColorToggle();
  EXPECT_FALSE(ball->randomColor);
  EXPECT_TRUE(Same(splats->selectedColor, first)) << "never opened: the ball's colour is the chosen one";
  EXPECT_TRUE(Same(toggle->color(), first));
  EXPECT_EQ(toggle->sprite().name, palette->colorToggle[1].name);

  // The shell's context button opens the palette, and the same call further down closes it again.
  ButtonClickScript::OnAbstractButtonClick();
  Frames(2);
  ASSERT_TRUE(palette->paletteOpen());
  engine::ui::ColorPicker* picker = engine::ui::ColorPicker::Find(app->world());
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(picker->picking()) << "usable while the panel is open";
  const Color chosen(0.1f, 0.8f, 0.3f, 1.0f);
  picker->Pick(chosen);
  EXPECT_TRUE(Same(ball->BallColor(), chosen)) << "the ball takes it at once";
  ButtonClickScript::OnAbstractButtonClick();
  Frames(2);
  ASSERT_FALSE(palette->paletteOpen());

  // One random draw might match the chosen colour by luck, so the ball is burst three times. The
  // 1.6 s wait covers both the reappearance after 1 s and the return after 1.5 s.
  for (int round = 0; round < 3; ++round) {
    NudgeThrow();
    HitWith("wallToBePainted");
    Seconds(1.6f);
    EXPECT_TRUE(Same(ball->BallColor(), splats->selectedColor)) << round;
  }
  EXPECT_TRUE(Same(splats->selectedColor, picker->color()));

  palette->RandomColorToggle();
  EXPECT_TRUE(ball->randomColor);
  EXPECT_TRUE(Same(toggle->color(), Color(1.0f)));
  EXPECT_EQ(toggle->sprite().name, palette->colorToggle[0].name);
}

TEST_F(PaintBallScene, ThePaletteFreezesABallInFlightAndThrowsNothingWhileOpen) {
  const Vec2 at = BallOnScreen();
  Swipe(at + Vec2(0, -150), at + Vec2(-80, 700), 6);
  Seconds(0.2f);
  const Vec3 frozenAt = ball->transform().position();
  // Makes sure the ball has really left its stand, since the frozen check below would also pass
  // for a ball that never flew.
  ASSERT_GT(glm::length(frozenAt - ball->sphereInitialPos), 0.5f) << "in flight";
  ButtonClickScript::OnAbstractButtonClick();
  Frames(2);
  EXPECT_TRUE(ball->isUIOpen);
  EXPECT_TRUE(Body()->isKinematic());
  EXPECT_FALSE(BallCollider()->enabled());
  engine::ui::Button* reset =
      app->world().FindIncludingInactive("Overlay/UI_Btns/resetBtn")->GetComponent<engine::ui::Button>();
  EXPECT_FALSE(reset->interactable());
  Seconds(0.3f);
  EXPECT_LT(glm::length(ball->transform().position() - frozenAt), 0.05f) << "frozen in the air";
  // Brings the time since the throw to about 1.6 s, past the 1.5 s return. Opening the palette
  // stops the ball's motion but not the return already scheduled for it.
  Seconds(1.1f);
  EXPECT_EQ(ball->transform().position(), ball->sphereInitialPos) << "the 1.5 s return puts it back";
  // A swipe over the scene while the panel is open throws nothing.
  Swipe(Vec2(540, 1500), Vec2(300, 1800), 6);
  EXPECT_TRUE(ball->isOnPoint);
  ButtonClickScript::OnAbstractButtonClick();
  Frames(2);
  EXPECT_FALSE(ball->isUIOpen);
  EXPECT_TRUE(BallCollider()->enabled());
  EXPECT_TRUE(reset->interactable());
}

TEST(PaintBallCamera, TheBannerMovesTheCameraBack) {
  EXPECT_EQ(ThrowBall::CameraPositionFor("false"), Vec3(0.0f, 4.33f, 13.65f));
  EXPECT_EQ(ThrowBall::CameraPositionFor("true"), Vec3(0.0f, 4.33f, 14.75f));
  EXPECT_EQ(ThrowBall::CameraPositionFor(""), Vec3(0.0f, 4.33f, 14.75f)) << "only \"false\" means no banner";
}

// A scene with its parts missing: each is named in the log; throws, bursts, resets and
// canvas changes do nothing harmful.
TEST(PaintBallBadInput, MissingPicturesTemplatesColoursAndSoundsAreLoggedAndNothingBreaks) {
  auto app = toytest::MakeApp({.seed = 3});
  // Empties the recent log so that the search below finds messages from this scene alone.
  engine::LogClearRecent();
  // Camera, wall and ball are whole enough to run, while the splat template, colour list, canvas
  // pictures and sound source are left out. A value such as "@Ball" refers to another object by
  // name.
  const char* scene = R"({"objects": [
    {"name": "Main Camera", "tag": "MainCamera", "position": [0, 4, 14], "rotation": [0, 180, 0],
     "components": [{"type": "Camera"}]},
    {"name": "Wall", "tag": "PaintCanvas", "components": [{"type": "BoxCollider", "size": [10, 10, 0.2]}],
     "children": [{"name": "Picture", "components": [{"type": "SpriteRenderer"}]}]},
    {"name": "Ball", "position": [0, 1, 8], "components": [
      {"type": "Rigidbody", "useGravity": false}, {"type": "SphereCollider"},
      {"type": "MeshFilter", "mesh": "mesh:sphere"}, {"type": "MeshRenderer"},
      {"type": "ThrowBall", "CameraObj": "@Main Camera"}]},
    {"name": "Splats", "components": [{"type": "SplatHandler", "Sphere": "@Ball", "wallToBePainted": "@Wall"}]},
    {"name": "Sounds", "components": [{"type": "PaintBall::Sound"}]}]})";
  ASSERT_TRUE(app->world().scenes().LoadSceneFromText("Broken", scene));
  app->Frames(2);
  toytest::HandOver(true);
  app->Frames(2);
  const std::string log = engine::LogRecent(256);
  for (const char* expected : {"'Splats': field 'splash' is empty", "'Splats': field 'randomColorsArray' is empty",
                               "'Splats': field 'canvasOptions' is empty",
                               "no audio source on an object named "
                               "'SplashSource'"})
    EXPECT_NE(log.find(expected), std::string::npos) << expected << "\n" << log;
  SplatHandler* splats = SplatHandler::instance.get();
  ThrowBall* ball = app->world().Find("Ball")->GetComponent<ThrowBall>();
  ASSERT_TRUE(splats && ball);
  // The ball is hit without having been thrown, so this runs the burst with no splat template and
  // no colours to choose from.
  engine::Collision hit;
  hit.gameObject = app->world().Find("Wall");
  ball->OnCollisionEnter(hit);
  splats->ChangeCanvas("Right");
  splats->ChangeCanvas("Left");
  splats->ResetPaintOnWall();
  // 70 frames are about 1.17 s, enough for the ball to reappear one second after the hit.
  app->Frames(70);
  EXPECT_EQ(splats->splatCount(), 0);
  EXPECT_TRUE(ball->isOnPoint) << "back on its spot";
  EXPECT_TRUE(ball->isShown());
  // Zero-length clock: a release in a frame where time did not move divides by nothing.
  app->world().SetTimeScale(0.0f);
  engine::Camera* cam = engine::Camera::main(app->world());
  const Vec3 p = cam->WorldToScreenPoint(ball->transform().position());
  app->scripted().Press(Vec2(p.x, p.y - 100));
  app->Frames(1);
  app->scripted().Move(Vec2(p.x, p.y + 300));
  app->scripted().Release(Vec2(p.x, p.y + 300));
  app->Frames(1);
  // Press and release carry the same clock time, so their plain difference would be 0. The
  // interval has to be above zero for the forward force to be divided by it.
  EXPECT_GT(ball->timeInterval, 0.0f);
  EXPECT_TRUE(std::isfinite(ball->throwForceInZ / ball->timeInterval));
}

}  // namespace
