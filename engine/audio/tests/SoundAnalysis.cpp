/*
 * Measures a decoded mono clip's level, envelope, spectrum and loop seam, and prints the results
 * as one table row. Analyse works in three stages: sums over the samples, RMS windows for the
 * envelope, then the averaged spectrum from PowerSpectrum, which runs Fft on each frame. BandShare
 * takes its energy fraction from that same spectrum. Nothing is kept between calls, so calls may
 * come in any order.
 */
#include "SoundAnalysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>

namespace engine::audiotest {
namespace {

using Complex = std::complex<double>;

// In-place radix-2 transform without scaling. The length must be a power of two, because each pass
// joins halves of equal size.
void Fft(std::vector<Complex>& a) {
  const size_t n = a.size();
  // Bit-reversal reordering: j counts up from its top bit while i counts from the bottom. With n =
  // 8, i = 1 pairs with j = 4 and i = 3 with j = 6. Swapping only when i < j keeps a pair from
  // being swapped back.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const double ang = -2 * std::numbers::pi / static_cast<double>(len);
    const Complex wl(std::cos(ang), std::sin(ang));
    for (size_t i = 0; i < n; i += len) {
      Complex w(1);
      for (size_t k = 0; k < len / 2; ++k) {
        const Complex u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= wl;
      }
    }
  }
}

// Welch power spectrum with 8192-point Hann frames (half overlap). The first frame is
// centred on the first sample, so a short clip's attack is not hidden by the window.
std::vector<double> PowerSpectrum(const std::vector<float>& x, size_t& nfft) {
  nfft = 8192;
  std::vector<double> power(nfft / 2 + 1, 0.0);
  std::vector<Complex> frame(nfft);
  const long hop = static_cast<long>(nfft / 2);
  const long size = static_cast<long>(x.size());
  int frames = 0;
  // Starts at -4096, so half of the first frame is padding, and runs until a frame would start
  // past the end. Samples outside the clip count as zero; an empty clip yields one silent frame.
  for (long start = -hop; start < size; start += hop) {
    for (size_t i = 0; i < nfft; ++i) {
      const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(nfft));
      const long j = start + static_cast<long>(i);
      frame[i] = j >= 0 && j < size ? x[static_cast<size_t>(j)] * w : 0.0;
    }
    Fft(frame);
    for (size_t k = 0; k <= nfft / 2; ++k) power[k] += std::norm(frame[k]);
    ++frames;
  }
  for (double& p : power) p /= std::max(1, frames);
  return power;
}

std::vector<double> RmsWindows(const std::vector<float>& x, size_t window) {
  std::vector<double> out;
  // A partial window at the end is dropped, so a clip shorter than one window gives an empty
  // result. The window must be at least 1, since it is also the step.
  for (size_t s = 0; s + window <= x.size(); s += window) {
    double e = 0;
    for (size_t i = s; i < s + window; ++i) e += static_cast<double>(x[i]) * x[i];
    out.push_back(std::sqrt(e / static_cast<double>(window)));
  }
  return out;
}

}  // namespace

double BandShare(const std::vector<float>& mono, int sampleRate, double lo, double hi) {
  size_t nfft = 0;
  std::vector<double> p = PowerSpectrum(mono, nfft);
  double total = 0, in = 0;
  // Bin 0 is skipped so that a DC offset does not count as energy. The range includes lo but not
  // hi, so adjoining bands share no bin.
  for (size_t k = 1; k < p.size(); ++k) {
    const double hz = static_cast<double>(k) * sampleRate / static_cast<double>(nfft);
    total += p[k];
    if (hz >= lo && hz < hi) in += p[k];
  }
  return total > 0 ? in / total : 0.0;
}

ClipStats Analyse(const std::vector<float>& x, int rate) {
  ClipStats s;
  if (x.empty() || rate <= 0) return s;
  const size_t n = x.size();
  s.seconds = static_cast<double>(n) / rate;
  double sum = 0, sq = 0;
  for (float v : x) {
    s.peak = std::max(s.peak, static_cast<double>(std::fabs(v)));
    sum += v;
    sq += static_cast<double>(v) * v;
  }
  s.peakDb = s.peak > 0 ? 20 * std::log10(s.peak) : -200;
  s.dc = sum / static_cast<double>(n);
  s.rms = std::sqrt(sq / static_cast<double>(n));

  // Envelope: 5 ms RMS windows.
  const std::vector<double> env = RmsWindows(x, static_cast<size_t>(rate / 200));
  if (!env.empty()) {
    const size_t top = static_cast<size_t>(std::max_element(env.begin(), env.end()) - env.begin());
    const double maxEnv = env[top];
    size_t a = 0;
    while (a < env.size() && env[a] < 0.9 * maxEnv) ++a;
    s.attack = static_cast<double>(a) * 0.005;
    size_t last = top;
    // Scans to the end instead of stopping at the first quiet window, so a late rebound above a
    // tenth of the maximum extends the decay. A top of 2 and a last of 5 give 4 windows, or 0.02
    // s.
    for (size_t i = top; i < env.size(); ++i)
      if (env[i] > maxEnv * 0.1) last = i;
    s.decay20 = static_cast<double>(last + 1 - top) * 0.005;
  }
  const std::vector<double> slow = RmsWindows(x, static_cast<size_t>(rate / 20));
  if (slow.size() > 1) {
    double m = 0, v = 0;
    for (double e : slow) m += e;
    m /= static_cast<double>(slow.size());
    for (double e : slow) v += (e - m) * (e - m);
    s.envelopeSpread = m > 0 ? std::sqrt(v / static_cast<double>(slow.size())) / m : 0;
    // Slow modulation: the envelope's strongest component between 0.1 and 2 Hz, taken as
    // periodic over the clip (loops are).
    const double windowsPerSecond = 20.0;
    double best = 0, bestHz = 0, total = 0;
    for (double e : slow) total += (e - m) * (e - m);
    const size_t w = slow.size();
    // Only whole cycles per clip are tried, which suits a loop. A 10 s clip has 200 windows, so 2
    // cycles mean 0.2 Hz and the limit of 20 means 2 Hz.
    for (int cycles = 1; cycles <= static_cast<int>(w / 10); ++cycles) {
      const double hz = cycles * windowsPerSecond / static_cast<double>(w);
      if (hz < 0.1 || hz > 2.0) continue;
      Complex c = 0;
      for (size_t i = 0; i < w; ++i)
        c += (slow[i] - m) *
             std::polar(1.0, -2 * std::numbers::pi * cycles * static_cast<double>(i) / static_cast<double>(w));
      // Normalised so that a pure sine envelope scores 1; a best share of 0.3 or less is reported
      // as no modulation.
      const double share = 2 * std::norm(c) / (static_cast<double>(w) * std::max(1e-12, total));
      if (share > best) {
        best = share;
        bestHz = hz;
      }
    }
    s.slowModHz = best > 0.3 ? bestHz : 0.0;
  }

  size_t nfft = 0;
  const std::vector<double> p = PowerSpectrum(x, nfft);
  double total = 0, weighted = 0, logSum = 0, linSum = 0, best = 0;
  int flatBins = 0;
  for (size_t k = 1; k < p.size(); ++k) {
    const double hz = static_cast<double>(k) * rate / static_cast<double>(nfft);
    total += p[k];
    weighted += p[k] * hz;
    const int b = hz < 250 ? 0 : hz < 1000 ? 1 : hz < 4000 ? 2 : 3;
    s.band[b] += p[k];
    if (p[k] > best) {
      best = p[k];
      s.dominantHz = hz;
    }
    if (hz >= 20 && hz <= 16000) {
      // The small offset keeps the logarithm finite for empty bins. Flatness is the geometric mean
      // over the arithmetic mean.
      logSum += std::log(p[k] + 1e-20);
      linSum += p[k];
      ++flatBins;
    }
  }
  if (total > 0) {
    s.centroidHz = weighted / total;
    for (double& b : s.band) b /= total;
  }
  if (flatBins > 0 && linSum > 0) s.flatness = std::exp(logSum / flatBins) / (linSum / flatBins);

  std::vector<double> steps;
  steps.reserve(n);
  for (size_t i = 1; i < n; ++i) steps.push_back(std::fabs(static_cast<double>(x[i]) - x[i - 1]));
  if (!steps.empty()) {
    std::vector<double> sorted = steps;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
    s.stepMedian = sorted[sorted.size() / 2];
    // With 250 steps this picks index 247. Reusing the partly sorted copy is fine, as nth_element
    // only reorders it.
    const size_t k99 = std::min(sorted.size() - 1, static_cast<size_t>(0.99 * static_cast<double>(sorted.size())));
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(k99), sorted.end());
    s.stepP99 = sorted[k99];
  }
  s.seamJump = std::fabs(static_cast<double>(x.front()) - x.back());
  return s;
}

std::string Describe(const std::string& name, const ClipStats& s, bool loop) {
  char line[400];
  // Output longer than the buffer is cut off, still terminated.
  std::snprintf(
      line, sizeof(line),
      "| %-18s | %6.2f s | %6.1f dB | %-4s | dc %+.5f | att %5.3f | dec20 %5.2f | spread %4.2f | cent %5.0f | "
      "flat %4.2f | bands %2.0f/%2.0f/%2.0f/%2.0f | dom %5.0f | mod %4.2f | seam %.4f / p99 %.4f |",
      name.c_str(), s.seconds, s.peakDb, loop ? "loop" : "-", s.dc, s.attack, s.decay20, s.envelopeSpread, s.centroidHz,
      s.flatness, s.band[0] * 100, s.band[1] * 100, s.band[2] * 100, s.band[3] * 100, s.dominantHz, s.slowModHz,
      s.seamJump, s.stepP99);
  return line;
}

}  // namespace engine::audiotest
