// The six layers of the ambient mixer: rain, fire, stars, sea, drops and key. They are
// meant to run for an hour, so each loop is long (24 to 64 s) and built from events
// drawn at random (drops, crackles, waves of different sizes, notes of a slowly turning
// piece) rather than from a short pattern the ear learns; nothing in a loop pulses at a
// fixed rate. Noise beds are made longer than the loop and their tail cross-faded into the
// head; events are mixed circularly, so a tail that runs past the end rings on at the
// start; every tone has a whole number of cycles in its loop.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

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

// A tone of about `hz` that fits the loop: a whole number of cycles in L frames.
double Fit(double hz, int L) { return std::round(hz * L / kRate) * kRate / L; }

Buf Rain() {
  Rng rng(3001);
  const double secs = 24.0;
  const int L = Frames(secs), N = L + Frames(0.6);
  Buf b = PinkNoise(N, rng);
  HighPass(b, 400);
  LowPass(b, 8500);
  Buf gusts = SlowRandom(N, 0.12, rng);  // the shower thickens and thins, never in a beat
  Modulate(b, gusts, 0.5, 0.06);
  Buf patter(static_cast<size_t>(N), 0.0f);  // hundreds of small drops a second
  for (int k = 0; k < static_cast<int>(380 * (secs + 0.6)); ++k) {
    const size_t at = static_cast<size_t>(rng.Range(0, N - 1));
    const double density = 0.85 + 0.15 * gusts[at];
    const double size = -std::log(std::max(1e-6, rng.Uniform()));
    const double sign = rng.Uniform() < 0.5 ? -1 : 1;
    patter[at] += static_cast<float>(size * 0.25 * density * sign);
  }
  BandPass(patter, 3500, 0.7);
  Mix(b, patter, 0, 1.0);
  Buf roar = BrownNoise(N, rng);
  LowPass(roar, 200);
  Mix(b, roar, 0, 0.12);
  Buf out = CrossfadeLoop(b, L);
  for (int k = 0; k < static_cast<int>(14 * secs); ++k) {  // nearer, heavier drops
    const double f0 = rng.Range(1500, 3200);
    const double a = rng.Range(0.02, 0.09);
    Buf e = Silence(0.03);
    AddSweptSine(
        e, 0, 0.03, [f0](double t) { return f0 * (1.0 + 8.0 * t); },
        [a](double t) { return a * std::exp(-t * 250.0); });
    MixCircular(out, e, Frames(rng.Range(0, secs)));
  }
  for (int k = 0; k < static_cast<int>(1.2 * secs); ++k) {  // drips off the eaves, a dull tock
    Buf e = Silence(0.12);
    const double hz = rng.Range(500, 1100);
    AddModes(e, 0, {{hz, 0.06, rng.Range(0.03, 0.08)}});
    MixCircular(out, e, Frames(rng.Range(0, secs)));
  }
  return out;
}

Buf Fire() {
  Rng rng(3101);
  const double secs = 30.0;
  const int L = Frames(secs), N = L + Frames(0.6);
  Buf roar = BrownNoise(N, rng);
  LowPass(roar, 250);
  HighPass(roar, 30);
  Buf breath = SlowRandom(N, 0.7, rng);
  Modulate(roar, breath, 0.7, 0.3);
  Buf flame = PinkNoise(N, rng);
  BandPass(flame, 1200, 0.5);
  Buf flicker = SlowRandom(N, 3.0, rng);
  Modulate(flame, flicker, 0.5, 0.5);
  Mix(roar, flame, 0, 0.5);
  Buf out = CrossfadeLoop(roar, L);
  Scale(out, 0.75);
  // Crackles come in little clusters, thicker when the fire breathes in.
  for (int k = 0; k < static_cast<int>(13 * secs); ++k) {
    const int at = Frames(rng.Range(0, secs));
    const int n = 1 + static_cast<int>(rng.Range(0, 5));
    const double lift = 0.8 + 0.4 * breath[static_cast<size_t>(at)];
    for (int j = 0; j < n; ++j) {
      const double a = std::min(1.0, 0.5 * lift * std::exp(rng.Gauss() * 0.7));
      const double len = rng.Range(0.0003, 0.0015);
      const int when = at + Frames(rng.Range(0, 0.025));
      MixCircular(out, Burst(rng, len, 0.001, 1500), when, a);
    }
  }
  for (int k = 0; k < static_cast<int>(0.45 * secs); ++k) {  // now and then the pop of a knot
    Buf e = Burst(rng, 0.003, 0.002, 300);
    e.resize(static_cast<size_t>(Frames(0.05)), 0.0f);
    AddModes(e, 0, {{rng.Range(350, 900), 0.025, 0.3}});
    const int when = Frames(rng.Range(0, secs));
    MixCircular(out, e, when, rng.Range(0.35, 0.8));
  }
  for (int k = 0; k < 3; ++k) {  // sap hissing from a log for a moment
    const double len = rng.Range(0.6, 1.4);
    Buf hiss = WhiteNoise(Frames(len), rng);
    BandPass(hiss, rng.Range(4500, 6500), 1.2);
    FadeIn(hiss, len * 0.3);
    FadeOut(hiss, len * 0.5);
    MixCircular(out, hiss, Frames(rng.Range(0, secs)), 0.05);
  }
  return out;
}

Buf Stars() {
  Rng rng(3201);
  const double secs = 40.0;
  const int L = Frames(secs);
  Buf b = Silence(secs);
  // A high, hushed pad that moves through four chords, each fading into the next; each
  // note swells with a window of its own, every window a whole period of the loop.
  const double chords[4][3] = {
      {659.3, 830.6, 987.8}, {740.0, 880.0, 1108.7}, {659.3, 880.0, 1318.5}, {622.3, 740.0, 987.8}};
  for (int c = 0; c < 4; ++c)
    for (int n = 0; n < 3; ++n) {
      const double f = Fit(chords[c][n], L), f2 = Fit(chords[c][n] * 1.0015, L);
      const double centre = c * 0.25 + 0.125;
      for (int i = 0; i < L; ++i) {
        const double x = static_cast<double>(i) / L - centre;
        const double w = 0.5 + 0.5 * std::cos(2 * kPi * x);  // one swell per loop, peaking at its chord
        const double amp = 0.035 * std::pow(w, 3.0);
        b[static_cast<size_t>(i)] +=
            static_cast<float>(amp * (Wave(i, L, f * secs) + 0.7 * Wave(i, L, f2 * secs, n * 1.3)));
      }
    }
  Buf twinkles = Silence(secs);
  const double bright[] = {1975.5, 2217.5, 2489.0, 2960.0, 3322.4, 3951.1};
  for (int k = 0; k < 52; ++k) {
    const double f = bright[static_cast<int>(rng.Range(0, 6))];
    const double d = rng.Range(0.8, 2.0);
    const double a = rng.Range(0.05, 0.16);
    Buf e = Silence(d);
    AddModes(e, 0, {{f, d, a}, {f * 2.76, d * 0.4, a * 0.25}});
    MixCircular(twinkles, e, Frames(rng.Range(0, secs)));
  }
  Reverb(twinkles, 2.8, 0.45, true, 31);
  Mix(b, twinkles, 0, 1.0);
  const int N = L + Frames(0.6);
  Buf air = PinkNoise(N, rng);
  HighPass(air, 3000);
  LowPass(air, 9000);
  Buf drift = SlowRandom(N, 0.1, rng);
  Modulate(air, drift, 0.8, 0.2);
  Mix(b, CrossfadeLoop(air, L), 0, 0.035);
  return b;
}

// The shape of one wave over its length: a rise, the break, a long wash back.
double WaveShape(double x) {
  if (x < 0.35) return std::pow(x / 0.35, 2.0);
  return std::exp(-(x - 0.35) * 4.0) * (1.0 - std::pow((x - 0.35) / 0.65, 4.0));
}

Buf Sea() {
  Rng rng(3301);
  const double secs = 48.0;
  const int L = Frames(secs), N = L + Frames(0.6);
  // Nine waves of different lengths (scaled to fill the loop exactly) and sizes.
  std::vector<int> start;
  std::vector<double> size;
  std::vector<double> lengths;
  double total = 0;
  for (int k = 0; k < 9; ++k) total += lengths.emplace_back(rng.Range(4.3, 6.4));
  int at = 0;
  for (double len : lengths) {
    start.push_back(at);
    at += static_cast<int>(len / total * L);
    size.push_back(rng.Range(0.62, 1.0));
  }
  start.push_back(L);
  auto w = [&](int i) {
    const int j = i % L;
    size_t k = 0;
    while (k + 1 < start.size() - 1 && j >= start[k + 1]) ++k;
    return size[k] * WaveShape(static_cast<double>(j - start[k]) / (start[k + 1] - start[k]));
  };
  Buf env(static_cast<size_t>(N));
  for (int i = 0; i < N; ++i) env[static_cast<size_t>(i)] = static_cast<float>(w(i));
  auto e = [&env, N](int i) { return static_cast<double>(env[static_cast<size_t>(std::clamp(i, 0, N - 1))]); };
  Buf surf = PinkNoise(N, rng);
  SweepLowPass(surf, 0.7, [&e](int i) { return 300.0 + 2500.0 * e(i) * e(i); });
  for (int i = 0; i < N; ++i) surf[static_cast<size_t>(i)] *= static_cast<float>(0.15 + 0.85 * e(i));
  Buf foam = WhiteNoise(N, rng);
  HighPass(foam, 4000);
  const int lag = Frames(0.4);
  for (int i = 0; i < N; ++i) foam[static_cast<size_t>(i)] *= static_cast<float>(0.1 * w(i + L - lag));
  Buf under = BrownNoise(N, rng);
  LowPass(under, 150);
  Buf b = surf;
  Mix(b, foam, 0, 1.0);
  Mix(b, under, 0, 0.2);
  return CrossfadeLoop(b, L);
}

Buf Drops() {
  Rng rng(3401);
  const double secs = 36.0;
  const int L = Frames(secs);
  Buf drips = Silence(secs);
  auto drop = [&](double at, double f0, double a) {
    const double d = rng.Range(18, 35);
    Buf e = Silence(0.15);
    AddSweptSine(
        e, 0, 0.15, [f0](double t) { return f0 * std::exp(16.0 * std::min(t, 0.03)); },
        [a, d](double t) { return a * std::min(1.0, t / 0.001) * std::exp(-t * d); });
    MixCircular(drips, e, Frames(at));
  };
  // Three places in the cave drip at their own unhurried pace, each a little unsteady,
  // with a pitch of its own; a few stray drops fall between them.
  const struct { double period, hz, amp; } spots[] = {{1.9, 1150, 0.45}, {3.1, 1750, 0.35}, {4.7, 950, 0.55}};
  for (const auto& s : spots)
    for (double t = rng.Range(0, s.period); t < secs; t += s.period * rng.Range(0.8, 1.25)) {
      const double hz = s.hz * rng.Range(0.96, 1.04);
      drop(t, hz, s.amp * rng.Range(0.8, 1.1));
    }
  for (int k = 0; k < 14; ++k) {
    const double t = rng.Range(0, secs), hz = rng.Range(900, 2200);
    drop(t, hz, rng.Range(0.2, 0.45));
  }
  Reverb(drips, 2.5, 0.45, true, 41);
  const int N = L + Frames(0.6);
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
  AttackDecay(thump, 0.0002, 0.008);
  LowPass(thump, 1200);
  Mix(e, thump, 0, amp * 0.15);
  FadeOut(e, 0.5);
  MixCircular(loop, e, at);
}

Buf Key() {
  Rng rng(3501);
  // Sixteen bars at 60 beats a minute: four times round C - Am - F - G, the tune walking
  // the pentatonic scale in a new way each time round, with rests to breathe.
  const double secs = 64.0;
  Buf b = Silence(secs);
  const int beat = Frames(1.0);
  const double bass[4] = {130.81, 110.0, 87.31, 98.0};
  const double chord[4][3] = {
      {261.63, 329.63, 392.0}, {220.0, 261.63, 329.63}, {220.0, 261.63, 349.23}, {246.94, 293.66, 392.0}};
  const double scale[] = {392.0, 440.0, 523.25, 587.33, 659.26, 783.99, 880.0};
  int step = 3;
  for (int bar = 0; bar < 16; ++bar) {
    const int c = bar % 4;
    const int at = bar * 4 * beat;
    PianoNote(b, at, bass[c], 0.32, rng);
    for (int n = 0; n < 3; ++n) PianoNote(b, at + Frames(0.02 * n), chord[c][n], 0.09, rng);  // rolled gently
    for (int half = 0; half < 8; ++half) {  // half-beats; about half of them sound
      if (rng.Uniform() < (half % 2 == 0 ? 0.4 : 0.65)) continue;
      step = std::clamp(step + static_cast<int>(std::lround(rng.Gauss() * 1.3)), 0, 6);
      const int when = at + half * beat / 2 + Frames(rng.Range(0, 0.02));
      const double amp = rng.Range(0.13, 0.24);
      PianoNote(b, when, scale[step], amp, rng);
    }
  }
  Reverb(b, 2.4, 0.32, true, 51);
  return b;
}

void Write(const assetgen::Context& ctx, const std::string& name, Buf b, double peakDb) {
  FinishClip(ctx.soundsDir(), name, std::move(b), true, peakDb);
}

}  // namespace

ASSETGEN_REGISTER("sounds/ambient_sounds", [](const assetgen::Context& ctx) {
  Write(ctx, "ambient_rain", Rain(), -3.0);
  Write(ctx, "ambient_fire", Fire(), -3.0);
  Write(ctx, "ambient_stars", Stars(), -4.0);
  Write(ctx, "ambient_sea", Sea(), -3.0);
  Write(ctx, "ambient_drops", Drops(), -3.0);
  Write(ctx, "ambient_key", Key(), -3.0);
});
