// Bubble wrap's sounds: bubble_pop_1..4 (0.18 s), four voicings of a bubble bursting.
#include <cmath>
#include <string>

#include "tools/assetgen/Generator.h"
#include "tools/assetgen/sounds/Synth.h"

namespace {

using namespace synth;

Buf BubblePop(int variant) {
  const double body[] = {950, 1200, 780, 1450};
  const double airQ[] = {0.9, 1.2, 0.8, 1.0};
  const double f = body[variant];
  Rng rng(200 + static_cast<uint64_t>(variant));
  Buf b = Silence(0.18);
  // The snap of the plastic giving way.
  Mix(b, Tick(rng, 0.006, 300), 0, 1.0);
  // Air rushing out of the cell.
  Buf air = WhiteNoise(Frames(0.12), rng);
  AttackDecay(air, 0.0005, 0.05 + 0.01 * variant);
  BandPass(air, f * 2.2, airQ[variant]);
  Mix(b, air, 0, 1.4);
  // The cavity's quick downward chirp.
  AddSweptSine(
      b, 0, 0.07, [f](double t) { return f * (1.0 + 0.6 * std::exp(-t * 120.0)); },
      [](double t) { return 0.55 * std::exp(-t * 70.0); });
  HighPass(b, 150);
  return b;
}

}  // namespace

ASSETGEN_REGISTER("sounds/bubble_wrap", [](const assetgen::Context& ctx) {
  for (int i = 0; i < 4; ++i)
    FinishClip(ctx.soundsDir(), "bubble_pop_" + std::to_string(i + 1), BubblePop(i), false, -1.5);
});
