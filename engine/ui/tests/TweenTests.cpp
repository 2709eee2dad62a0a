// [Tweener] endings, callbacks, delays, cancelling, time, easing.
#include "engine/ui/tests/UiFixture.h"

namespace engine::ui::test {

using TweenTest = UiFixture;

TEST_F(TweenTest, EndsExactlyOnTheTargetAndCallsBackOnce) {
  Canvas* canvas = MakeCanvas();
  RectTransform* panel =
      MakeRect("Panel", canvas->gameObject(), Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), Vec2(0, -1234.5f), Vec2(100));
  int done = 0;
  // 0.75 s at 1/60 s frames does not land on a frame boundary exactly.
  ui->tweens().MoveAnchoredY(panel, 333.3f, 0.75f).OnComplete([&] { ++done; });
  Frame();
  float y1 = panel->anchoredPosition().y;
  EXPECT_GT(y1, -1234.5f);
  float prev = y1;
  // With the frame above this makes 44 frames, or 0.733 s, just short of the 0.75 s duration, so
  // the callback must still be waiting.
  for (int i = 0; i < 43; ++i) {
    Frame();
    EXPECT_GE(panel->anchoredPosition().y, prev);  // out-quad never overshoots
    prev = panel->anchoredPosition().y;
  }
  EXPECT_EQ(done, 0);
  EXPECT_LT(panel->anchoredPosition().y, 333.3f);
  for (int i = 0; i < 30; ++i) Frame();
  // Compared exactly on purpose: the last step has to write the target itself, not an interpolated
  // value that may be off by a rounding error.
  EXPECT_EQ(panel->anchoredPosition().y, 333.3f);
  EXPECT_EQ(panel->anchoredPosition().x, 0.0f) << "moving y leaves x";
  EXPECT_EQ(done, 1);
  EXPECT_EQ(ui->tweens().activeCount(), 0u);
}

TEST_F(TweenTest, ScaleAndRotationWithDelayAndDefaultEasing) {
  Canvas* canvas = MakeCanvas();
  RectTransform* icon = MakeRect("Icon", canvas->gameObject(), Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(100));
  // With the delay the rotation runs from 0.5 s to 1.5 s, while the scale below runs from 0 to 1
  // s.
  ui->tweens().RotateLocal(icon, Vec3(0, 0, 90), 1.0f).SetDelay(0.5f);
  ui->tweens().ScaleTo(icon, Vec3(0.5f), 1.0f);
  for (int i = 0; i < 30; ++i) Frame();  // 0.5 s: the rotation has not begun
  EXPECT_NEAR(icon->transform().localEulerAngles().z, 0.0f, 1e-3f);
  // Out-quad at half time is 3/4 of the way.
  EXPECT_NEAR(icon->transform().localScale().x, 1.0f - 0.5f * 0.75f, 1e-3f);
  for (int i = 0; i < 30; ++i) Frame();  // halfway through the rotation
  // Out-quad at one half is 1 - 0.5 * 0.5 = 0.75, so the angle is 67.5 degrees. The scale has had
  // its full second by now and must sit exactly on its target.
  EXPECT_NEAR(icon->transform().localEulerAngles().z, 90.0f * 0.75f, 0.05f);
  EXPECT_EQ(icon->transform().localScale(), Vec3(0.5f));
  for (int i = 0; i < 40; ++i) Frame();
  EXPECT_NEAR(icon->transform().localEulerAngles().z, 90.0f, 1e-3f);
  // Back to 0 (from 90 in the 0..360 reading) turns back, not around.
  ui->tweens().RotateLocal(icon, Vec3(0), 1.0f);
  for (int i = 0; i < 30; ++i) Frame();
  // Three quarters of the way back from 90 leaves 22.5 degrees. Going around through 360 would
  // read 292.5 here.
  EXPECT_NEAR(icon->transform().localEulerAngles().z, 90.0f * 0.25f, 0.05f);
}

TEST_F(TweenTest, CancelledOrOrphanedTweensStopWithoutCallback) {
  Canvas* canvas = MakeCanvas();
  RectTransform* a = MakeRect("A", canvas->gameObject(), Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(100));
  RectTransform* b = MakeRect("B", canvas->gameObject(), Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(100));
  int calls = 0;
  TweenHandle ha = ui->tweens().MoveAnchoredX(a, 500, 1.0f).OnComplete([&] { ++calls; });
  ui->tweens().MoveAnchoredX(b, 500, 1.0f).OnComplete([&] { ++calls; });
  for (int i = 0; i < 10; ++i) Frame();
  float stoppedAt = a->anchoredPosition().x;
  ha.Cancel();
  // The handle must report the cancel at once, without waiting for a frame.
  EXPECT_FALSE(ha.active());
  world->Destroy(b->gameObject());
  // Together with the ten frames before, this is 1.5 s, past the 1 s duration, so a tween that had
  // survived would have moved its target and called back.
  for (int i = 0; i < 80; ++i) Frame();
  EXPECT_EQ(a->anchoredPosition().x, stoppedAt);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(ui->tweens().activeCount(), 0u);
}

TEST_F(TweenTest, ScaledTimeStopsWithTheGameUnscaledDoesNot) {
  float scaled = 0.0f, unscaled = 0.0f;
  ui->tweens().Value(0, 1, 0.5f, [&](float v) { scaled = v; });
  ui->tweens().Value(0, 1, 0.5f, [&](float v) { unscaled = v; }).SetUnscaled(true).SetEase(Ease::Linear);
  // Set after both tweens were started, so the time scale has to be applied while they run and not
  // just when they are created.
  world->SetTimeScale(0.0f);
  for (int i = 0; i < 15; ++i) Frame();
  EXPECT_EQ(scaled, 0.0f);
  // 15 frames are 0.25 s, half of the duration, and with linear easing half of the value.
  EXPECT_NEAR(unscaled, 0.5f, 1e-4f);
  world->SetTimeScale(1.0f);
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_EQ(scaled, 1.0f);
  EXPECT_EQ(unscaled, 1.0f);
}

TEST_F(TweenTest, CallbacksMayChainTweens) {
  Canvas* canvas = MakeCanvas();
  RectTransform* r = MakeRect("R", canvas->gameObject(), Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(100));
  int steps = 0;
  // The function captures itself by reference, so it has to outlive the tweens that call it; the
  // frames below run within its scope.
  std::function<void()> next = [&] {
    // Starts a new tween from inside a callback of the tweener. Step 19 sets the last target, 190,
    // and step 20 only counts, which ends the chain.
    if (++steps < 20) ui->tweens().MoveAnchoredX(r, float(steps * 10), 0.05f).OnComplete(next);
  };
  ui->tweens().MoveAnchoredX(r, 0, 0.05f).OnComplete(next);
  // Twenty tweens of 0.05 s take about three frames each, some 60 in all, so 120 leave room for a
  // frame lost at each link.
  for (int i = 0; i < 120; ++i) Frame();
  EXPECT_EQ(steps, 20);
  EXPECT_EQ(r->anchoredPosition().x, 190.0f);
}

TEST(EaseTest, EveryCurveStartsAtZeroAndEndsAtOne) {
  for (Ease e : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::InCubic, Ease::OutCubic,
                 Ease::InOutCubic, Ease::InOutSine, Ease::OutBack, Ease::OutElastic, Ease::OutBounce}) {
    // The tolerance is for curves whose end values come out of float arithmetic.
    EXPECT_NEAR(Evaluate(e, 0.0f), 0.0f, 1e-5f) << int(e);
    EXPECT_NEAR(Evaluate(e, 1.0f), 1.0f, 1e-5f) << int(e);
  }
  // The end points are the same for each curve, so the middle values tell them apart.
  EXPECT_FLOAT_EQ(Evaluate(Ease::OutQuad, 0.5f), 0.75f);
  EXPECT_FLOAT_EQ(Evaluate(Ease::InOutQuad, 0.5f), 0.5f);
  EXPECT_GT(Evaluate(Ease::OutBack, 0.7f), 1.0f) << "out-back overshoots";
}

}  // namespace engine::ui::test
