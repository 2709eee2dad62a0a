// Small signal analysis for the sound-set tests: level, DC, envelope and spectrum of a
// decoded mono clip, and how its loop seam compares with its ordinary steps.
#pragma once
#include <string>
#include <vector>

namespace engine::audiotest {

struct ClipStats {
  double seconds = 0;
  double peak = 0;       // linear, 0..1
  double peakDb = -200;  // dBFS
  double rms = 0;
  double dc = 0;                  // mean
  double attack = 0;              // seconds from start to 90 % of the 5 ms envelope's maximum
  double decay20 = 0;             // seconds from the envelope's maximum until it is 20 dB lower for good
  double envelopeSpread = 0;      // deviation / mean of the 50 ms RMS windows (0 = steady)
  double centroidHz = 0;          // spectral centroid of the whole clip
  double flatness = 0;            // spectral flatness, 20 Hz..16 kHz: ~0.5+ noise, near 0 tones
  double band[4] = {0, 0, 0, 0};  // energy share < 250 Hz, 250-1000, 1000-4000, > 4000
  double dominantHz = 0;          // strongest spectral bin
  double seamJump = 0;            // |x[0] - x[n-1]|
  double stepP99 = 0;             // 99th percentile of |x[i+1] - x[i]|
  double stepMedian = 0;
  double slowModHz = 0;  // strongest envelope modulation between 0.1 and 2 Hz (0 if weak)
};

ClipStats Analyse(const std::vector<float>& mono, int sampleRate);
// Fraction of energy from lo to hi Hz (whole clip).
double BandShare(const std::vector<float>& mono, int sampleRate, double lo, double hi);
std::string Describe(const std::string& name, const ClipStats& s, bool loop);

}  // namespace engine::audiotest
