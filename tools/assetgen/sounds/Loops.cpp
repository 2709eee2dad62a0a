// Seamless loops: the toys' running sounds and the six ambient layers. (The list of every
// clip is at the top of Sounds.cpp.)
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

// --------------------------------------------------------------- ambient layers

Buf AmbientRain() {
  Rng rng(3001);
  const double secs = 8.0;
  const int L = Frames(secs), N = L + Frames(0.5);
  Buf b = PinkNoise(N, rng);
  HighPass(b, 500);
  LowPass(b, 9000);
  for (int i = 0; i < N; ++i) b[static_cast<size_t>(i)] *= static_cast<float>(0.5 * (1.0 + 0.1 * Wave(i, L, 2)));
  Buf patter(static_cast<size_t>(N), 0.0f);  // hundreds of small drops a second
  for (int k = 0; k < static_cast<int>(350 * (secs + 0.5)); ++k) {
    const size_t at = static_cast<size_t>(rng.Range(0, N - 1));
    const double size = -std::log(std::max(1e-6, rng.Uniform())) * 0.25;
    const double sign = rng.Uniform() < 0.5 ? -1 : 1;
    patter[at] += static_cast<float>(size * sign);
  }
  BandPass(patter, 3500, 0.7);
  Mix(b, patter, 0, 1.0);
  Buf roar = BrownNoise(N, rng);
  LowPass(roar, 200);
  Mix(b, roar, 0, 0.12);
  Buf out = CrossfadeLoop(b, L);
  for (int k = 0; k < static_cast<int>(15 * secs); ++k) {  // nearer, heavier drops
    const double f0 = rng.Range(1500, 3000), a = rng.Range(0.03, 0.1);
    Buf e = Silence(0.03);
    AddSweptSine(
        e, 0, 0.03, [f0](double t) { return f0 * (1.0 + 8.0 * t); },
        [a](double t) { return a * std::exp(-t * 250.0); });
    MixCircular(out, e, Frames(rng.Range(0, secs)));
  }
  return out;
}

Buf AmbientFire() {
  Rng rng(3101);
  const double secs = 8.0;
  const int L = Frames(secs), N = L + Frames(0.5);
  Buf roar = BrownNoise(N, rng);
  LowPass(roar, 250);
  HighPass(roar, 30);
  Buf breath = SlowRandom(N, 1.5, rng);
  Modulate(roar, breath, 1.0, 0.4);
  Buf flame = PinkNoise(N, rng);
  BandPass(flame, 1200, 0.5);
  Buf flicker = SlowRandom(N, 4.0, rng);
  Modulate(flame, flicker, 0.5, 0.5);
  Mix(roar, flame, 0, 0.35);
  Buf out = CrossfadeLoop(roar, L);
  for (int k = 0; k < static_cast<int>(12 * secs); ++k) {  // crackles, often in little clusters
    const int at = Frames(rng.Range(0, secs));
    const int n = 1 + static_cast<int>(rng.Range(0, 5));
    for (int j = 0; j < n; ++j) {
      const double a = std::min(1.0, 0.5 * std::exp(rng.Gauss() * 0.7));
      const int jitter = Frames(rng.Range(0, 0.02));
      const double len = rng.Range(0.0003, 0.0015);
      MixCircular(out, Burst(rng, len, 0.001, 1500), at + jitter, a);
    }
  }
  for (int k = 0; k < static_cast<int>(1.5 * secs); ++k) {  // the odd bigger pop of a knot
    Buf e = Burst(rng, 0.003, 0.002, 300);
    e.resize(static_cast<size_t>(Frames(0.04)), 0.0f);
    AddModes(e, 0, {{rng.Range(400, 900), 0.02, 0.3}});
    const double gain = rng.Range(0.3, 0.7);
    MixCircular(out, e, Frames(rng.Range(0, secs)), gain);
  }
  return out;
}

Buf AmbientStars() {
  Rng rng(3201);
  const double secs = 10.0;
  const int L = Frames(secs);
  Buf b = Silence(secs);
  // A high, slowly breathing cluster; every frequency has whole cycles in the loop.
  const double notes[] = {659.3, 784.0, 987.8, 1174.7, 1480.0};
  for (int n = 0; n < 5; ++n) {
    const double f = notes[n];
    const double lfo = (n % 3) + 1;
    for (int i = 0; i < L; ++i) {
      const double amp = 0.05 * (0.6 + 0.4 * Wave(i, L, lfo, n * 1.3));
      b[static_cast<size_t>(i)] += static_cast<float>(amp * (Wave(i, L, f * secs) + Wave(i, L, f * secs + n + 1)));
    }
  }
  Buf twinkles = Silence(secs);
  const double bright[] = {1975.5, 2349.3, 2637.0, 2960.0, 3520.0, 3951.1};
  for (int k = 0; k < 15; ++k) {
    const double f = bright[static_cast<int>(rng.Range(0, 6))];
    const double d = rng.Range(0.8, 1.8), a = rng.Range(0.08, 0.18);
    Buf e = Silence(d);
    AddModes(e, 0, {{f, d, a}, {f * 2.76, d * 0.4, a * 0.25}});
    MixCircular(twinkles, e, Frames(rng.Range(0, secs)));
  }
  Reverb(twinkles, 2.5, 0.4, true, 31);
  Mix(b, twinkles, 0, 1.0);
  const int N = L + Frames(0.5);
  Buf air = PinkNoise(N, rng);
  HighPass(air, 3000);
  LowPass(air, 9000);
  Mix(b, CrossfadeLoop(air, L), 0, 0.04);
  return b;
}

// The shape of one wave over its period: a rise, the break, a long wash back.
double WaveShape(double x) {
  if (x < 0.35) return std::pow(x / 0.35, 2.0);
  return std::exp(-(x - 0.35) * 4.0) * (1.0 - std::pow((x - 0.35) / 0.65, 4.0));
}

Buf AmbientSea() {
  Rng rng(3301);
  const double secs = 10.0;
  const int L = Frames(secs), N = L + Frames(0.6);
  const int period = L / 2;
  auto w = [L, period](int i) {
    const int j = i % L;
    const double amp = j < period ? 0.85 : 1.0;  // the second wave is a little bigger
    return amp * WaveShape(static_cast<double>(j % period) / period);
  };
  Buf surf = PinkNoise(N, rng);
  SweepLowPass(surf, 0.7, [&w](int i) { return 300.0 + 2500.0 * w(i) * w(i); });
  for (int i = 0; i < N; ++i) surf[static_cast<size_t>(i)] *= static_cast<float>(0.15 + 0.85 * w(i));
  Buf foam = WhiteNoise(N, rng);
  HighPass(foam, 4000);
  for (int i = 0; i < N; ++i) foam[static_cast<size_t>(i)] *= static_cast<float>(0.1 * w(i + L - Frames(0.4)));
  Buf under = BrownNoise(N, rng);
  LowPass(under, 150);
  Buf b = surf;
  Mix(b, foam, 0, 1.0);
  Mix(b, under, 0, 0.2);
  return CrossfadeLoop(b, L);
}

Buf AmbientDrops() {
  Rng rng(3401);
  const double secs = 8.0;
  const int L = Frames(secs);
  Buf drips = Silence(secs);
  for (int k = 0; k < 20; ++k) {
    const double f0 = rng.Range(900, 2200), d = rng.Range(18, 35), a = rng.Range(0.25, 0.6);
    Buf e = Silence(0.15);
    AddSweptSine(
        e, 0, 0.15, [f0](double t) { return f0 * std::exp(16.0 * std::min(t, 0.03)); },
        [a, d](double t) { return a * std::min(1.0, t / 0.001) * std::exp(-t * d); });
    MixCircular(drips, e, Frames(rng.Range(0, secs)));
  }
  Reverb(drips, 2.5, 0.45, true, 41);
  const int N = L + Frames(0.5);
  Buf cave = BrownNoise(N, rng);
  LowPass(cave, 120);
  Mix(drips, CrossfadeLoop(cave, L), 0, 0.1);
  return drips;
}

// A soft piano note: slightly stretched partials, the high ones fading first, a felt thump.
void PianoNote(Buf& loop, int at, double hz, double amp, Rng& rng) {
  const double len = 3.0;
  Buf e = Silence(len);
  for (int n = 1; n <= 8; ++n) {
    const double f = n * hz * std::sqrt(1.0 + 0.0004 * n * n);
    if (f > 9000) break;
    const double a = amp / std::pow(n, 1.3);
    const double t60 = 3.0 / std::pow(n, 0.6);
    AddSweptSine(
        e, 0, len, [f](double) { return f; },
        [a, t60](double t) { return a * std::min(1.0, t / 0.003) * std::exp(-t * 6.9 / t60); });
  }
  Buf thump = WhiteNoise(Frames(0.01), rng);
  AttackDecay(thump, 0.0005, 0.008);
  LowPass(thump, 1200);
  Mix(e, thump, 0, amp * 0.15);
  FadeOut(e, 0.5);
  MixCircular(loop, e, at);
}

Buf AmbientKey() {
  Rng rng(3501);
  const double secs = 12.0;  // 16 beats at 80 BPM
  Buf b = Silence(secs);
  const int beat = Frames(0.75);
  const double scale[] = {261.63, 293.66, 329.63, 392.0, 440.0, 523.25, 587.33, 659.26};
  const double bass[] = {130.81, 110.0, 87.31, 98.0};
  for (int bar = 0; bar < 4; ++bar) PianoNote(b, bar * 4 * beat, bass[bar], 0.35, rng);
  for (int step = 0; step < 32; ++step) {  // eighth notes, about half of them played
    if (rng.Uniform() < 0.45) continue;
    const double hz = scale[static_cast<int>(rng.Range(0, 8))];
    PianoNote(b, step * beat / 2, hz, rng.Range(0.15, 0.3), rng);
    if (rng.Uniform() < 0.2) PianoNote(b, step * beat / 2, hz * 1.5, 0.1, rng);
  }
  Reverb(b, 2.2, 0.3, true, 51);
  return b;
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

ASSETGEN_REGISTER("sounds/ambient", [](const assetgen::Context& ctx) {
  Write(ctx, "ambient_rain", AmbientRain(), -3.0);
  Write(ctx, "ambient_fire", AmbientFire(), -3.0);
  Write(ctx, "ambient_stars", AmbientStars(), -4.0);
  Write(ctx, "ambient_sea", AmbientSea(), -3.0);
  Write(ctx, "ambient_drops", AmbientDrops(), -3.0);
  Write(ctx, "ambient_key", AmbientKey(), -3.0);
});
