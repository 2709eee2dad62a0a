/*
 * Drives a world with hand-picked frame lengths and checks its clocks, fixed steps, waits and
 * delayed calls, then tests the random generator by itself. No real time has to pass, because each
 * call to Frame supplies its own duration. Counter records what the world called and when.
 */
#include <gtest/gtest.h>

#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/World.h"

using namespace engine;

namespace {

struct Counter : Component {
  ENGINE_COMPONENT(Counter)
 public:
  int fixed = 0, frames = 0;
  // A value of -1 means that the wait has not finished, as the clock itself does not go below
  // zero.
  double gameWaitDoneAt = -1, realWaitDoneAt = -1;
  void FixedUpdate() override { ++fixed; }
  void Update() override { ++frames; }
  Routine WaitGame(float s) {
    co_await WaitForSeconds{s};
    // Both routines note the unscaled clock, so a game wait and a real wait can be compared on one
    // time line.
    gameWaitDoneAt = world().time().unscaledTime;
  }
  Routine WaitReal(float s) {
    co_await WaitForSecondsRealtime{s};
    realWaitDoneAt = world().time().unscaledTime;
  }
};

TEST(Time, FrameTimeIsCappedAtAThirdOfASecond) {
  World world;
  world.CreateObject("C")->AddComponent<Counter>();
  world.Frame(1.0f / 60.0f);  // start
  world.Frame(2.0f);
  EXPECT_FLOAT_EQ(world.time().deltaTime, 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(world.time().unscaledDeltaTime, 1.0f / 3.0f);
  // The cap limits the step but not this clock, which counts the full 2 s frame.
  EXPECT_GT(world.time().realtimeSinceStartup, 2.0);
}

TEST(Time, FixedStepsFollowScaledTimeAndStopAtScaleZero) {
  World world;
  auto* c = world.CreateObject("C")->AddComponent<Counter>();
  // A frame of zero length lets the component start without advancing the clock.
  world.Frame(0.0f);
  for (int i = 0; i < 60; ++i) world.Frame(1.0f / 60.0f);
  // Sixty frames make 1 s, and 1 / 0.02 = 50 steps; at half scale it is 25. The margin of one
  // allows for rounding at a step boundary.
  EXPECT_NEAR(c->fixed, 50, 1);  // one second of 0.02 s steps
  world.SetTimeScale(0.5f);
  c->fixed = 0;
  for (int i = 0; i < 60; ++i) world.Frame(1.0f / 60.0f);
  EXPECT_NEAR(c->fixed, 25, 1);
  world.SetTimeScale(0.0f);
  c->fixed = 0;
  c->frames = 0;
  double gameBefore = world.time().time;
  for (int i = 0; i < 60; ++i) world.Frame(1.0f / 60.0f);
  EXPECT_EQ(c->fixed, 0);
  EXPECT_EQ(c->frames, 60) << "frame updates go on at time scale 0";
  EXPECT_EQ(world.time().time, gameBefore);
  EXPECT_EQ(world.time().deltaTime, 0.0f);
}

TEST(Time, GameWaitsFreezeAtScaleZeroRealWaitsDoNot) {
  World world;
  auto* c = world.CreateObject("C")->AddComponent<Counter>();
  world.Frame(0.0f);
  world.SetTimeScale(0.0f);
  c->StartRoutine(c->WaitGame(0.5f));
  c->StartRoutine(c->WaitReal(0.5f));
  for (int i = 0; i < 60; ++i) world.Frame(1.0f / 60.0f);
  EXPECT_LT(c->gameWaitDoneAt, 0.0);
  EXPECT_NEAR(c->realWaitDoneAt, 0.5, 1.0 / 30.0);
  world.SetTimeScale(1.0f);
  for (int i = 0; i < 40; ++i) world.Frame(1.0f / 60.0f);
  // The second spent at scale zero counts nothing towards the game wait, so it ends 0.5 s after
  // the scale returns: 1.0 + 0.5 = 1.5.
  EXPECT_NEAR(c->gameWaitDoneAt, 1.5, 1.0 / 30.0);
}

TEST(Time, RepeatingDelayedCallsAndCancel) {
  World world;
  auto* c = world.CreateObject("C")->AddComponent<Counter>();
  int n = 0;
  c->InvokeRepeating(
      "tick", [&] { ++n; }, 0.1f, 0.1f);
  EXPECT_TRUE(c->IsInvoking("tick"));
  for (int i = 0; i < 33; ++i) world.Frame(1.0f / 60.0f);  // 0.55 s
  // Calls fall at 0.1, 0.2, 0.3, 0.4 and 0.5 s; the sixth would come at 0.6 s, after the last
  // frame.
  EXPECT_EQ(n, 5);
  c->CancelInvoke("tick");
  EXPECT_FALSE(c->IsInvoking("tick"));
  for (int i = 0; i < 30; ++i) world.Frame(1.0f / 60.0f);
  EXPECT_EQ(n, 5);
}

TEST(RandomTest, BoundsAndSeeds) {
  Random a(42), b(42);
  bool sawMin = false, sawMaxMinusOne = false;
  for (int i = 0; i < 10000; ++i) {
    int v = a.Range(0, 4);
    EXPECT_EQ(v, b.Range(0, 4));
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 4) << "the upper bound of an integer range is exclusive";
    sawMin |= v == 0;
    sawMaxMinusOne |= v == 3;
    float f = a.Range(-1.0f, 1.0f);
    // The second generator draws a float too, so both stay in step for the next integer
    // comparison.
    b.Range(-1.0f, 1.0f);
    ASSERT_GE(f, -1.0f);
    ASSERT_LE(f, 1.0f);
  }
  EXPECT_TRUE(sawMin && sawMaxMinusOne);
  EXPECT_EQ(a.Range(5, 5), 5);
  // An empty or reversed range gives the lower bound.
  EXPECT_EQ(a.Range(5, 2), 5);
  EXPECT_EQ(a.Range(2.0f, 2.0f), 2.0f);
}

}  // namespace
