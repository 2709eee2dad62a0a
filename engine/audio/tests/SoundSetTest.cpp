// [SoundSet] the generated clips: all present, levels, DC, loop seams, and each clip's
// character (envelope and spectrum) checked against what it is meant to sound like.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "SoundAnalysis.h"
#include "engine/assets/Registry.h"
#include "engine/audio/OggDecoder.h"

namespace engine {
namespace {

using audiotest::ClipStats;

#define CHECK_IN(value, lo, hi)                   \
  EXPECT_TRUE((value) >= (lo) && (value) <= (hi)) \
      << #value " = " << (value) << " not in [" << (lo) << ", " << (hi) << "]"

// What each clip must be, in terms of its envelope and spectrum:
//  - clicks, pops, knocks: short, an instant attack, gone within a fraction of a second;
//  - knocks and thumps: energy low; clicks and ticks: energy in the upper mids;
//  - hiss-like textures (rain, sizzle, paper, grass): noise-like (high flatness), bright;
//  - tonal things (music, chimes, squeaks, piano, stars): low flatness, a musical peak;
//  - swells (sea): a slow envelope cycle; steady beds (rain, sizzle): a flat envelope.
using Check = std::function<void(const ClipStats&)>;
const Check kShortHit = [](const ClipStats& s) {
  CHECK_IN(s.attack, 0.0, 0.006);
  CHECK_IN(s.decay20, 0.0, 0.2);
};
Check Both(Check a, Check b) {
  return [a, b](const ClipStats& s) {
    a(s);
    b(s);
  };
}
Check Centroid(double lo, double hi) {
  return [lo, hi](const ClipStats& s) { CHECK_IN(s.centroidHz, lo, hi); };
}
Check Tonal(double domLo, double domHi) {
  return [domLo, domHi](const ClipStats& s) {
    CHECK_IN(s.flatness, 0.0, 0.05);
    CHECK_IN(s.dominantHz, domLo, domHi);
  };
}
Check Noisy(double minFlatness) {
  return [minFlatness](const ClipStats& s) { CHECK_IN(s.flatness, minFlatness, 1.0); };
}
Check LowHeavy(double minShare) {
  return [minShare](const ClipStats& s) { CHECK_IN(s.band[0], minShare, 1.0); };
}
Check Steady(double maxSpread) {
  return [maxSpread](const ClipStats& s) { CHECK_IN(s.envelopeSpread, 0.0, maxSpread); };
}
Check Length(double lo, double hi) {
  return [lo, hi](const ClipStats& s) { CHECK_IN(s.seconds, lo, hi); };
}

struct Expect {
  const char* name;
  bool loop;
  Check check;
};

std::vector<Expect> Expectations() {
  const Check pop = Both(kShortHit, [](const ClipStats& s) {
    CHECK_IN(s.band[2] + s.band[3], 0.4, 1.0);  // a snap, not a thud
    CHECK_IN(s.seconds, 0.1, 0.3);
  });
  const Check click = Both(kShortHit, Centroid(1500, 6000));
  const Check splat = [](const ClipStats& s) {
    CHECK_IN(s.attack, 0.0, 0.012);
    CHECK_IN(s.decay20, 0.05, 0.45);  // the burst, then droplets landing
    CHECK_IN(s.centroidHz, 150, 1500);
  };
  // Popcorn is a duller "pok" than a bubble's snap: its body sits in the low mids.
  const Check kernel = Both(kShortHit, [](const ClipStats& s) { CHECK_IN(s.dominantHz, 400, 1200); });
  // The mixer's layers play for an hour: loops long enough that nothing in them comes
  // round again too soon.
  const Check kLong = Length(24.0, 70.0);
  const Check knock = Both(kShortHit, [](const ClipStats& s) { CHECK_IN(s.band[0] + s.band[1], 0.7, 1.0); });
  return {
      {"button_click", false, Both(click, Length(0.03, 0.15))},
      {"music_loop", true,
       Both(Tonal(40, 2000),
            [](const ClipStats& s) {
              CHECK_IN(s.seconds, 15.0, 30.0);
              CHECK_IN(s.band[0], 0.0, 0.6);  // the bass does not swallow the tune
            })},
      {"bubble_pop_1", false, pop},
      {"bubble_pop_2", false, pop},
      {"bubble_pop_3", false, pop},
      {"bubble_pop_4", false, pop},
      {"pen_push", false, click},
      {"pen_release", false, click},
      {"maze_roll_loop", true, Both(LowHeavy(0.6), Steady(0.5))},
      {"wall_knock", false, knock},
      {"victory", false, Both(Tonal(500, 2100), Length(1.0, 3.0))},
      {"paint_throw", false,
       Both(Centroid(800, 4000),
            [](const ClipStats& s) {
              CHECK_IN(s.attack, 0.1, 0.35);  // a whoosh swells, it does not snap
            })},
      {"paint_splat", false, splat},
      {"paint_splat_2", false, splat},
      {"paint_splat_3", false, splat},
      {"sponge_squish", false, Both(Centroid(400, 3000), [](const ClipStats& s) { CHECK_IN(s.attack, 0.03, 0.2); })},
      {"sponge_squeak_1", false, Tonal(600, 2500)},
      {"sponge_squeak_2", false, Tonal(600, 2500)},
      {"sponge_squeak_3", false, Tonal(600, 2500)},
      {"slime_squelch", true, Both(Centroid(150, 1200), [](const ClipStats& s) { CHECK_IN(s.band[3], 0.0, 0.05); })},
      {"paper_feed", false, Both(Noisy(0.3), Centroid(2500, 9000))},
      {"paper_shred", true, Both(Noisy(0.3), Steady(0.3))},
      {"mower_loop", true,
       Both(LowHeavy(0.6),
            [](const ClipStats& s) {
              CHECK_IN(s.dominantHz, 25, 120);  // the engine's firing and its harmonics
              CHECK_IN(s.envelopeSpread, 0.0, 0.3);
            })},
      {"grass_cut", false, Both(Noisy(0.2), Centroid(1500, 6000))},
      {"kernel_sizzle", true, Both(Both(Noisy(0.3), Centroid(4000, 12000)), Steady(0.3))},
      {"kernel_pop_1", false, kernel},
      {"kernel_pop_2", false, kernel},
      {"kernel_pop_3", false, kernel},
      {"kernel_drop", false, Both(kShortHit, Centroid(2000, 8000))},
      {"dice_rattle", false,
       Both(Centroid(2000, 6000),
            [](const ClipStats& s) {
              CHECK_IN(s.seconds, 0.5, 1.2);
              CHECK_IN(s.envelopeSpread, 0.6, 5.0);  // separate clicks, not a hiss
            })},
      {"dice_knock", false, knock},
      {"water_ripple", false,
       Both(kShortHit,
            [](const ClipStats& s) {
              CHECK_IN(s.dominantHz, 500, 2000);  // the bloop
              CHECK_IN(s.flatness, 0.0, 0.05);
            })},
      {"ball_roll", true, Both(LowHeavy(0.6), Steady(0.5))},
      {"ball_hit", false, knock},
      {"draw_loop", true,
       Both(Noisy(0.2),
            [](const ClipStats& s) {
              CHECK_IN(s.centroidHz, 2000, 8000);
              CHECK_IN(s.slowModHz, 1.0, 2.0);  // the pen strokes
            })},
      {"glitter_sprinkle", false, Both(Centroid(4000, 12000), Length(0.8, 2.0))},
      {"ambient_rain", true, Both(Both(Noisy(0.15), Centroid(1500, 6000)), Both(Steady(0.2), kLong))},
      {"ambient_fire", true,
       [kLong](const ClipStats& s) {
         kLong(s);
         CHECK_IN(s.band[0], 0.5, 0.98);              // the roar ...
         CHECK_IN(s.band[2] + s.band[3], 0.02, 0.5);  // ... and the crackle
       }},
      {"ambient_stars", true, Both(Both(Tonal(500, 4000), Steady(0.5)), kLong)},
      {"ambient_sea", true,
       [kLong](const ClipStats& s) {
         kLong(s);
         CHECK_IN(s.slowModHz, 0.15, 0.25);  // a wave every five seconds
         CHECK_IN(s.envelopeSpread, 0.3, 2.0);
         CHECK_IN(s.flatness, 0.02, 1.0);  // surf is noise, not a tone
         CHECK_IN(s.centroidHz, 300, 5000);
       }},
      {"ambient_drops", true,
       Both(Both(Tonal(700, 4000), kLong), [](const ClipStats& s) { CHECK_IN(s.envelopeSpread, 0.3, 5.0); })},
      {"ambient_key", true, Both(Tonal(100, 1200), kLong)},
  };
}

class SoundSet : public ::testing::Test {
 protected:
  static bool Load(const std::string& name, DecodedAudio& out) {
    const std::filesystem::path path = std::filesystem::path(GeneratedDir()) / "sounds" / (name + ".ogg");
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    return DecodeOgg(bytes, out, error);
  }
};

// Every clip: present, mono 44.1 kHz, peak at or below -1 dBFS, no DC, the loop mark
// exactly where a loop is meant; its character as listed. The table goes to stdout.
TEST_F(SoundSet, EveryClipIsThereWithItsLevelAndCharacter) {
  for (const Expect& e : Expectations()) {
    SCOPED_TRACE(e.name);
    DecodedAudio a;
    ASSERT_TRUE(Load(e.name, a));
    EXPECT_EQ(a.channels, 1);
    EXPECT_EQ(a.sampleRate, 44100);
    EXPECT_EQ(a.hasLoop, e.loop);
    const ClipStats s = audiotest::Analyse(a.samples, a.sampleRate);
    std::printf("%s\n", audiotest::Describe(e.name, s, a.hasLoop).c_str());
    EXPECT_LE(s.peakDb, -1.0);
    EXPECT_GT(s.peakDb, -12.0) << "too quiet to be useful";
    EXPECT_LT(std::fabs(s.dc), 0.002);
    if (e.check) e.check(s);
  }
}

// A loop's seam (last sample to first) is no larger than the clip's ordinary steps, and
// the level does not jump there either.
TEST_F(SoundSet, LoopsJoinWithoutAStep) {
  for (const Expect& e : Expectations()) {
    if (!e.loop) continue;
    SCOPED_TRACE(e.name);
    DecodedAudio a;
    ASSERT_TRUE(Load(e.name, a));
    ASSERT_TRUE(a.hasLoop);
    EXPECT_EQ(a.loopStart, 0u);
    EXPECT_EQ(a.loopEnd, a.frames());
    const ClipStats s = audiotest::Analyse(a.samples, a.sampleRate);
    EXPECT_LE(s.seamJump, s.stepP99);
    // Loudness in 20 ms windows, taken round the loop: the change across the seam is no
    // bigger than the biggest change between neighbouring windows elsewhere (a downbeat
    // may sit at the start, as long as the clip has others like it).
    const size_t w = 882, count = a.samples.size() / w;
    std::vector<double> db(count);
    for (size_t k = 0; k < count; ++k) {
      const size_t from = k + 1 == count ? a.samples.size() - w : k * w;  // the last window ends at the seam
      double e = 0;
      for (size_t i = from; i < from + w; ++i) e += static_cast<double>(a.samples[i]) * a.samples[i];
      db[k] = 10 * std::log10(e / static_cast<double>(w) + 1e-12);
    }
    double worstElsewhere = 0;
    for (size_t k = 1; k < count; ++k) worstElsewhere = std::max(worstElsewhere, std::fabs(db[k] - db[k - 1]));
    EXPECT_LE(std::fabs(db.front() - db.back()), worstElsewhere);
  }
}

// The analysis itself tells a tone from noise and finds a slow swell.
TEST(SoundAnalysis, TellsToneFromNoiseAndFindsTheSwell) {
  std::vector<float> tone(44100), noise(44100), swell(441000);
  uint32_t r = 1;
  for (size_t i = 0; i < tone.size(); ++i) {
    tone[i] = 0.5f * static_cast<float>(std::sin(2 * 3.14159265358979 * 1000.0 * static_cast<double>(i) / 44100));
    r = r * 1664525u + 1013904223u;
    noise[i] = static_cast<float>(r >> 8) / 16777216.0f - 0.5f;
  }
  for (size_t i = 0; i < swell.size(); ++i)
    swell[i] = noise[i % noise.size()] *
               static_cast<float>(0.55 + 0.45 * std::sin(2 * 3.14159265358979 * 0.2 * static_cast<double>(i) / 44100));
  const ClipStats t = audiotest::Analyse(tone, 44100), n = audiotest::Analyse(noise, 44100),
                  s = audiotest::Analyse(swell, 44100);
  EXPECT_NEAR(t.dominantHz, 1000, 6);
  EXPECT_LT(t.flatness, 0.01);
  EXPECT_GT(n.flatness, 0.5);
  EXPECT_NEAR(n.centroidHz, 11025, 800);
  EXPECT_NEAR(s.slowModHz, 0.2, 0.01);
  EXPECT_EQ(n.slowModHz, 0.0);
}

}  // namespace
}  // namespace engine
