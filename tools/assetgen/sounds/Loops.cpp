// Seamless loops: the toys' running sounds (the ambient mixer's layers are in its own
// folder). (The list of every clip is at the top of Sounds.cpp.)
//
// Two ways make a loop of L frames seamless: noise beds are made L + X frames long with
// modulations of period L and the tail X is cross-faded into the head; discrete events
// (drops, crackles, firings, notes) are mixed circularly into L frames, so a tail that
// runs past the end rings on at the start.
#include <algorithm>
#include <cmath>
#include <string>

#include "tools/assetgen/Generator.h"
#include "tools/assetgen/sounds/Synth.h"

namespace {

using namespace synth;

Buf Burst(Rng& rng, double seconds, double decay, double highPassHz) {
  Buf t = WhiteNoise(std::max(2, Frames(seconds)), rng);
  AttackDecay(t, 0.0002, decay);
  if (highPassHz > 0) HighPass(t, highPassHz);
  return t;
}

Buf SlimeSquelch() {
  Rng rng(2101);
  const int L = Frames(3.0), N = L + Frames(0.3);
  Buf bed = BrownNoise(N, rng);
  LowPass(bed, 700);
  for (int i = 0; i < N; ++i) bed[static_cast<size_t>(i)] *= static_cast<float>(0.7 + 0.3 * Wave(i, L, 2));
  Buf b = CrossfadeLoop(bed, L);
  Scale(b, 0.6);
  for (int k = 0; k < 42; ++k) {  // wet bubbles opening and closing
    const int at = Frames(rng.Range(0, 3.0));
    const double f0 = rng.Range(180, 450), len = rng.Range(0.025, 0.06), a = rng.Range(0.15, 0.45);
    Buf e = Silence(len + 0.01);
    AddSweptSine(
        e, 0, len, [f0, len](double t) { return f0 * (1.0 + 1.5 * t / len); },
        [a, len](double t) { return a * std::sin(kPi * t / len); });
    Buf smack = Burst(rng, 0.01, 0.008, 0);
    LowPass(smack, 1500);
    Mix(e, smack, 0, a * 0.6);
    MixCircular(b, e, at);
  }
  return b;
}

Buf PaperShred() {
  Rng rng(2201);
  const double secs = 2.5;
  const int L = Frames(secs), N = L + Frames(0.25);
  Buf cut = WhiteNoise(N, rng);
  BandPass(cut, 2800, 0.5);
  for (int i = 0; i < N; ++i) {  // the blades pass 24 times a second
    const double s = std::max(0.0, Wave(i, L, 24.0 * secs));
    cut[static_cast<size_t>(i)] *= static_cast<float>(0.4 + 0.6 * s * s * s);
  }
  Buf tear = Silence(secs + 0.25);
  for (int k = 0; k < 260; ++k) {
    // Random draws in a fixed order (the order of a call's arguments is the compiler's).
    const double gain = rng.Range(0.2, 0.8);
    const int at = Frames(rng.Range(0, secs + 0.24));
    Mix(tear, Burst(rng, 0.004, 0.003, 1800), at, gain);
  }
  Mix(cut, tear, 0, 0.5);
  Buf b = CrossfadeLoop(cut, L);
  Buf motor = Silence(secs);  // 96 Hz: 240 whole periods in the loop
  for (int h = 1; h <= 12; ++h)
    for (int i = 0; i < L; ++i) motor[static_cast<size_t>(i)] += static_cast<float>(Wave(i, L, 96.0 * secs * h) / h);
  // Filtered over two periods and the second kept, so the filter's start-up is gone.
  Buf settled = motor;
  settled.insert(settled.end(), motor.begin(), motor.end());
  LowPass(settled, 1200);
  motor.assign(settled.begin() + L, settled.end());
  Mix(b, motor, 0, 0.08);
  return b;
}

Buf MowerLoop() {
  Rng rng(2301);
  const double secs = 2.0;
  const int L = Frames(secs);
  const int firings = 55;  // 27.5 a second
  Buf b = Silence(secs);
  for (int k = 0; k < firings; ++k) {
    const int at = static_cast<int>(static_cast<double>(k) * L / firings) + static_cast<int>(rng.Range(-30, 30));
    const double a = rng.Range(0.85, 1.15);
    Buf pulse = Burst(rng, 0.012, 0.008, 0);
    LowPass(pulse, 900);
    Buf e = Silence(0.08);
    Mix(e, pulse, 0, 0.8 * a);
    AddModes(e, 0, {{110, 0.05, 0.5 * a}, {240, 0.03, 0.3 * a}, {520, 0.015, 0.12 * a}});
    MixCircular(b, e, at);
  }
  for (int i = 0; i < L; ++i) {  // blade whirr, locked to the loop
    b[static_cast<size_t>(i)] +=
        static_cast<float>(0.12 * Wave(i, L, 55.0 * secs) + 0.05 * Wave(i, L, 165.0 * secs, 0.7));
  }
  const int N = L + Frames(0.2);
  Buf rattle = WhiteNoise(N, rng);
  BandPass(rattle, 3000, 0.7);
  for (int i = 0; i < N; ++i) {
    const double s = 0.5 + 0.5 * Wave(i, L, firings);
    rattle[static_cast<size_t>(i)] *= static_cast<float>(0.2 + 0.8 * s * s);
  }
  Mix(b, CrossfadeLoop(rattle, L), 0, 0.06);
  SoftSaturate(b, 1.5);
  return b;
}

Buf KernelSizzle() {
  Rng rng(2401);
  const double secs = 3.0;
  const int L = Frames(secs), N = L + Frames(0.25);
  Buf hiss = WhiteNoise(N, rng);
  HighPass(hiss, 3000);
  LowPass(hiss, 10000);
  Buf wobble = SlowRandom(N, 3.0, rng);
  Modulate(hiss, wobble, 0.8, 0.2);
  Buf b = CrossfadeLoop(hiss, L);
  Scale(b, 0.15);
  for (int k = 0; k < static_cast<int>(120 * secs); ++k) {  // oil droplets bursting
    const double a = std::min(1.0, 0.12 * std::exp(rng.Gauss() * 0.8));
    const int at = Frames(rng.Range(0, secs));
    const double len = rng.Range(0.0005, 0.002);
    MixCircular(b, Burst(rng, len, 0.0015, 2000), at, a);
  }
  return b;
}

Buf BallRoll() {
  Rng rng(2501);
  const double secs = 3.0;
  const int L = Frames(secs), N = L + Frames(0.3);
  Buf b = BrownNoise(N, rng);
  LowPass(b, 350);
  HighPass(b, 40);
  Buf pink = PinkNoise(N, rng);
  LowPass(pink, 1200);
  Mix(b, pink, 0, 0.3);
  for (int i = 0; i < N; ++i) b[static_cast<size_t>(i)] *= static_cast<float>(1.0 + 0.3 * Wave(i, L, 10));
  Buf out = CrossfadeLoop(b, L);
  for (int k = 0; k < static_cast<int>(20 * secs); ++k) {  // grain of the wood
    Buf t = Burst(rng, 0.004, 0.003, 0);
    LowPass(t, 800);
    const double gain = rng.Range(0.05, 0.2);
    MixCircular(out, t, Frames(rng.Range(0, secs)), gain);
  }
  return out;
}

Buf DrawLoop() {
  Rng rng(2601);
  const double secs = 3.0;
  const int L = Frames(secs), N = L + Frames(0.25);
  Buf b = WhiteNoise(N, rng);
  BandPass(b, 3200, 0.8);
  HighPass(b, 1500);
  for (int i = 0; i < N; ++i) {  // six strokes a loop
    const double s = std::fabs(Wave(i, L, 3.0));
    b[static_cast<size_t>(i)] *= static_cast<float>(0.35 + 0.65 * std::sqrt(s));
  }
  Buf grain = Silence(secs + 0.25);
  for (int k = 0; k < 1200; ++k) {
    const double gain = rng.Range(0.05, 0.3);
    const int at = Frames(rng.Range(0, secs + 0.24));
    Mix(grain, Burst(rng, 0.001, 0.0008, 2500), at, gain);
  }
  Mix(b, grain, 0, 1.0);
  return CrossfadeLoop(b, L);
}

void Write(const assetgen::Context& ctx, const std::string& name, Buf b, double peakDb) {
  FinishClip(ctx.soundsDir(), name, std::move(b), true, peakDb);
}

}  // namespace

ASSETGEN_REGISTER("sounds/loops", [](const assetgen::Context& ctx) {
  Write(ctx, "slime_squelch", SlimeSquelch(), -3.0);
  Write(ctx, "paper_shred", PaperShred(), -3.0);
  Write(ctx, "mower_loop", MowerLoop(), -3.0);
  Write(ctx, "kernel_sizzle", KernelSizzle(), -6.0);
  Write(ctx, "ball_roll", BallRoll(), -3.0);
  Write(ctx, "draw_loop", DrawLoop(), -6.0);
});
