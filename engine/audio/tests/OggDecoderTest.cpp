// [OggDecoder] clips made with assetgen's encoder come back at their length, close to what
// went in, with their loop cut out exactly; damaged files are refused or played as far as
// they go, never read past.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/audio/OggDecoder.h"
#include "tools/assetgen/common/Ogg.h"

namespace engine {
namespace {

constexpr int kRate = 44100;

// A chord with a little noise: something the codec has to work on.
std::vector<float> Chord(int frames) {
  std::vector<float> s(static_cast<size_t>(frames));
  uint32_t r = 7;
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    r = r * 1664525u + 1013904223u;
    const double noise = (static_cast<double>(r >> 8) / 16777216.0 - 0.5) * 0.02;
    s[static_cast<size_t>(i)] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 441.0 * t) +
                                                   0.15 * std::sin(2 * std::numbers::pi * 661.5 * t) + noise);
  }
  return s;
}

// Signal-to-error ratio of b against a, in dB.
double SnrDb(const std::vector<float>& a, const std::vector<float>& b) {
  double sig = 0, err = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    sig += static_cast<double>(a[i]) * a[i];
    err += static_cast<double>(a[i] - b[i]) * (a[i] - b[i]);
  }
  return 10 * std::log10(sig / (err + 1e-20));
}

TEST(OggDecoder, ClipsComeBackAtTheirLengthWithTheLoopCutOut) {
  const std::vector<float> in = Chord(30000);
  struct Case {
    const char* what;
    bool loop;
  };
  for (const Case c : {Case{"one-shot", false}, Case{"loop", true}}) {
    SCOPED_TRACE(c.what);
    assetgen::OggOptions options;
    options.loop = c.loop;
    const std::vector<uint8_t> file = assetgen::EncodeOgg(in, kRate, options);
    OggClipInfo info;
    std::string error;
    ASSERT_TRUE(ProbeOgg(file, info, error)) << error;
    EXPECT_EQ(info.sampleRate, kRate);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.hasLoop, c.loop);
    EXPECT_EQ(info.frames, in.size());
    EXPECT_EQ(info.start, c.loop ? 2048u : 0u);
    EXPECT_EQ(info.streamFrames, in.size() + (c.loop ? 4096u : 0u));

    DecodedAudio out;
    ASSERT_TRUE(DecodeOgg(file, out, error)) << error;
    ASSERT_EQ(out.frames(), in.size());
    EXPECT_EQ(out.hasLoop, c.loop);
    EXPECT_FALSE(out.truncated);
    // Close to what went in, the loop's first and last frames included.
    EXPECT_GT(SnrDb(in, out.samples), 20.0);
    const std::vector<float> head(in.begin(), in.begin() + 512), tail(in.end() - 512, in.end());
    EXPECT_GT(SnrDb(head, std::vector<float>(out.samples.begin(), out.samples.begin() + 512)), 20.0);
    EXPECT_GT(SnrDb(tail, std::vector<float>(out.samples.end() - 512, out.samples.end())), 20.0);
  }
}

TEST(OggDecoder, DamagedFilesAreRefusedOrPlayedAsFarAsTheyGo) {
  assetgen::OggOptions loop;
  loop.loop = true;
  const std::vector<uint8_t> good = assetgen::EncodeOgg(Chord(120000), kRate, loop);
  auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n)); };
  std::vector<uint8_t> badVersion = good;
  badVersion[28 + 7] ^= 0x5a;  // the identification header's version field
  std::vector<uint8_t> wav = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  };
  const Case refused[] = {
      {"empty", {}},
      {"a WAV file", wav},
      {"only the capture pattern", cut(4)},
      {"cut inside the headers", cut(120)},
      {"damaged headers", badVersion},
  };
  for (const Case& c : refused) {
    DecodedAudio out;
    OggClipInfo info;
    std::string error;
    EXPECT_FALSE(ProbeOgg(c.file, info, error)) << c.what;
    EXPECT_FALSE(DecodeOgg(c.file, out, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_TRUE(out.samples.empty()) << c.what;
  }
  // Cut halfway through the audio: what is there plays, the loop no longer fits.
  DecodedAudio out;
  std::string error;
  ASSERT_TRUE(DecodeOgg(cut(good.size() * 3 / 4), out, error)) << error;
  EXPECT_GT(out.frames(), 30000u);
  EXPECT_LT(out.frames(), 120000u);
  EXPECT_FALSE(out.hasLoop);
}

}  // namespace
}  // namespace engine
