// Pen clicker's sounds: pen_push (0.25 s, click and latch) and pen_release (0.25 s, click
// and spring).
#include <cmath>
#include <string>

#include "tools/assetgen/Generator.h"
#include "tools/assetgen/sounds/Synth.h"

namespace {

using namespace synth;

// Two hits: the button's click at 0 and, 45 ms later, a latch whose tick is mixed at half the
// level (0.4 against 0.8).
Buf PenPush() {
  Rng rng(301);
  Buf b = Silence(0.25);
  Mix(b, Tick(rng, 0.003, 2000), 0, 0.8);
  AddModes(b, 0, {{2800, 0.02, 0.6}, {4700, 0.012, 0.4}, {1600, 0.03, 0.3}});
  const int latch = Frames(0.045);
  Mix(b, Tick(rng, 0.002, 2500), latch, 0.4);
  AddModes(b, latch, {{2200, 0.02, 0.35}, {3600, 0.01, 0.2}, {5200, 0.09, 0.05}});
  return b;
}

// Unlike the push, the second part, 20 ms in, has no tick of its own, only modes, so it rings on
// without a second knock. The constant seed differs from the push's, giving each clip its own
// noise.
Buf PenRelease() {
  Rng rng(302);
  Buf b = Silence(0.25);
  Mix(b, Tick(rng, 0.003, 2500), 0, 0.9);
  AddModes(b, 0, {{3400, 0.018, 0.6}, {5600, 0.01, 0.4}, {1900, 0.025, 0.3}});
  const int back = Frames(0.02);
  AddModes(b, back, {{3000, 0.012, 0.2}, {4800, 0.15, 0.03}, {7100, 0.08, 0.015}});  // the spring
  return b;
}

}  // namespace

ASSETGEN_REGISTER("sounds/pen_clicker", [](const assetgen::Context& ctx) {
  FinishClip(ctx.soundsDir(), "pen_push", PenPush(), false, -2.0);
  FinishClip(ctx.soundsDir(), "pen_release", PenRelease(), false, -2.0);
});
