// Grass mowing sounds:
//   mower_engine   3.0 s   loop  the mower's small engine ticking over: a low firing
//                                pulse with a throaty exhaust and a little mechanical rattle
//   grass_cut      2.0 s   loop  the blades in the grass: a whirring swish with the soft
//                                rip of stalks and the patter of clippings
#include <cmath>

#include "tools/assetgen/Generator.h"
#include "tools/assetgen/sounds/Synth.h"

namespace {

using namespace synth;

Buf Engine() {
  Rng rng(9201);
  const int L = Frames(3.0);
  Buf b = Silence(3.0);
  // Firings: 1,800 rpm single cylinder, 15 a second = 45 whole firings per loop.
  const int firings = 45;
  for (int k = 0; k < firings; ++k) {
    const int at = int(int64_t(k) * L / firings) + int(rng.Range(-40, 40));
    Buf pop = BrownNoise(Frames(0.06), rng);
    AttackDecay(pop, 0.002, 0.05);
    MixCircular(b, pop, at, 0.9 + 0.2 * rng.Uniform());
    Buf thump = Silence(0.08);
    AddModes(thump, 0, {{70 + rng.Range(-4, 4), 0.07, 0.5}, {140, 0.04, 0.2}});
    MixCircular(b, thump, at, 0.8);
  }
  LowPass(b, 700);
  Buf rattle = WhiteNoise(L, rng);
  BandPass(rattle, 2400, 2.0);
  for (int i = 0; i < L; ++i) rattle[size_t(i)] *= float(0.5 + 0.5 * std::sin(2 * kPi * 45.0 * i / L));
  Mix(b, rattle, 0, 0.06);
  SoftSaturate(b, 1.6);
  return b;
}

Buf Cut() {
  Rng rng(9202);
  const int L = Frames(2.0), N = L + Frames(0.25);
  // Whirr: the blade passing 40 times a second through a band of noise.
  Buf whirr = PinkNoise(N, rng);
  BandPass(whirr, 900, 0.9);
  for (int i = 0; i < N; ++i) whirr[size_t(i)] *= float(0.55 + 0.45 * std::sin(2 * kPi * 40.0 * i / kRate));
  // Swish of stalks, rising and falling with the density of the grass.
  Buf swish = WhiteNoise(N, rng);
  SweepBandPass(swish, 1.4, [&](int i) { return 3000.0 + 1200.0 * std::sin(2 * kPi * 3.0 * i / L); });
  Buf density = SlowRandom(N, 6.0, rng);
  Modulate(swish, density, 0.7, 0.3);
  Buf b = Silence(double(N) / kRate);
  Mix(b, whirr, 0, 0.7);
  Mix(b, swish, 0, 0.35);
  // Clippings pattering on the deck.
  for (int k = 0; k < 90; ++k) {
    Buf tick = WhiteNoise(Frames(0.003), rng);
    HighPass(tick, 3500);
    Mix(b, tick, int(rng.Range(0, N - Frames(0.01))), rng.Range(0.08, 0.25));
  }
  return CrossfadeLoop(b, L);
}

}  // namespace

ASSETGEN_REGISTER("sounds/grass_mowing", [](const assetgen::Context& ctx) {
  FinishClip(ctx.soundsDir(), "mower_engine", Engine(), true, -8.0);
  FinishClip(ctx.soundsDir(), "grass_cut", Cut(), true, -7.0);
});
