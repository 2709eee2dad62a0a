// Sound synthesis toolkit for assetgen: noise, filters, resonators, envelopes,
// oscillators, loop making and Ogg Vorbis output. Mono, 44.1 kHz, deterministic (every
// random source takes a seed).
#pragma once
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace synth {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

using Buf = std::vector<float>;

inline int Frames(double seconds) { return static_cast<int>(seconds * kRate + 0.5); }
inline Buf Silence(double seconds) { return Buf(static_cast<size_t>(Frames(seconds)), 0.0f); }

// Small, fast, seedable generator (xorshift64*).
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) { Next(); }
  uint64_t Next();
  double Uniform();  // [0, 1)
  double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
  double Gauss();  // mean 0, deviation 1
  float White() { return static_cast<float>(Uniform() * 2.0 - 1.0); }

 private:
  uint64_t s_;
};

// --- noise
Buf WhiteNoise(int frames, Rng& rng);
Buf PinkNoise(int frames, Rng& rng);
Buf BrownNoise(int frames, Rng& rng);  // integrated white, high-passed at 35 Hz

// --- filters (RBJ biquads, in place). Time-varying versions take a cutoff per frame.
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double z1 = 0, z2 = 0;
  static Biquad LowPass(double hz, double q = 0.7071);
  static Biquad HighPass(double hz, double q = 0.7071);
  static Biquad BandPass(double hz, double q);  // 0 dB peak
  static Biquad Peak(double hz, double q, double gainDb);
  float Process(float x);
};
void LowPass(Buf& b, double hz, double q = 0.7071);
void HighPass(Buf& b, double hz, double q = 0.7071);
void BandPass(Buf& b, double hz, double q);
void PeakEq(Buf& b, double hz, double q, double gainDb);
// Band-pass whose centre follows hz(i) (recomputed every 32 frames).
template <class F>
void SweepBandPass(Buf& b, double q, F hzAt) {
  Biquad f;
  for (size_t i = 0; i < b.size(); ++i) {
    if (i % 32 == 0) {
      Biquad n = Biquad::BandPass(hzAt(static_cast<int>(i)), q);
      n.z1 = f.z1;
      n.z2 = f.z2;
      f = n;
    }
    b[i] = f.Process(b[i]);
  }
}
template <class F>
void SweepLowPass(Buf& b, double q, F hzAt) {
  Biquad f;
  for (size_t i = 0; i < b.size(); ++i) {
    if (i % 32 == 0) {
      Biquad n = Biquad::LowPass(hzAt(static_cast<int>(i)), q);
      n.z1 = f.z1;
      n.z2 = f.z2;
      f = n;
    }
    b[i] = f.Process(b[i]);
  }
}

// --- resonators and modal bodies
struct Mode {
  double hz;     // frequency
  double decay;  // seconds to fall by 60 dB
  double gain;
};
// Rings the modes with an excitation (added into out at offset).
void RingModes(Buf& out, int offset, const Buf& excitation, const std::vector<Mode>& modes);
// Sum of exponentially decaying sines started at offset (a struck object).
void AddModes(Buf& out, int offset, const std::vector<Mode>& modes, double phase = 0.0);

// --- oscillators
// A sine whose frequency follows hz(t seconds) and amplitude amp(t); added at offset.
template <class FHz, class FAmp>
void AddSweptSine(Buf& out, int offset, double seconds, FHz hz, FAmp amp, double phase = 0.0) {
  const int n = Frames(seconds);
  double ph = phase;
  for (int i = 0; i < n; ++i) {
    const int j = offset + i;
    if (j < 0) continue;
    if (j >= static_cast<int>(out.size())) break;
    const double t = static_cast<double>(i) / kRate;
    out[static_cast<size_t>(j)] += static_cast<float>(amp(t) * std::sin(ph));
    ph += 2.0 * kPi * hz(t) / kRate;
  }
}

// --- envelopes (multiply in place)
void ExpDecay(Buf& b, double seconds60dB, int from = 0);
void AttackDecay(Buf& b, double attack, double decay60dB);  // linear rise, exponential fall
void FadeIn(Buf& b, double seconds);
void FadeOut(Buf& b, double seconds);

// --- mixing and levels
void Mix(Buf& dst, const Buf& src, int offset, double gain = 1.0);
void MixCircular(Buf& dst, const Buf& src, int offset, double gain = 1.0);  // wraps past the end
void Scale(Buf& b, double gain);
// b[i] *= base + depth * mod[i]: a slow modulator (SlowRandom) breathing in a layer.
void Modulate(Buf& b, const Buf& mod, double base, double depth);
float PeakOf(const Buf& b);
double RmsOf(const Buf& b);
void NormalizePeak(Buf& b, double peakDb);
void RemoveDc(Buf& b);  // subtracts the mean (keeps loops seamless)
void DcBlock(Buf& b, double hz = 20.0);
void SoftSaturate(Buf& b, double drive);

// --- loops
// Turns a buffer of loopFrames + crossfade frames into a seamless loop of loopFrames: the
// tail past the loop is faded into the head with equal-power curves.
Buf CrossfadeLoop(const Buf& b, int loopFrames);
// A small Schroeder reverb. With `circular`, the input is treated as one period of a
// loop: the reverb runs over it twice and keeps the second pass, so its tail wraps.
void Reverb(Buf& b, double roomSeconds, double wet, bool circular, uint64_t seed);

// --- output
// Writes OUT/NAME.ogg (Ogg Vorbis, mono); a loop is marked as the whole clip
// (tools/assetgen/common/Ogg.h says how its seam is kept). Short clips are coded at
// kOggQuality, which keeps their peaks and seams where the sound-set tests want them;
// clips over kLongClipSeconds (ambient beds, music: most of the bytes) at kLongOggQuality.
constexpr float kOggQuality = 0.2f;
constexpr float kLongOggQuality = 0.0f;
constexpr double kLongClipSeconds = 10.0;
void WriteClip(const std::filesystem::path& dir, const std::string& name, const Buf& b, bool loop);
// The last steps of every clip: DC removed (blocked for one-shots, mean for loops, so the
// seam stays put), a one-shot's last 4 ms faded, the peak set to peakDb, then written.
void FinishClip(const std::filesystem::path& dir, const std::string& name, Buf b, bool loop, double peakDb);
// Smoothed random control signal in [-1, 1], roughly `hz` wiggles a second.
Buf SlowRandom(int frames, double hz, Rng& rng);

// sin of `cycles` whole turns over a loop of L frames, at frame i.
inline double Wave(int i, int L, double cycles, double phase = 0.0) {
  return std::sin(2 * kPi * cycles * i / L + phase);
}
// A short, sharp broadband tick (the contact of two hard things).
Buf Tick(Rng& rng, double seconds, double highPassHz);
// A bell-like mallet note added at frame `at`: a few partials, the high ones dying first.
void Chime(Buf& b, int at, double hz, double decay, double amp);

}  // namespace synth
