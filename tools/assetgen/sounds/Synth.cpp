/*
 * Turns seeded random numbers and sine partials into mono float buffers, shapes them in place with
 * filters, envelopes and reverb, and encodes the result as Ogg clips. A clip function creates an
 * Rng, fills buffers from it, layers them with the mixing calls and hands the sum to FinishClip,
 * which removes offset, sets the peak and writes. The Rng is the shared state: each draw moves it
 * on, so the order of calls decides the sound. Loops need the circular variants or CrossfadeLoop,
 * because the plain filters and fades treat start and end differently.
 */
#include "tools/assetgen/sounds/Synth.h"

#include "tools/assetgen/common/Ogg.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace synth {

// An xorshift step followed by a multiply. A state of zero would stay zero for good, so the state
// must be nonzero.
uint64_t Rng::Next() {
  s_ ^= s_ >> 12;
  s_ ^= s_ << 25;
  s_ ^= s_ >> 27;
  return s_ * 0x2545F4914F6CDD1Dull;
}

// Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53, so the result can
// be 0 but never 1.
double Rng::Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

double Rng::Gauss() {
  // Box-Muller transform. The floor keeps log() finite and limits the result to about 7.4 in size.
  double u = std::max(1e-12, Uniform());
  double v = Uniform();
  return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * kPi * v);
}

// Draws once per frame, so changing a length here also changes whatever is drawn later from the
// same rng.
Buf WhiteNoise(int frames, Rng& rng) {
  Buf b(static_cast<size_t>(frames));
  for (float& x : b) x = rng.White();
  return b;
}

Buf PinkNoise(int frames, Rng& rng) {
  // Paul Kellet's economy filter over white noise.
  Buf b(static_cast<size_t>(frames));
  double b0 = 0, b1 = 0, b2 = 0;
  for (float& x : b) {
    const double w = rng.White();
    b0 = 0.99765 * b0 + w * 0.0990460;
    b1 = 0.96300 * b1 + w * 0.2965164;
    b2 = 0.57000 * b2 + w * 1.0526913;
    x = static_cast<float>((b0 + b1 + b2 + w * 0.1848) * 0.25);
  }
  return b;
}

Buf BrownNoise(int frames, Rng& rng) {
  Buf b(static_cast<size_t>(frames));
  double y = 0;
  for (float& x : b) {
    // A leaky integrator: the 0.997 factor forgets old input over roughly 333 frames, so the sum
    // cannot wander off without limit.
    y = 0.997 * y + rng.White() * 0.06;
    x = static_cast<float>(y);
  }
  // Nothing below hearing: the integrator's infrasonic drift only wastes headroom.
  HighPass(b, 35.0);
  HighPass(b, 35.0);
  return b;
}

namespace {
// Divides everything by a0 up front, so Process needs no division and a0 need not be stored.
Biquad Make(double b0, double b1, double b2, double a0, double a1, double a2) {
  Biquad f;
  f.b0 = b0 / a0;
  f.b1 = b1 / a0;
  f.b2 = b2 / a0;
  f.a1 = a1 / a0;
  f.a2 = a2 / a0;
  return f;
}
// At half the sample rate sin(w) reaches zero and the poles lose their damping, so the limit stays
// below it: 19845 Hz at 44.1 kHz.
double ClampHz(double hz) { return std::clamp(hz, 10.0, kRate * 0.45); }
}  // namespace

Biquad Biquad::LowPass(double hz, double q) {
  const double w = 2 * kPi * ClampHz(hz) / kRate, c = std::cos(w), a = std::sin(w) / (2 * q);
  return Make((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + a, -2 * c, 1 - a);
}
Biquad Biquad::HighPass(double hz, double q) {
  const double w = 2 * kPi * ClampHz(hz) / kRate, c = std::cos(w), a = std::sin(w) / (2 * q);
  return Make((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + a, -2 * c, 1 - a);
}
Biquad Biquad::BandPass(double hz, double q) {
  const double w = 2 * kPi * ClampHz(hz) / kRate, c = std::cos(w), a = std::sin(w) / (2 * q);
  return Make(a, 0, -a, 1 + a, -2 * c, 1 - a);
}
Biquad Biquad::Peak(double hz, double q, double gainDb) {
  // Half the gain in dB, because A multiplies in the numerator and divides in the denominator,
  // giving A squared at the centre. For +6 dB, A is 1.41 and the peak gain about 2; for 0 dB both
  // halves match and the signal passes unchanged.
  const double A = std::pow(10.0, gainDb / 40.0);
  const double w = 2 * kPi * ClampHz(hz) / kRate, c = std::cos(w), a = std::sin(w) / (2 * q);
  return Make(1 + a * A, -2 * c, 1 - a * A, 1 + a / A, -2 * c, 1 - a / A);
}

float Biquad::Process(float x) {
  // Transposed direct form II.
  const double y = b0 * x + z1;
  // Must come before the z2 update, since it needs z2 from the previous sample.
  z1 = b1 * x - a1 * y + z2;
  z2 = b2 * x - a2 * y;
  return static_cast<float>(y);
}

// Takes the filter by value, so state does not carry from one buffer to the next, nor from a
// loop's end to its start.
static void Run(Buf& b, Biquad f) {
  for (float& x : b) x = f.Process(x);
}
void LowPass(Buf& b, double hz, double q) { Run(b, Biquad::LowPass(hz, q)); }
void HighPass(Buf& b, double hz, double q) { Run(b, Biquad::HighPass(hz, q)); }
void BandPass(Buf& b, double hz, double q) { Run(b, Biquad::BandPass(hz, q)); }
void PeakEq(Buf& b, double hz, double q, double gainDb) { Run(b, Biquad::Peak(hz, q, gainDb)); }

void RingModes(Buf& out, int offset, const Buf& excitation, const std::vector<Mode>& modes) {
  for (const Mode& m : modes) {
    // Two-pole resonator: pole radius from the decay time, unity gain at resonance.
    const double r = std::pow(10.0, -3.0 / (m.decay * kRate));
    const double w = 2 * kPi * m.hz / kRate;
    const double a1 = -2 * r * std::cos(w), a2 = r * r;
    const double norm = (1 - r) * m.gain * 2.0;
    double y1 = 0, y2 = 0;
    const int tail = static_cast<int>(m.decay * kRate);
    // Keeps running on zero input after the excitation ends, so its last sample still rings for a
    // full decay time.
    const int n = static_cast<int>(excitation.size()) + tail;
    for (int i = 0; i < n; ++i) {
      const int j = offset + i;
      if (j >= static_cast<int>(out.size())) break;
      const double x = i < static_cast<int>(excitation.size()) ? excitation[static_cast<size_t>(i)] : 0.0;
      const double y = norm * x - a1 * y1 - a2 * y2;
      y2 = y1;
      y1 = y;
      // Frames before the buffer are computed but not written, which keeps the resonator state
      // right when offset is negative.
      if (j >= 0) out[static_cast<size_t>(j)] += static_cast<float>(y);
    }
  }
}

// Computes each decaying sine directly instead of filtering. The envelope falls to a thousandth
// (60 dB) at m.decay seconds, where the mode stops; 0.5 s at 44.1 kHz is 22050 frames. Modes add
// to what is already in the buffer and are cut at its ends.
void AddModes(Buf& out, int offset, const std::vector<Mode>& modes, double phase) {
  for (const Mode& m : modes) {
    const int n = static_cast<int>(m.decay * kRate);
    const double k = std::log(1000.0) / (m.decay * kRate);
    const double w = 2 * kPi * m.hz / kRate;
    for (int i = 0; i < n; ++i) {
      const int j = offset + i;
      if (j >= static_cast<int>(out.size())) break;
      if (j < 0) continue;
      out[static_cast<size_t>(j)] += static_cast<float>(m.gain * std::exp(-k * i) * std::sin(w * i + phase));
    }
  }
}

void ExpDecay(Buf& b, double seconds60dB, int from) {
  const double k = std::log(1000.0) / (seconds60dB * kRate);
  for (size_t i = static_cast<size_t>(std::max(0, from)); i < b.size(); ++i)
    b[i] *= static_cast<float>(std::exp(-k * static_cast<double>(i - static_cast<size_t>(from))));
}

// The ramp starts at 0 and the decay takes over at frame a with gain 1, so the two meet without a
// step. At least one frame of attack avoids dividing by zero.
void AttackDecay(Buf& b, double attack, double decay60dB) {
  const int a = std::max(1, Frames(attack));
  for (int i = 0; i < a && i < static_cast<int>(b.size()); ++i) b[static_cast<size_t>(i)] *= static_cast<float>(i) / a;
  ExpDecay(b, decay60dB, a);
}

void FadeIn(Buf& b, double seconds) {
  const int n = std::min(static_cast<int>(b.size()), std::max(1, Frames(seconds)));
  for (int i = 0; i < n; ++i) b[static_cast<size_t>(i)] *= static_cast<float>(0.5 - 0.5 * std::cos(kPi * i / n));
}

// Uses i + 1 where FadeIn uses i, so the very last sample is multiplied by 0 and the clip ends in
// silence.
void FadeOut(Buf& b, double seconds) {
  const int n = std::min(static_cast<int>(b.size()), std::max(1, Frames(seconds)));
  const size_t s = b.size() - static_cast<size_t>(n);
  for (int i = 0; i < n; ++i)
    b[s + static_cast<size_t>(i)] *= static_cast<float>(0.5 + 0.5 * std::cos(kPi * (i + 1) / n));
}

void Mix(Buf& dst, const Buf& src, int offset, double gain) {
  for (size_t i = 0; i < src.size(); ++i) {
    const long j = offset + static_cast<long>(i);
    if (j < 0) continue;
    if (j >= static_cast<long>(dst.size())) break;
    dst[static_cast<size_t>(j)] += static_cast<float>(src[i] * gain);
  }
}

// Wraps what passes the end back to the start, so a note's ring crosses the loop point. The
// remainder keeps the sign of a negative offset, hence the correction: -30 in 100 frames lands on
// 70. A source longer than dst overlaps itself; dst must not be empty.
void MixCircular(Buf& dst, const Buf& src, int offset, double gain) {
  const long n = static_cast<long>(dst.size());
  for (size_t i = 0; i < src.size(); ++i) {
    long j = (offset + static_cast<long>(i)) % n;
    if (j < 0) j += n;
    dst[static_cast<size_t>(j)] += static_cast<float>(src[i] * gain);
  }
}

void Scale(Buf& b, double gain) {
  for (float& x : b) x = static_cast<float>(x * gain);
}

void Modulate(Buf& b, const Buf& mod, double base, double depth) {
  const size_t n = std::min(b.size(), mod.size());
  for (size_t i = 0; i < n; ++i) b[i] *= static_cast<float>(base + depth * mod[i]);
}

float PeakOf(const Buf& b) {
  float p = 0;
  for (float x : b) p = std::max(p, std::fabs(x));
  return p;
}

double RmsOf(const Buf& b) {
  double s = 0;
  for (float x : b) s += static_cast<double>(x) * x;
  return b.empty() ? 0.0 : std::sqrt(s / static_cast<double>(b.size()));
}

void NormalizePeak(Buf& b, double peakDb) {
  const float p = PeakOf(b);
  // A silent buffer is left alone, as there is no peak to divide by. A target of -6 dB gives a
  // peak of about 0.5.
  if (p > 0) Scale(b, std::pow(10.0, peakDb / 20.0) / p);
}

void RemoveDc(Buf& b) {
  double m = 0;
  for (float x : b) m += x;
  m /= std::max<size_t>(1, b.size());
  for (float& x : b) x = static_cast<float>(x - m);
}

// A one-pole high-pass that follows a changing offset, where RemoveDc subtracts one constant. Its
// state starts at zero, so it would disturb a loop's seam.
void DcBlock(Buf& b, double hz) {
  const double r = std::exp(-2 * kPi * hz / kRate);
  double x1 = 0, y1 = 0;
  for (float& x : b) {
    const double y = x - x1 + r * y1;
    x1 = x;
    y1 = y;
    x = static_cast<float>(y);
  }
}

// Dividing by tanh(drive) keeps full scale at full scale while quieter samples rise: with drive 2,
// 0.5 becomes about 0.79. Drive must not be zero.
void SoftSaturate(Buf& b, double drive) {
  const double norm = std::tanh(drive);
  for (float& x : b) x = static_cast<float>(std::tanh(drive * x) / norm);
}

// Fades the frames after loopFrames out over the loop's head. The first output frame is then
// nearly b[loopFrames], the natural successor of the last one. The tail should be no longer than
// the loop, or the fade is cut short.
Buf CrossfadeLoop(const Buf& b, int loopFrames) {
  const int x = static_cast<int>(b.size()) - loopFrames;
  if (x <= 0) throw std::runtime_error("CrossfadeLoop: no tail to fade");
  Buf out(b.begin(), b.begin() + loopFrames);
  for (int i = 0; i < x && i < loopFrames; ++i) {
    const double t = (i + 0.5) / x;
    // The squares of the two gains sum to 1, which holds the level steady for unrelated material
    // such as noise.
    const double fadeIn = std::sin(0.5 * kPi * t), fadeOut = std::cos(0.5 * kPi * t);
    out[static_cast<size_t>(i)] =
        static_cast<float>(b[static_cast<size_t>(i)] * fadeIn + b[static_cast<size_t>(loopFrames + i)] * fadeOut);
  }
  return out;
}

namespace {
// A feedback delay with a low-pass in its loop, so highs die faster than lows on each trip. It
// reads the oldest sample before overwriting it, making the delay line.size() frames.
struct Comb {
  std::vector<float> line;
  size_t pos = 0;
  double feedback = 0.8, damp = 0.3, store = 0;
  float Process(float x) {
    const float y = line[pos];
    store = y * (1 - damp) + store * damp;
    line[pos] = static_cast<float>(x + store * feedback);
    pos = (pos + 1) % line.size();
    return y;
  }
};
struct Allpass {
  std::vector<float> line;
  size_t pos = 0;
  float Process(float x) {
    const float b = line[pos];
    const float y = -x + b;
    line[pos] = x + b * 0.5f;
    pos = (pos + 1) % line.size();
    return y;
  }
};
}  // namespace

// Averages four parallel combs, then runs the two Allpass stages in series to thicken the echoes.
// The seed only shifts the comb delays by up to 3 percent. The buffer never grows, so a one-shot
// needs spare length for its tail.
void Reverb(Buf& b, double roomSeconds, double wet, bool circular, uint64_t seed) {
  Rng rng(seed);
  const double baseDelays[4] = {0.0297, 0.0371, 0.0411, 0.0437};
  std::vector<Comb> combs(4);
  for (int i = 0; i < 4; ++i) {
    const double d = baseDelays[i] * rng.Range(0.97, 1.03);
    combs[static_cast<size_t>(i)].line.assign(static_cast<size_t>(d * kRate), 0.0f);
    // Feedback for the requested decay time (60 dB over roomSeconds).
    combs[static_cast<size_t>(i)].feedback = std::pow(10.0, -3.0 * d / roomSeconds);
    combs[static_cast<size_t>(i)].damp = 0.35;
  }
  std::vector<Allpass> aps(2);
  aps[0].line.assign(static_cast<size_t>(0.005 * kRate), 0.0f);
  aps[1].line.assign(static_cast<size_t>(0.0017 * kRate), 0.0f);
  const Buf dry = b;
  Buf wetBuf(b.size(), 0.0f);
  const int passes = circular ? 2 : 1;
  // The second pass overwrites the first but starts with full delay lines, so a loop's opening
  // carries the reverb of its end.
  for (int p = 0; p < passes; ++p) {
    for (size_t i = 0; i < dry.size(); ++i) {
      double s = 0;
      for (Comb& c : combs) s += c.Process(dry[i]);
      float y = static_cast<float>(s * 0.25);
      for (Allpass& a : aps) y = a.Process(y);
      wetBuf[i] = y;
    }
  }
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<float>(dry[i] * (1 - wet) + wetBuf[i] * wet);
}

void WriteClip(const std::filesystem::path& dir, const std::string& name, const Buf& b, bool loop) {
  std::filesystem::create_directories(dir);
  assetgen::OggOptions options;
  options.loop = loop;
  options.quality = static_cast<double>(b.size()) > kLongClipSeconds * kRate ? kLongOggQuality : kOggQuality;
  assetgen::WriteOgg((dir / (name + ".ogg")).string(), b, kRate, options);
}

void FinishClip(const std::filesystem::path& dir, const std::string& name, Buf b, bool loop, double peakDb) {
  if (loop) {
    RemoveDc(b);
  } else {
    // Only one-shots get the filter and the fade, which would break a loop's seam. The fade
    // follows RemoveDc, because subtracting the mean afterwards would lift the final zero.
    DcBlock(b, 15.0);
    RemoveDc(b);
    FadeOut(b, 0.004);
  }
  // Comes after the steps above because they can change the peak.
  NormalizePeak(b, peakDb);
  WriteClip(dir, name, b, loop);
}

Buf SlowRandom(int frames, double hz, Rng& rng) {
  // Random points every 1/hz seconds joined by cosine curves.
  const int step = std::max(1, static_cast<int>(kRate / hz));
  Buf b(static_cast<size_t>(frames));
  double a = rng.White(), c = rng.White();
  for (int i = 0; i < frames; ++i) {
    const int k = i % step;
    // The old target becomes the new start, so segments join without a jump. Frame 0 is skipped
    // because both points are already drawn.
    if (k == 0 && i > 0) {
      a = c;
      c = rng.White();
    }
    const double t = 0.5 - 0.5 * std::cos(kPi * k / step);
    b[static_cast<size_t>(i)] = static_cast<float>(a + (c - a) * t);
  }
  return b;
}

Buf Tick(Rng& rng, double seconds, double highPassHz) {
  Buf t = WhiteNoise(std::max(1, Frames(seconds)), rng);
  AttackDecay(t, 0.0002, seconds);
  // Filtering after the envelope also removes low frequencies that the sharp attack adds.
  HighPass(t, highPassHz);
  return t;
}

// Higher partials are quieter and die sooner: with a decay of 1 s they last 0.5, 0.3 and 0.15 s,
// so the tone mellows to its fundamental.
void Chime(Buf& b, int at, double hz, double decay, double amp) {
  AddModes(b, at,
           {{hz, decay, amp},
            {hz * 2.0, decay * 0.5, amp * 0.3},
            {hz * 3.0, decay * 0.3, amp * 0.12},
            {hz * 4.2, decay * 0.15, amp * 0.06}});
}

}  // namespace synth
