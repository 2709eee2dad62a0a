// The background music loop: 8 bars at 90 BPM in C major, electric-piano chords, a soft
// bass, a pentatonic mallet melody and a quiet shaker. Every note is mixed circularly and
// the reverb runs over the loop twice, so the end flows into the start. (The list of every
// clip is at the top of Sounds.cpp.)
#include <algorithm>
#include <cmath>

#include "tools/assetgen/Generator.h"
#include "tools/assetgen/sounds/Synth.h"

namespace {

using namespace synth;

double Midi(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Two-operator FM: a bell-ish attack that mellows as the index falls.
Buf EPiano(double hz, double seconds, double amp) {
  Buf e = Silence(seconds);
  const int n = static_cast<int>(e.size());
  double pc = 0, pm = 0;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double env = std::min(1.0, t / 0.004) * std::exp(-t * 1.6);
    const double index = 0.2 + 1.3 * std::exp(-t * 6.0);
    e[static_cast<size_t>(i)] = static_cast<float>(amp * env * std::sin(pc + index * std::sin(pm)));
    pc += 2 * kPi * hz / kRate;
    pm += 2 * kPi * hz / kRate;
  }
  FadeOut(e, 0.3);
  return e;
}

Buf Bass(double hz, double seconds, double amp) {
  Buf e = Silence(seconds);
  AddSweptSine(
      e, 0, seconds, [hz](double) { return hz; },
      [amp](double t) { return amp * std::min(1.0, t / 0.01) * std::exp(-t * 2.0); });
  AddSweptSine(
      e, 0, seconds, [hz](double) { return 2 * hz; },
      [amp](double t) { return 0.3 * amp * std::min(1.0, t / 0.01) * std::exp(-t * 4.0); });
  FadeOut(e, 0.2);
  return e;
}

Buf Mallet(double hz, double amp) {
  Buf e = Silence(1.2);
  AddModes(e, 0, {{hz, 1.1, amp}, {hz * 4.0, 0.25, amp * 0.25}, {hz * 10.0, 0.05, amp * 0.05}});
  FadeOut(e, 0.2);
  return e;
}

Buf MusicLoop() {
  Rng rng(4001);
  const int beat = 29400;  // 90 BPM at 44.1 kHz: exactly two thirds of a second
  const int bars = 8;
  Buf b(static_cast<size_t>(beat * 4 * bars), 0.0f);
  // Cmaj7, Am7, Fmaj7, G6: two bars each.
  const int chords[4][4] = {{48, 52, 55, 59}, {45, 48, 52, 55}, {41, 45, 48, 52}, {43, 47, 50, 52}};
  const int roots[4] = {36, 33, 29, 31};
  for (int bar = 0; bar < bars; ++bar) {
    const int c = bar / 2;
    for (int half = 0; half < 2; ++half) {
      const int at = (bar * 4 + half * 2) * beat;
      for (int k = 0; k < 4; ++k)
        MixCircular(b, EPiano(Midi(chords[c][k] + 12), 2.4, 0.09), at + k * 300);  // a gentle strum
      MixCircular(b, Bass(Midi(roots[c]), 1.3, 0.12), at);
    }
  }
  // The melody: C major pentatonic around C5, on eighths, with rests; a phrase of two bars
  // played four times with the last bar of each pass varied.
  const int penta[] = {72, 74, 76, 79, 81, 84};
  int idx = 2;
  for (int bar = 0; bar < bars; ++bar) {
    Rng phrase(4100 + static_cast<uint64_t>(bar % 2 == 0 ? 0 : bar));
    for (int e = 0; e < 8; ++e) {
      if (phrase.Uniform() < 0.45) continue;
      idx = std::clamp(idx + static_cast<int>(phrase.Range(-2, 3)), 0, 5);
      const int at = (bar * 8 + e) * beat / 2;
      MixCircular(b, Mallet(Midi(penta[idx]), phrase.Range(0.12, 0.2)), at);
    }
  }
  // A soft shaker on the off-beats.
  for (int e = 0; e < bars * 8; ++e) {
    if (e % 2 == 0) continue;
    Buf s = WhiteNoise(Frames(0.05), rng);
    AttackDecay(s, 0.005, 0.04);
    HighPass(s, 6000);
    MixCircular(b, s, e * beat / 2, 0.05);
  }
  Reverb(b, 1.8, 0.25, true, 61);
  return b;
}

}  // namespace

ASSETGEN_REGISTER("sounds/music", [](const assetgen::Context& ctx) {
  FinishClip(ctx.soundsDir(), "music_loop", MusicLoop(), true, -3.0);
});
