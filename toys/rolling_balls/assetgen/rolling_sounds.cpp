// Rolling-ball sounds: the clink of two glass marbles (a hard tick and a few bright,
// quickly fading partials, slightly detuned so it shimmers) and the duller knock of a
// ball against the board's edge.
#include "tools/assetgen/Generator.h"
#include "tools/assetgen/sounds/Synth.h"

namespace {

using namespace synth;

Buf GlassClink() {
  Rng rng(1301);
  Buf b = Silence(0.45);
  Mix(b, Tick(rng, 0.0015, 4000), 0, 0.5);
  AddModes(b, 0, {{3150, 0.32, 0.55}, {3172, 0.3, 0.35}, {5480, 0.18, 0.3}, {8230, 0.09, 0.18}, {11050, 0.05, 0.08}});
  return b;
}

Buf EdgeKnock() {
  Rng rng(1302);
  Buf b = Silence(0.25);
  Mix(b, Tick(rng, 0.003, 600), 0, 0.8);
  AddModes(b, 0, {{420, 0.07, 0.6}, {910, 0.05, 0.3}, {1730, 0.03, 0.15}});
  return b;
}

}  // namespace

ASSETGEN_REGISTER("sounds/rolling_balls", [](const assetgen::Context& ctx) {
  FinishClip(ctx.soundsDir(), "glass_clink", GlassClink(), false, -2.0);
  FinishClip(ctx.soundsDir(), "ball_edge_knock", EdgeKnock(), false, -2.0);
});
