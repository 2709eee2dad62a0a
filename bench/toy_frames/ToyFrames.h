// A toy's row in bench_toy_frames: its scene and the scripted finger that plays it.
// Each toy registers one case from toys/<toy>/bench.cpp:
//
//   void SweepSheet(engine::App& app, int frame) { ... app.scripted().Press(p) ... }
//   CALMORA_TOY_FRAMES(bubble_wrap, "BubbleWrap_Scene_1", SweepSheet);
//
// The finger is called before every frame with the frame's number (0 = the first played
// frame) and feeds the app's scripted input.
#pragma once
#include <vector>

#include "engine/app/App.h"
#include "engine/math/Math.h"

namespace toyframes {

using Finger = void (*)(engine::App& app, int frame);

struct ToyCase {
  const char* name;
  const char* scene;
  Finger finger;
  int warmupFrames = 0;  // played before measuring; 0 = the default (4 s)
};

// Every registered case, sorted by toy name.
std::vector<ToyCase>& Cases();

struct Registration {
  explicit Registration(ToyCase toyCase);
};

// The screen point (pixels, origin bottom left) of the object at `path` seen by the main
// camera; the screen's centre when either is missing.
engine::Vec2 ScreenPointOf(engine::App& app, const char* path);

// A finger pressed at frame 0 and held, circling the object at `path` a lap every 3 s: a
// long joined stroke whose radius swings between (base - swing) and (base + swing) times
// the screen's width. The object's point is looked up at frame 0 only (the lookup allocates).
void CircleAround(engine::App& app, int frame, const char* path, float base, float swing);

}  // namespace toyframes

// CALMORA_TOY_FRAMES(toy, scene, finger) or, for a toy that needs longer to reach its
// steady state (a pool that fills over the first play cycle, a panel first shown after a
// few throws), CALMORA_TOY_FRAMES(toy, scene, finger, warmupFrames).
#define CALMORA_TOY_FRAMES(toy, scene, ...)                       \
  static const ::toyframes::Registration calmoraToyFrames_##toy { \
    ::toyframes::ToyCase { #toy, scene, __VA_ARGS__ }             \
  }
