// [StreamedClip] a long clip is kept compressed and decoded while it plays: what the
// mixer plays is the decoded clip frame for frame, round the loop's seam, after a seek
// and after a muted stretch; its decoders are reused and bounded.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/assets/Registry.h"
#include "engine/audio/Audio.h"
#include "engine/audio/ClipBank.h"
#include "engine/audio/OggDecoder.h"
#include "engine/core/Log.h"
#include "tools/assetgen/common/Ogg.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
constexpr int kRate = 48000;  // the clips' rate is the device's: frames map one to one

class StreamedClip : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("calmora-streamed-" + std::to_string(::getpid()));
    fs::create_directories(root / "generated/sounds");
    fs::create_directories(root / "assets/sounds");
    SetAssetDirs((root / "assets").string(), (root / "generated").string());
    AudioSystemDef def;
    def.nullDevice = true;
    def.sampleRate = kRate;
    def.nullAutoMix = false;
    sys = std::make_unique<AudioSystem>(world, def);
  }
  void TearDown() override {
    world.DestroyAll();
    sys.reset();
    fs::remove_all(root);
  }

  // Writes NAME.ogg (`seconds` of a slowly changing chord) and returns the clip as the
  // decoder gives it, the reference for what must be heard.
  std::vector<float> MakeClip(const std::string& name, double seconds, bool loop) {
    const int frames = static_cast<int>(seconds * kRate);
    std::vector<float> s(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
      const double t = static_cast<double>(i) / kRate;
      s[static_cast<size_t>(i)] = static_cast<float>(0.25 * std::sin(2 * std::numbers::pi * 330.0 * t) *
                                                         (0.6 + 0.4 * std::sin(2 * std::numbers::pi * t / seconds)) +
                                                     0.1 * std::sin(2 * std::numbers::pi * 1234.5 * t));
    }
    assetgen::OggOptions options;
    options.loop = loop;
    const std::vector<uint8_t> file = assetgen::EncodeOgg(s, kRate, options);
    std::ofstream(root / "generated/sounds" / (name + ".ogg"), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    DecodedAudio ref;
    std::string error;
    EXPECT_TRUE(DecodeOgg(file, ref, error)) << error;
    return ref.samples;
  }
  AudioSource* NewSource(const ClipAsset& clip, bool loop) {
    auto* s = world.CreateObject("source")->AddComponent<AudioSource>();
    s->playOnAwake = false;
    s->clip = clip;
    s->loop = loop;
    return s;
  }
  // Mixes `frames` in device-sized buffers; returns the left channel.
  std::vector<float> Render(int frames) {
    std::vector<float> out, buf(512 * 2);
    while (frames > 0) {
      const int n = std::min(frames, 512);
      EXPECT_TRUE(sys->RenderNull(buf.data(), n));
      for (int i = 0; i < n; ++i) out.push_back(buf[static_cast<size_t>(i) * 2]);
      frames -= n;
    }
    return out;
  }
  // Largest difference between what was heard and the reference from `at` on.
  static float Worst(const std::vector<float>& heard, const std::vector<float>& ref, size_t at, size_t skip = 0) {
    float worst = 0;
    for (size_t i = skip; i < heard.size(); ++i)
      worst = std::max(worst, std::fabs(heard[i] - ref[(at + i) % ref.size()]));
    return worst;
  }

  fs::path root;
  World world;
  std::unique_ptr<AudioSystem> sys;
};

TEST_F(StreamedClip, ALongLoopPlaysTheDecodedClipFrameForFrameRoundTheSeam) {
  const std::vector<float> ref = MakeClip("stream_loop", 10.5, true);
  const ClipAsset clip = LoadClip("stream_loop");
  const ClipData* data = ClipBank::Instance().Find(clip.id);
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->streamed());
  EXPECT_TRUE(data->samples.empty()) << "nothing decoded at load";
  EXPECT_TRUE(data->loopHint);
  ASSERT_EQ(data->frames, ref.size());

  AudioSource* s = NewSource(clip, true);
  s->Play();
  const std::vector<float> heard = Render(static_cast<int>(ref.size()) * 2 + 5000);
  EXPECT_LT(Worst(heard, ref, 0), 1e-5f);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), 5000.0f / kRate, 0.02f) << "time wraps with the loop";
  EXPECT_EQ(sys->streamCount(), 1);
}

TEST_F(StreamedClip, SeeksAndMutedStretchesLandWhereTheClipIs) {
  const std::vector<float> ref = MakeClip("stream_seek", 10.5, true);
  AudioSource* s = NewSource(LoadClip("stream_seek"), true);
  s->Play();
  Render(2048);
  s->SetTime(7.5f);
  EXPECT_LT(Worst(Render(4096), ref, 7 * kRate + kRate / 2), 1e-5f) << "after a forward seek";
  s->SetTime(1.0f);
  EXPECT_LT(Worst(Render(4096), ref, kRate), 1e-5f) << "after a backward seek";
  // Three silent seconds cost no decoding; the clip is where time says when heard again.
  s->SetVolume(0.0f);
  Render(3 * kRate);
  s->SetVolume(1.0f);
  const size_t at = (kRate + 4096 + 3 * kRate) % ref.size();
  EXPECT_LT(Worst(Render(4096), ref, at, 256), 1e-5f) << "after the gain ramp of the unmute";
}

TEST_F(StreamedClip, AOneShotEndsAndItsDecodersAreReusedAndBounded) {
  MakeClip("stream_once", 10.2, false);
  const ClipAsset clip = LoadClip("stream_once");
  ASSERT_TRUE(ClipBank::Instance().Find(clip.id)->streamed());
  AudioSource* s = NewSource(clip, false);
  for (int i = 0; i < 20; ++i) {
    s->Play();
    Render(1024);
  }
  EXPECT_LE(sys->streamCount(), 2) << "a restarted voice hands its decoder back";
  Render(static_cast<int>(10.3 * kRate));
  EXPECT_FALSE(s->isPlaying());

  // More long clips at once than there are decoders: the extra ones stay silent, once said.
  LogClearRecent();
  std::vector<AudioSource*> many;
  for (int i = 0; i < AudioSystem::kMaxStreams + 2; ++i) {
    many.push_back(NewSource(clip, true));
    many.back()->Play();
  }
  Render(512);
  EXPECT_EQ(sys->streamCount(), AudioSystem::kMaxStreams);
  int playing = 0;
  for (AudioSource* m : many) playing += m->isPlaying() ? 1 : 0;
  EXPECT_EQ(playing, AudioSystem::kMaxStreams);
  const std::string log = LogRecent();
  EXPECT_NE(log.find("long clips playing at once"), std::string::npos) << log;
}

}  // namespace
}  // namespace engine
