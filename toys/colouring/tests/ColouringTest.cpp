// Colouring through its real scene: the whole app on null devices, the fixed 1/60 s clock,
// the scripted finger on the paper, glitter through the controls' buttons and the shell's
// hooks.
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "engine/app/App.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "shell/ButtonClickScript.h"
#include "shell/testkit/ToyTestKit.h"
#include "toys/colouring/Glitter.h"
#include "toys/colouring/paintable.h"

namespace {

using engine::Color;
using engine::Vec2;
using engine::Vec3;

// Each test gets a fresh app with the same seed and the scene loaded for it. The tests drive the
// toy both by the scripted finger and by calling the component directly, then read the results
// from its counters and texture pixels.
class ColouringScene : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so the bodies use p and its two
  // textures without checking them again.
  void SetUp() override {
    app = toytest::MakeApp({.seed = 13});
    ASSERT_TRUE(toytest::LoadScene(*app, "Colouring_Scene_1"));
    toytest::HandOver(true);
    app->Frames(2);
    p = paintable::instance.get();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->paintTexture(), nullptr);
    ASSERT_NE(p->glitterTexture(), nullptr);
  }
  // The scripted finger takes screen coordinates, while the cases are written in world units on
  // the plane z = 0.
  Vec2 Screen(Vec2 world) const {
    Vec3 s = engine::Camera::main(app->world())->WorldToScreenPoint(Vec3(world, 0.0f));
    return Vec2(s.x, s.y);
  }
  // The rect's position is used as a screen point as it is, without the camera.
  Vec2 ButtonOnScreen(const engine::ui::Button* b) const {
    return Vec2(b->gameObject()->GetComponent<engine::ui::RectTransform>()->position());
  }
  // Painted pixels of a layer, and whether any lies outside the paper (pixel space).
  int Painted(const engine::TexturePtr& t, bool* outside = nullptr) const {
    // ToPixel turns the tray-local paper corners into the pixel space of the loops, so lo and hi
    // can be compared with x and y directly.
    const Vec2 lo = p->ToPixel(p->paintMin), hi = p->ToPixel(p->paintMax);
    int n = 0;
    for (int y = 0; y < t->height(); ++y)
      for (int x = 0; x < t->width(); ++x)
        if ((t->GetPixel32(x, y) >> 24) != 0) {
          ++n;
          // One pixel of slack absorbs rounding at the paper's edge. The flag is set but not
          // cleared here, so the caller must start it as false.
          if (outside && (x < lo.x - 1 || x > hi.x + 1 || y < lo.y - 1 || y > hi.y + 1)) *outside = true;
        }
    return n;
  }
  bool HintShown() const { return p->drawText && p->drawText->activeSelf(); }
  // Takes steps + 2 frames: one for the press, one for each move and one for the release. From x =
  // -1 to 1 in 3 steps the finger visits -0.33, 0.33 and 1; with 1 step it jumps the whole way in
  // a single frame.
  void Drag(Vec2 fromWorld, Vec2 toWorld, int steps) {
    app->scripted().Press(Screen(fromWorld));
    app->Frames(1);
    for (int k = 1; k <= steps; ++k) {
      app->scripted().Move(Screen(fromWorld + (toWorld - fromWorld) * (float(k) / float(steps))));
      app->Frames(1);
    }
    app->scripted().Release(Screen(toWorld));
    app->Frames(1);
  }
  // The app owns the world that p points into, so p must not be used once app is gone.
  std::unique_ptr<engine::App> app;
  paintable* p = nullptr;
};

// The cases probe both sides of the strict bounds: a point 0.05 inside a corner paints, while one
// exactly on an edge does not. The tray-local bounds are passed to PaintAt as world points, which
// relies on the tray resting at the origin.
TEST_F(ColouringScene, OnlyPressesStrictlyInsideThePaperPaintAndTheHintStaysUntilThen) {
  ASSERT_TRUE(HintShown());
  const Vec2 lo = p->paintMin, hi = p->paintMax;
  struct Case {
    Vec2 at;
    bool paints;
  } cases[] = {
      {{0.0f, 0.0f}, true},           {{lo.x + 0.05f, hi.y - 0.05f}, true}, {{lo.x, 0.0f}, false},
      {{0.0f, hi.y}, false},          {{hi.x + 0.3f, 0.0f}, false},         {{0.0f, lo.y - 1.0f}, false},
      {{lo.x - 0.001f, 0.0f}, false},
  };
  for (const Case& c : cases) {
    // Clearing the layer first makes the pixel count below belong to this case alone.
    p->Reset();
    EXPECT_EQ(p->PaintAt(c.at), c.paints) << c.at.x << ", " << c.at.y;
    EXPECT_EQ(Painted(p->paintTexture()) > 0, c.paints) << c.at.x << ", " << c.at.y;
  }
  // A finger outside leaves the hint; the first stroke on the paper hides it.
  p->Reset();
  p->onBoarding = false;
  app->Frames(1);
  // Both ends lie to the right of the paper, so no point of the drag comes onto it.
  Drag(Vec2(hi.x + 0.2f, 0.0f), Vec2(hi.x + 0.3f, 1.0f), 3);
  EXPECT_TRUE(HintShown());
  EXPECT_EQ(p->strokeCount(), 0);
  Drag(Vec2(-1.0f, 0.0f), Vec2(1.0f, 0.0f), 3);
  EXPECT_FALSE(HintShown());
  EXPECT_GT(p->strokeCount(), 0);
}

// Two drags test the joining of frame positions: one must be cut off at the paper's edge, the
// other must be filled in between.
TEST_F(ColouringScene, AFastDragIsOneLineThatStaysInsideThePaper) {
  // From the middle far past the right edge and the top in two frames.
  Drag(Vec2(-1.5f, -2.0f), Vec2(4.0f, 5.0f), 2);
  // The two moves go to (1.25, 1.5) and then (4, 5), so with the default bounds the last segment
  // starts on the paper and ends well outside it.
  bool outside = false;
  EXPECT_GT(Painted(p->paintTexture(), &outside), 0);
  EXPECT_FALSE(outside);
  // A straight fast stroke across the paper leaves no gap along its row.
  p->Reset();
  // One step makes the finger cross 3.6 units in a single frame. With the default BrushSize of 0.4
  // the stamps lie 0.1 apart, so about 36 of them have to bridge it.
  Drag(Vec2(-1.8f, 0.5f), Vec2(1.8f, 0.5f), 1);
  const int row = int(p->ToPixel(Vec2(0.0f, 0.5f)).y);
  // The checked span stops 0.1 short of the stroke at both ends, so the shape of the brush's tip
  // does not count as a gap.
  const int x0 = int(p->ToPixel(Vec2(-1.7f, 0.0f)).x), x1 = int(p->ToPixel(Vec2(1.7f, 0.0f)).x);
  int gaps = 0;
  for (int x = x0; x <= x1; ++x) gaps += (p->paintTexture()->GetPixel32(x, row) >> 24) == 0;
  EXPECT_EQ(gaps, 0);
}

// Where the press lands decides for the whole drag: a finger that went down on a button must not
// paint, even when it later crosses the paper.
TEST_F(ColouringScene, ADragStartingOnTheControlsPaintsNothing) {
  ASSERT_TRUE(p->uiCanvas->activeSelf());
  engine::ui::Button* shake = p->shakeBtn.get();
  ASSERT_NE(shake, nullptr);
  app->scripted().Press(ButtonOnScreen(shake));
  app->Frames(1);
  for (int k = 0; k <= 6; ++k) {
    // The finger climbs from y = -2.0 to 1.6 in steps of 0.6, right through the middle of the
    // paper.
    app->scripted().Move(Screen(Vec2(0.0f, -2.0f + 0.6f * float(k))));
    app->Frames(1);
  }
  app->scripted().Release(Screen(Vec2(0.0f, 1.6f)));
  app->Frames(1);
  EXPECT_EQ(p->strokeCount(), 0);
  EXPECT_EQ(Painted(p->paintTexture()), 0);
}

// One sprinkle is 45 * 61 = 2745 pieces, so three make 8235. No frame runs between the presses, so
// none has landed or gone when the sizes are compared.
TEST_F(ColouringScene, ThreeSprinklesThenTheButtonsRestAndResetClearsEverything) {
  engine::ui::Button* btn = p->glitterBtn[0].get();
  ASSERT_NE(btn, nullptr);
  for (int k = 1; k <= 3; ++k) {
    btn->onClick.Invoke();
    EXPECT_EQ(p->glitterCount, k);
    EXPECT_EQ(int(p->pieces().size()), k * paintable::kRows * paintable::kColumns);
  }
  for (const auto& b : p->glitterBtn) EXPECT_FALSE(b->interactable());
  // Calling the method directly goes round the resting buttons and shows that GlitterSprinkle
  // itself keeps the limit.
  p->GlitterSprinkle();  // the fourth press
  EXPECT_EQ(p->glitterCount, 3);
  EXPECT_EQ(int(p->pieces().size()), 3 * paintable::kRows * paintable::kColumns);

  // The time must be enough for all pieces to come to rest, since the loop below accepts no
  // falling one. With the default bounds the paper covers 21.6 of the field's 32.3 square units,
  // about 1840 of 2745 evenly spread pieces, so 1500 stuck per sprinkle leaves a margin.
  toytest::RunSeconds(*app, 2.5f);
  // Pieces over the paper stuck, those over the rim lie loose, the rest fell away.
  EXPECT_GT(p->stuckCount(), 3 * 1500);
  EXPECT_GT(Painted(p->glitterTexture()), 0);
  // Without a piece on the rim the loop below would pass without checking anything.
  ASSERT_FALSE(p->pieces().empty());
  for (const Glitter& g : p->pieces()) {
    EXPECT_EQ(g.state, Glitter::State::Loose);
    EXPECT_FALSE(p->OnPaper(g.position));
  }
  // Gives the reset a painted layer to clear besides the glitter.
  ASSERT_TRUE(p->PaintAt(Vec2(0.3f, 0.3f)));

  ButtonClickScript::OnResetButtonClick();
  EXPECT_EQ(p->stuckCount(), 0);
  EXPECT_TRUE(p->pieces().empty());
  EXPECT_EQ(Painted(p->paintTexture()), 0);
  EXPECT_EQ(Painted(p->glitterTexture()), 0);
  EXPECT_EQ(p->glitterCount, 0);
  for (const auto& b : p->glitterBtn) EXPECT_TRUE(b->interactable());
  for (int k = 0; k < 3; ++k) p->GlitterSprinkle();
  EXPECT_EQ(p->glitterCount, 3);
}

// Unlike a reset after the third sprinkle, this one keeps the count at 2. Of the two calls that
// follow, the first takes the last place and the second is refused, which leaves the 2745 pieces
// of one sprinkle.
TEST_F(ColouringScene, AResetAfterOneOrTwoSprinklesLeavesOnlyTheRestOfTheThree) {
  p->GlitterSprinkle();
  p->GlitterSprinkle();
  p->Reset();
  EXPECT_TRUE(p->pieces().empty());
  EXPECT_EQ(p->glitterCount, 2);
  p->GlitterSprinkle();
  p->GlitterSprinkle();
  EXPECT_EQ(int(p->pieces().size()), paintable::kRows * paintable::kColumns);
}

TEST_F(ColouringScene, TheColourWindowSuspendsPaintingAndResetAndColoursOnlyLaterGlitter) {
  auto* reset = app->world().FindIncludingInactive("Overlay/UI_Btns/resetBtn");
  const Color first = p->glitterColour();
  p->GlitterSprinkle();
  // The same hook opens and closes the window; the second call further down closes it.
  ButtonClickScript::OnAbstractButtonClick();
  app->Frames(1);
  EXPECT_TRUE(p->UIOpen);
  EXPECT_TRUE(p->colorPalette->activeSelf());
  ASSERT_NE(reset, nullptr);
  EXPECT_FALSE(reset->GetComponent<engine::ui::Button>()->interactable());
  Drag(Vec2(-1.0f, 1.0f), Vec2(1.0f, 1.0f), 3);
  EXPECT_EQ(p->strokeCount(), 0);

  // The alpha of 0.5 must come back as 1, so the picked colour is used opaque.
  p->SetColor(Color(0.1f, 0.9f, 0.3f, 0.5f));
  EXPECT_EQ(p->glitterColour(), Color(0.1f, 0.9f, 0.3f, 1.0f));
  EXPECT_EQ(p->glitBtn->color(), p->glitterColour());
  ASSERT_EQ(p->glitterBtn.size(), 2u);
  for (const auto& b : p->glitterBtn) {
    engine::GameObject* swatch = b->gameObject()->FindChild("Swatch");
    ASSERT_NE(swatch, nullptr) << b->gameObject()->name() << " shows the colour";
    EXPECT_EQ(swatch->GetComponent<engine::ui::Image>()->color(), p->glitterColour()) << b->gameObject()->name();
  }
  for (const Glitter& g : p->pieces()) ASSERT_LT(std::abs(g.colour.g - 0.9f), 0.5f * 0.9f + 1e-3f) << "kept";
  // New pieces go to the end of the list, so the old size is the index of the next sprinkle's
  // first piece. This holds as long as no piece leaves in the frame before that sprinkle; by then
  // just seven frames, about 0.12 s, have run since the first one.
  const size_t before = p->pieces().size();
  ButtonClickScript::OnAbstractButtonClick();
  app->Frames(1);
  EXPECT_FALSE(p->UIOpen);
  EXPECT_TRUE(reset->GetComponent<engine::ui::Button>()->interactable());
  p->GlitterSprinkle();
  // The first sprinkle kept its colour (green is low in it); the second has the new one.
  EXPECT_LT(p->pieces()[0].colour.g, first.g * 1.2f + 0.01f);
  // The bound of 0.6 lies well under the chosen green of 0.9, so the piece's shade may differ
  // somewhat from the picked colour.
  EXPECT_GT(p->pieces()[before].colour.g, 0.6f);
  Drag(Vec2(-1.0f, 1.0f), Vec2(1.0f, 1.0f), 3);
  EXPECT_GT(p->strokeCount(), 0);
}

// The first half counts shakes on the scene's component; the second steps single Glitter pieces by
// hand, with the surface under them given by the case.
TEST(ColouringGlitter, ShakeCountCyclesAndMarkedLoosePiecesLeaveAtThree) {
  auto app = toytest::MakeApp({.seed = 2});
  ASSERT_TRUE(toytest::LoadScene(*app, "Colouring_Scene_1"));
  paintable* p = paintable::instance.get();
  ASSERT_NE(p, nullptr);
  // The fourth shake brings the count back to 0, so a count of 3 comes round once in four shakes.
  const int expected[] = {1, 2, 3, 0, 1};
  for (int e : expected) {
    p->PlayAnimation();
    EXPECT_EQ(p->shakeCount, e);
  }
  // A piece's own rules: where it lands, and what a shake at each count does to it.
  struct Case {
    Glitter::Surface under;
    Glitter::State landed;
    int shake;
    bool leaves;
  } cases[] = {
      {Glitter::Surface::Paper, Glitter::State::Stuck, 3, false},
      {Glitter::Surface::Rim, Glitter::State::Loose, 2, false},
      {Glitter::Surface::Rim, Glitter::State::Loose, 3, true},
      {Glitter::Surface::None, Glitter::State::Gone, 3, false},
  };
  for (const Case& c : cases) {
    Glitter g;
    g.height = 1.0f;
    // The cap of 240 steps is 4 s of fall; a piece that does not land fails the check below
    // instead of hanging the test.
    for (int k = 0; k < 240 && (g.state == Glitter::State::Falling); ++k) g.Step(1.0f / 60.0f, c.under);
    EXPECT_EQ(g.state, c.landed);
    EXPECT_EQ(g.destroySparkel, c.under == Glitter::Surface::Rim);
    g.Shake(c.shake);
    // A shake can set a loose piece falling again, so it is stepped until it settles or is gone.
    for (int k = 0; k < 240 && g.state == Glitter::State::Falling; ++k) g.Step(1.0f / 60.0f, c.under);
    // The second condition leaves out the piece that missed the tray: it was gone before the
    // shake, so the shake did not remove it.
    EXPECT_EQ(g.state == Glitter::State::Gone && c.landed != Glitter::State::Gone, c.leaves);
  }
}

TEST(ColouringFromSelection, ItsButtonOpensItWithResetAndThePaletteAndItPaintsAndSprinklesAsAReturningUserToo) {
  // Both runs share this directory, so the second app finds what the first one saved.
  const auto dir = toytest::FreshDir("colouring-returning");
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first run" : "returning user");
    auto app = toytest::MakeApp({.seed = 5, .dataDir = dir.string(), .acceptTerms = false});
    ASSERT_TRUE(toytest::OpenFromSelection(*app, "Colouring_Scene_1"));
    if (run == 1) { EXPECT_FALSE(toytest::ActiveInGame(*app, "Overlay/AgreementPopUp")) << "the terms were kept"; }
    EXPECT_TRUE(toytest::ActiveInGame(*app, "Overlay/UI_Btns/resetBtn"));
    EXPECT_TRUE(toytest::ActiveInGame(*app, "Overlay/UI_Btns/abstractBtn"));
    paintable* p = paintable::instance.get();
    ASSERT_NE(p, nullptr);
    app->Frames(2);
    EXPECT_TRUE(p->uiCanvas->activeSelf());
    EXPECT_TRUE(p->drawText->activeSelf());
    // A finger's stroke across the paper paints and hides the hint.
    engine::Camera* cam = engine::Camera::main(app->world());
    ASSERT_NE(cam, nullptr);
    auto screen = [cam](Vec2 w) {
      const Vec3 s = cam->WorldToScreenPoint(Vec3(w, 0.0f));
      return Vec2(s.x, s.y);
    };
    app->scripted().Press(screen(Vec2(-1.0f, 0.5f)));
    app->Frames(1);
    for (int k = 1; k <= 6; ++k) {
      // The moves run from x = -0.7 to 0.8 in steps of 0.3, ending where the finger is then
      // released.
      app->scripted().Move(screen(Vec2(-1.0f + 0.3f * float(k), 0.5f)));
      app->Frames(1);
    }
    app->scripted().Release(screen(Vec2(0.8f, 0.5f)));
    app->Frames(1);
    EXPECT_GT(p->strokeCount(), 0);
    EXPECT_FALSE(p->drawText->activeSelf());
    // A tap on the second glitter button sprinkles; the glitter sticks and sparkles.
    ASSERT_EQ(p->glitterBtn.size(), 2u);
    const Vec2 at(p->glitterBtn[1]->gameObject()->GetComponent<engine::ui::RectTransform>()->position());
    // Press and release at one point, with a frame for each, make a tap.
    app->scripted().Press(at);
    app->Frames(1);
    app->scripted().Release(at);
    app->Frames(1);
    EXPECT_EQ(p->glitterCount, 1);
    toytest::RunSeconds(*app, 2.5f);
    EXPECT_GT(p->stuckCount(), 1000);
    // Counts the twinkle sprites that are active at this moment; one is enough to show that stuck
    // glitter sparkles.
    int glints = 0;
    for (size_t k = 0; k < p->sparkles->transform().childCount(); ++k)
      glints += p->sparkles->transform().GetChild(k)->gameObject()->activeSelf();
    EXPECT_GT(glints, 0);
    toytest::TapOverlay(*app, "Overlay/UI_Btns/resetBtn");
    EXPECT_EQ(p->strokeCount(), 0);
    EXPECT_EQ(p->stuckCount(), 0);
  }
  // Each run's app is destroyed at the end of its loop pass, so no app is using the directory by
  // now.
  std::filesystem::remove_all(dir);
}

}  // namespace
