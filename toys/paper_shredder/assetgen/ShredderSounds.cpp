// Paper shredder sounds:
//   shredder_pickup   0.4 s   -     a sheet lifted off the stack (paper rustle)
//   shredder_motor    2.0 s   loop  the cutters running with paper in them: a motor hum,
//                                   the blades' steady chop and the crackle of tearing paper
#include <cmath>

#include "tools/assetgen/Generator.h"
#include "tools/assetgen/sounds/Synth.h"

namespace {

using namespace synth;

Buf Pickup() {
  Rng rng(9101);
  Buf b = Silence(0.4);
  // Three overlapping swishes of bright noise, the paper bending as it comes up.
  const double starts[] = {0.0, 0.06, 0.15};
  const double centres[] = {3200, 4600, 2600};
  for (int k = 0; k < 3; ++k) {
    Buf s = WhiteNoise(Frames(0.2), rng);
    SweepBandPass(s, 1.2, [&](int i) { return centres[k] * (1.0 + 0.4 * double(i) / Frames(0.2)); });
    AttackDecay(s, 0.03, 0.18);
    Mix(b, s, Frames(starts[k]), 0.6 - 0.12 * k);
  }
  // A few crisp crackles.
  for (int k = 0; k < 7; ++k) {
    Buf c = WhiteNoise(Frames(0.004), rng);
    HighPass(c, 5000);
    // Drawn one at a time: the order in which a call's arguments are evaluated differs
    // between compilers, and the clip must come out the same from both.
    const double at = rng.Range(0.01, 0.3);
    const double gain = rng.Range(0.15, 0.4);
    Mix(b, c, Frames(at), gain);
  }
  HighPass(b, 400);
  return b;
}

Buf Motor() {
  Rng rng(9102);
  const int L = Frames(2.0), N = L + Frames(0.25);
  Buf b = Silence(double(N) / kRate);
  // Motor: a buzzing fundamental (whole cycles per loop) with odd harmonics.
  const double f0 = 96.0;  // 192 cycles in 2 s
  for (int h = 1; h <= 9; h += 2)
    AddSweptSine(
        b, 0, double(N) / kRate, [&](double) { return f0 * h; }, [&](double) { return 0.25 / h; });
  LowPass(b, 900);
  // Blades: noise chopped at 24 bites a second, darker.
  Buf chop = PinkNoise(N, rng);
  BandPass(chop, 1400, 0.8);
  for (int i = 0; i < N; ++i) {
    const double ph = std::fmod(double(i) * 24.0 / kRate, 1.0);
    chop[size_t(i)] *= float(0.35 + 0.65 * std::exp(-ph * 9.0));
  }
  Mix(b, chop, 0, 0.55);
  // Tearing paper: bright crackles, denser and thinner in turns.
  Buf tear = WhiteNoise(N, rng);
  HighPass(tear, 2500);
  Buf grain = SlowRandom(N, 14.0, rng);
  for (int i = 0; i < N; ++i) {
    const float g = grain[size_t(i)];
    tear[size_t(i)] *= (rng.Uniform() < 0.25 + 0.2 * g ? 1.0f : 0.15f) * float(0.6 + 0.4 * g);
  }
  LowPass(tear, 9000);
  Mix(b, tear, 0, 0.22);
  SoftSaturate(b, 1.3);
  return CrossfadeLoop(b, L);
}

}  // namespace

ASSETGEN_REGISTER("sounds/paper_shredder", [](const assetgen::Context& ctx) {
  FinishClip(ctx.soundsDir(), "shredder_pickup", Pickup(), false, -3.0);
  FinishClip(ctx.soundsDir(), "shredder_motor", Motor(), true, -6.0);
});
