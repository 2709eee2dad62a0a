// [AudioSystem] behaviour on the null device: sources, one-shots, pitch, stop, listener
// volume and pause, the limiter, and the command queue between threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "engine/assets/Registry.h"
#include "engine/audio/Audio.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

constexpr int kRate = 48000;
constexpr int kBuffer = 512;

// Starts at phase zero, so a length holding whole periods joins its own start without a step.
std::vector<float> Sine(int rate, float hz, float amp, int frames) {
  std::vector<float> s(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i)
    s[static_cast<size_t>(i)] =
        amp * std::sin(2.0f * std::numbers::pi_v<float> * hz * static_cast<float>(i) / static_cast<float>(rate));
  return s;
}

// An empty vector gives 0. A NaN never wins the comparison in std::max, so Peak alone cannot
// reveal one.
float Peak(const std::vector<float>& v) {
  float p = 0.0f;
  for (float x : v) p = std::max(p, std::fabs(x));
  return p;
}

// Runs the audio system without a sound device and with automatic mixing off, so audio time moves
// only when a test calls Render. That makes positions and voice counts exact to the frame. `sys`
// is declared after `world`, which it is built on, and so is destroyed before it.
class AudioNullDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    // The listener's volume and pause are static and outlive a test, so they are set here and put
    // back in TearDown.
    AudioListener::SetVolume(1.0f);
    AudioListener::SetPause(false);
    AudioSystemDef def;
    def.nullDevice = true;
    def.sampleRate = kRate;
    def.nullAutoMix = false;
    sys = std::make_unique<AudioSystem>(world, def);
    // A 1 kHz tone at 0.4: a tenth of a second, ending on a zero crossing.
    tone = CreateClip("test_tone", kRate, 1, Sine(kRate, 1000.0f, 0.4f, 4800));
  }
  void TearDown() override {
    // The sources go first, while the system they play through still exists.
    world.DestroyAll();
    sys.reset();
    AudioListener::SetVolume(1.0f);
    AudioListener::SetPause(false);
  }

  AudioSource* NewSource(const char* name = "source") {
    GameObject* obj = world.CreateObject(name);
    auto* s = obj->AddComponent<AudioSource>();
    // With playOnAwake off, a test decides for itself when a sound starts.
    s->playOnAwake = false;
    return s;
  }
  // Mixes `frames` stereo frames; returns the left channel.
  std::vector<float> Render(int frames) {
    std::vector<float> buf(static_cast<size_t>(frames) * 2);
    EXPECT_TRUE(sys->RenderNull(buf.data(), frames));
    std::vector<float> left(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) left[static_cast<size_t>(i)] = buf[static_cast<size_t>(i) * 2];
    return left;
  }

  World world;
  std::unique_ptr<AudioSystem> sys;
  ClipAsset tone;
};

TEST_F(AudioNullDevice, SystemRegistersAndUsesTheNullDevice) {
  EXPECT_TRUE(sys->usingNullDevice());
  EXPECT_EQ(sys->sampleRate(), kRate);
  EXPECT_EQ(AudioSystem::Of(world), sys.get());
  bool found = false;
  // Finding the entry is not enough: its order must be 800 as well, and a missing entry leaves
  // `found` false.
  for (const auto& e : RegisteredSystemFactories())
    if (e.name == "audio") found = e.order == 800;
  EXPECT_TRUE(found);
}

TEST_F(AudioNullDevice, OneShotPeakFollowsTheVolumeScale) {
  struct Case {
    float scale;
    float sourceVolume;
    float expectedPeak;
  };
  // The expected peak is 0.4 * scale * volume, as in 0.4 * 0.5 * 0.5 = 0.1 for the last case.
  const Case cases[] = {{1.0f, 1.0f, 0.4f}, {0.5f, 1.0f, 0.2f}, {0.25f, 1.0f, 0.1f}, {0.5f, 0.5f, 0.1f}};
  for (const Case& c : cases) {
    AudioSource* s = NewSource();
    s->volume = c.sourceVolume;
    s->PlayOneShot(tone, c.scale);
    EXPECT_NEAR(Peak(Render(4800)), c.expectedPeak, 0.002f) << "scale " << c.scale << " volume " << c.sourceVolume;
    EXPECT_FALSE(s->isPlaying()) << "one-shots are not the source's clip";
    // One more buffer lets the finished voice be released, so the next case starts with none.
    Render(kBuffer);
    EXPECT_EQ(sys->activeVoiceCount(), 0);
  }
}

TEST_F(AudioNullDevice, OneShotsOverlapOnOneSource) {
  AudioSource* s = NewSource();
  s->PlayOneShot(tone, 0.5f);
  s->PlayOneShot(tone, 0.5f);
  s->PlayOneShot(tone, 0.5f);
  // Counted before anything is mixed: a voice is active from the PlayOneShot call on.
  EXPECT_EQ(sys->activeVoiceCount(), 3);
  EXPECT_NEAR(Peak(Render(4800)), 0.6f, 0.003f);  // three in phase, below the limiter
}

TEST_F(AudioNullDevice, PitchScalesTheDuration) {
  struct Case {
    float pitch;
    int frames;
  };
  // The length is 4800 / pitch, so half speed takes 9600 frames. The 12000 rendered below cover
  // the longest case and leave silence after it.
  const Case cases[] = {{1.0f, 4800}, {2.0f, 2400}, {0.5f, 9600}};
  for (const Case& c : cases) {
    AudioSource* s = NewSource();
    s->clip = tone;
    s->pitch = c.pitch;
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    std::vector<float> out = Render(12000);
    // Ends up as the index of the last audible frame. The threshold ignores residue near zero, and
    // the tolerance of 4 frames covers the quiet samples around the tone's end.
    int last = -1;
    for (int i = 0; i < static_cast<int>(out.size()); ++i)
      if (std::fabs(out[static_cast<size_t>(i)]) > 1e-4f) last = i;
    EXPECT_NEAR(last, c.frames, 4) << "pitch " << c.pitch;
    EXPECT_FALSE(s->isPlaying()) << "pitch " << c.pitch;
  }
}

TEST_F(AudioNullDevice, StopSilencesWithinOneBuffer) {
  AudioSource* s = NewSource();
  s->clip = tone;
  s->loop = true;
  s->Play();
  // The tone's period is 48 frames, so 2000 frames stop it after 41 2/3 periods, well away from a
  // zero crossing. A hard cut would therefore show as a missing fade.
  Render(2000);
  EXPECT_TRUE(s->isPlaying());
  s->Stop();
  // The source reports stopped at once, although its voice still has a fade to render.
  EXPECT_FALSE(s->isPlaying());
  std::vector<float> fade = Render(kBuffer);
  EXPECT_GT(Peak({fade.begin(), fade.begin() + 16}), 0.05f) << "fades out rather than cutting";
  // Exactly zero, not merely quiet: the fade must be complete after kRampFrames.
  EXPECT_EQ(Peak({fade.begin() + Mixer::kRampFrames, fade.end()}), 0.0f);
  EXPECT_EQ(Peak(Render(kBuffer)), 0.0f);
  EXPECT_EQ(sys->activeVoiceCount(), 0);
}

TEST_F(AudioNullDevice, StopEndsOneShotsToo) {
  AudioSource* s = NewSource();
  s->PlayOneShot(tone, 1.0f);
  s->PlayOneShot(tone, 1.0f);
  Render(100);
  s->Stop();
  Render(kBuffer);
  EXPECT_EQ(Peak(Render(kBuffer)), 0.0f);
  EXPECT_EQ(sys->activeVoiceCount(), 0);
}

TEST_F(AudioNullDevice, ListenerVolumeZeroSilencesEverything) {
  AudioSource* a = NewSource("a");
  AudioSource* b = NewSource("b");
  a->clip = tone;
  a->loop = true;
  a->Play();
  b->PlayOneShot(tone, 1.0f);
  Render(1000);
  const float before = a->time();
  AudioListener::SetVolume(0.0f);
  Render(kBuffer);  // the ramp down
  EXPECT_EQ(Peak(Render(2000)), 0.0f);
  EXPECT_GT(a->time(), before) << "volume 0 silences but time goes on";
  AudioListener::SetVolume(1.0f);
  // The one-shot has had 1000 + 512 + 2000 + 512 + 1500 = 5524 frames by now, more than its 4800.
  // It must be gone before the next peak is measured, or the two tones could add up to 0.8.
  Render(kBuffer + 1500);  // the one-shot ends meanwhile
  EXPECT_EQ(sys->activeVoiceCount(), 1);
  EXPECT_NEAR(Peak(Render(2000)), 0.4f, 0.002f);
  AudioListener::SetVolume(0.5f);
  Render(kBuffer);
  EXPECT_NEAR(Peak(Render(2000)), 0.2f, 0.002f);
}

TEST_F(AudioNullDevice, ListenerPauseFreezesPositions) {
  ClipAsset longTone = CreateClip("test_long_tone", kRate, 1, Sine(kRate, 500.0f, 0.4f, kRate));
  AudioSource* s = NewSource();
  s->clip = longTone;
  s->Play();
  Render(4800);
  AudioListener::SetPause(true);
  EXPECT_TRUE(AudioListener::pause());
  Render(kBuffer);  // fades out
  const float frozen = s->time();
  // 4800 frames are 0.1 s; the bound sits a little lower. The position is read only after the
  // fade-out buffer, since it may still move during the fade.
  EXPECT_GT(frozen, 0.09f);
  EXPECT_EQ(Peak(Render(4800)), 0.0f);
  EXPECT_FLOAT_EQ(s->time(), frozen);
  EXPECT_TRUE(s->isPlaying()) << "a paused listener keeps its sources playing";
  s->PlayOneShot(tone, 1.0f);  // starts frozen too
  EXPECT_EQ(Peak(Render(4800)), 0.0f);
  AudioListener::SetPause(false);
  // Time held back by the pause is not skipped: both sounds go on from where they were frozen.
  EXPECT_GT(Peak(Render(4800)), 0.3f);
  EXPECT_GT(s->time(), frozen + 0.09f);
}

TEST_F(AudioNullDevice, SourcePauseFreezesAndUnPauseResumes) {
  ClipAsset longTone = CreateClip("test_long_tone", kRate, 1, Sine(kRate, 500.0f, 0.4f, kRate));
  AudioSource* s = NewSource();
  s->clip = longTone;
  s->Play();
  Render(4800);
  s->Pause();
  // Unlike a paused listener, a paused source reports that it is not playing.
  EXPECT_FALSE(s->isPlaying());
  Render(kBuffer);
  const float frozen = s->time();
  EXPECT_EQ(Peak(Render(4800)), 0.0f);
  EXPECT_FLOAT_EQ(s->time(), frozen);
  s->UnPause();
  EXPECT_TRUE(s->isPlaying());
  Render(4800);
  EXPECT_NEAR(s->time(), frozen + 0.1f, 0.002f);
}

TEST_F(AudioNullDevice, SixtyFourPopsStayBelowFullScale) {
  // A pop at -1 dBFS: a sharp attack, a fast decay.
  std::vector<float> pop(4800);
  for (int i = 0; i < 4800; ++i) {
    const float t = static_cast<float>(i) / kRate;
    // The phase of 1.2 makes the very first sample about 0.83, so 64 pops together ask for about
    // 53 times full scale with no lead-in for the limiter.
    pop[static_cast<size_t>(i)] =
        0.891f * std::exp(-t * 60.0f) * std::sin(2.0f * std::numbers::pi_v<float> * 700.0f * t + 1.2f);
  }
  ClipAsset popClip = CreateClip("test_pop", kRate, 1, pop);
  std::vector<AudioSource*> sources;
  for (int i = 0; i < 64; ++i) sources.push_back(NewSource());
  for (AudioSource* s : sources) s->PlayOneShot(popClip, 1.0f);
  std::vector<float> stereo(4800 * 2);
  // Calls RenderNull directly, not Render, so that the peak covers both channels.
  ASSERT_TRUE(sys->RenderNull(stereo.data(), 4800));
  const float peak = Peak(stereo);
  EXPECT_LT(peak, 1.0f);
  EXPECT_GT(peak, 0.8f) << "the limiter holds the level up, it does not squash it";
  // Needed beside the peak test, because Peak passes over NaN.
  for (float x : stereo) ASSERT_TRUE(std::isfinite(x));
}

TEST_F(AudioNullDevice, SoftClipIsMonotonicAndBounded) {
  // Sweeps far past full scale both ways. The small allowance in the order test absorbs float
  // rounding where the curve is almost flat; the bound of 1 itself is strict.
  float prev = Mixer::SoftClip(-100.0f);
  for (float x = -100.0f; x <= 100.0f; x += 0.01f) {
    const float y = Mixer::SoftClip(x);
    ASSERT_GE(y, prev - 1e-7f) << x;
    ASSERT_LT(std::fabs(y), 1.0f) << x;
    prev = y;
  }
  EXPECT_FLOAT_EQ(Mixer::SoftClip(0.5f), 0.5f) << "normal levels pass untouched";
  EXPECT_EQ(Mixer::SoftClip(std::nanf("")), 0.0f);
}

TEST_F(AudioNullDevice, LoopWrapsWithoutAStep) {
  // 48 periods of 480 Hz fit the clip exactly, so the loop is one continuous sine.
  ClipAsset loopTone = CreateClip("test_loop_tone", kRate, 1, Sine(kRate, 480.0f, 0.4f, 4800));
  AudioSource* s = NewSource();
  s->clip = loopTone;
  s->loop = true;
  s->Play();
  std::vector<float> out = Render(4800 * 3);
  // The steepest step of a sine is amplitude * 2 * pi * f / rate, here about 0.025 per frame. A
  // gap or a repeated stretch at the seam would show as a larger step.
  const float maxStep = 0.4f * 2.0f * std::numbers::pi_v<float> * 480.0f / kRate;
  float worst = 0.0f;
  for (size_t i = 1; i < out.size(); ++i) worst = std::max(worst, std::fabs(out[i] - out[i - 1]));
  EXPECT_LE(worst, maxStep * 1.01f);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_LT(s->time(), 0.1f) << "time wraps with the loop";
  // Three whole passes leave the position at the seam, so clearing the loop lets one more pass of
  // 4800 frames play out and end.
  s->SetLoop(false);
  Render(4800);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioNullDevice, ResamplesAnotherRateCleanly) {
  // A 1 kHz tone recorded at 44.1 kHz, played at 48 kHz: same pitch, low error.
  ClipAsset cd = CreateClip("test_cd_tone", 44100, 1, Sine(44100, 1000.0f, 0.5f, 44100));
  AudioSource* s = NewSource();
  s->clip = cd;
  s->Play();
  std::vector<float> out = Render(24000);
  double err = 0.0;
  // The first 100 frames are left out of the comparison. Both sines start at phase zero, so the
  // ideal needs only the output index; the clip itself advances 44100 / 48000 = 0.91875 frames per
  // output frame.
  for (int i = 100; i < 24000; ++i) {
    const double ideal = 0.5 * std::sin(2.0 * std::numbers::pi * 1000.0 * i / kRate);
    err = std::max(err, std::fabs(ideal - out[static_cast<size_t>(i)]));
  }
  EXPECT_LT(err, 0.002);  // about -48 dB below the tone
  EXPECT_NEAR(s->time(), 0.5f, 0.01f);
}

TEST_F(AudioNullDevice, VolumeChangesRampInsteadOfStepping) {
  AudioSource* s = NewSource();
  // A constant signal, so that any difference between neighbouring output samples comes from the
  // gain alone.
  s->clip = CreateClip("test_dc_ish", kRate, 1, std::vector<float>(48000, 0.5f));
  s->Play();
  Render(1000);
  s->volume = 0.0f;  // written directly: forwarded by the frame's sync
  sys->LateFrame();
  std::vector<float> out = Render(kBuffer);
  float worst = 0.0f;
  for (size_t i = 1; i < out.size(); ++i) worst = std::max(worst, std::fabs(out[i] - out[i - 1]));
  // A change from 0.5 to 0 spread evenly over kRampFrames moves 0.5 / kRampFrames per frame; one
  // percent is left for rounding.
  EXPECT_LT(worst, 0.5f / Mixer::kRampFrames * 1.01f);
  EXPECT_EQ(out.back(), 0.0f);
  EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioNullDevice, DisabledSourcesDoNotPlay) {
  AudioSource* s = NewSource();
  s->clip = tone;
  s->loop = true;
  s->Play();
  s->SetEnabled(false);
  EXPECT_FALSE(s->isPlaying()) << "disabling stops";
  // Neither call may start a voice while the source is disabled, nor be kept for later; the render
  // below must stay silent.
  s->Play();
  s->PlayOneShot(tone, 1.0f);
  Render(kBuffer);
  EXPECT_EQ(Peak(Render(kBuffer)), 0.0f);
  s->playOnAwake = true;
  s->SetEnabled(true);
  EXPECT_TRUE(s->isPlaying()) << "enabling plays on awake";
  s->gameObject()->SetActive(false);
  EXPECT_FALSE(s->isPlaying()) << "deactivating the object stops";
}

TEST_F(AudioNullDevice, PlayOnAwakeStartsWhenTheObjectActivates) {
  // Built without NewSource, which would turn playOnAwake off. The object is inactive while the
  // clip is assigned, so activation finds the source ready.
  GameObject* obj = world.CreateObject("music");
  obj->SetActive(false);
  auto* s = obj->AddComponent<AudioSource>();
  s->clip = tone;
  s->loop = true;
  EXPECT_FALSE(s->isPlaying());
  obj->SetActive(true);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_GT(Peak(Render(2000)), 0.3f);
}

TEST_F(AudioNullDevice, PlayRestartsFromTheStart) {
  ClipAsset longTone = CreateClip("test_long_tone", kRate, 1, Sine(kRate, 500.0f, 0.4f, kRate));
  AudioSource* s = NewSource();
  s->clip = longTone;
  s->Play();
  Render(9600);
  EXPECT_NEAR(s->time(), 0.2f, 0.002f);
  s->Play();
  // The new position shows before any mixing has taken place.
  EXPECT_FLOAT_EQ(s->time(), 0.0f);
  Render(4800);
  EXPECT_NEAR(s->time(), 0.1f, 0.002f);
  Render(kBuffer);
  // Restarting uses a second voice while the first fades, so the count is checked only after
  // enough frames for that fade to finish.
  EXPECT_EQ(sys->activeVoiceCount(), 1) << "the old voice faded out";
}

TEST_F(AudioNullDevice, ChangingTheClipStopsTheSource) {
  AudioSource* s = NewSource();
  s->clip = tone;
  s->loop = true;
  s->Play();
  s->clip = CreateClip("test_other", kRate, 1, Sine(kRate, 300.0f, 0.3f, 4800));
  // Assigning the field does nothing by itself; the sync in LateFrame notices the new clip and
  // stops the source.
  sys->LateFrame();
  EXPECT_FALSE(s->isPlaying());
  s->Play();
  EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioNullDevice, MissingClipPlaysNothingAndLogsOnce) {
  // Emptied first, so that the search below sees only what this test logs.
  LogClearRecent();
  AudioSource* s = NewSource();
  s->clip.name = "no_such_clip_anywhere";
  s->Play();
  s->Play();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(Peak(Render(kBuffer)), 0.0f);
  const std::string log = LogRecent();
  EXPECT_NE(log.find("no_such_clip_anywhere"), std::string::npos);
  // The first and last occurrence coincide, so two Play calls left a single mention of the name.
  EXPECT_EQ(log.find("no_such_clip_anywhere"), log.rfind("no_such_clip_anywhere"));
  EXPECT_EQ(ResolveAsset(AssetKind::Clip, "../../etc/passwd"), 0u);
}

TEST_F(AudioNullDevice, ClipsResolveByNameForSceneFiles) {
  AssetKind kind;
  std::string_view name;
  ASSERT_TRUE(ParseAssetRef("clip:test_tone", kind, name));
  EXPECT_EQ(kind, AssetKind::Clip);
  // The reference splits into a kind and a bare name, and that name must lead back to the id
  // CreateClip gave.
  EXPECT_EQ(ResolveAsset(kind, name), tone.id);
  ClipInfo info;
  ASSERT_TRUE(GetClipInfo(tone, info));
  EXPECT_EQ(info.frames, 4800u);
  EXPECT_FLOAT_EQ(info.length, 0.1f);
}

TEST_F(AudioNullDevice, ManyOneShotsStealTheOldestVoices) {
  AudioSource* s = NewSource();
  // Each voice peaks at only 0.4 * 0.01 = 0.004, so the test is about the number of voices:
  // requests beyond kMaxVoices must not raise the count.
  for (int i = 0; i < 300; ++i) s->PlayOneShot(tone, 0.01f);
  EXPECT_EQ(sys->activeVoiceCount(), AudioSystem::kMaxVoices);
  std::vector<float> stereo(4800 * 2);
  sys->RenderNull(stereo.data(), 4800);
  EXPECT_LT(Peak(stereo), 1.0f);
  Render(kBuffer);
  EXPECT_EQ(sys->activeVoiceCount(), 0);
}

TEST_F(AudioNullDevice, AutoMixAdvancesSourcesWithTheFrameLoop) {
  // The fixture's system is destroyed before its replacement is built, so the world never has two
  // at once.
  sys.reset();
  AudioSystemDef def;
  def.nullDevice = true;
  def.sampleRate = kRate;
  sys = std::make_unique<AudioSystem>(world, def);  // auto-mix on
  AudioSource* s = NewSource();
  s->clip = tone;
  s->Play();
  // Twelve frames of 1/60 s make 0.2 s, twice the clip's length, and nothing here calls Render.
  for (int i = 0; i < 12; ++i) world.Frame(1.0f / 60.0f);
  EXPECT_FALSE(s->isPlaying()) << "a tenth of a second of clip is over after 12 frames";
}

// The token exposes a command that is lost, repeated or out of order, and `a`, derived from it,
// exposes one whose fields do not belong together. The consumer only sets a flag; the checks wait
// until it has been joined.
TEST(AudioCommandQueue, DeliversEveryCommandInOrderAcrossThreads) {
  auto q = std::make_unique<AudioCommandQueue>();
  constexpr uint32_t kCount = 200000;
  std::atomic<bool> ok{true};
  std::thread consumer([&] {
    uint32_t expected = 0;
    AudioCommand c;
    while (expected < kCount) {
      if (!q->Pop(c)) {
        std::this_thread::yield();
        continue;
      }
      if (c.token != expected || c.a != static_cast<float>(expected % 1000)) ok = false;
      ++expected;
    }
  });
  // `i` advances only after a successful Push, so a full queue delays a command but never drops
  // it.
  for (uint32_t i = 0; i < kCount;) {
    AudioCommand c;
    c.token = i;
    c.a = static_cast<float>(i % 1000);
    if (q->Push(c))
      ++i;
    else
      std::this_thread::yield();
  }
  consumer.join();
  EXPECT_TRUE(ok.load());
  AudioCommand c;
  EXPECT_FALSE(q->Pop(c));
}

TEST(AudioCommandQueue, RefusesWhenFull) {
  auto q = std::make_unique<AudioCommandQueue>();
  AudioCommand c;
  // All kCapacity entries must be usable, with no slot held back; after that, one Pop makes room
  // for exactly the one Push that follows.
  for (uint32_t i = 0; i < AudioCommandQueue::kCapacity; ++i) ASSERT_TRUE(q->Push(c));
  EXPECT_FALSE(q->Push(c));
  ASSERT_TRUE(q->Pop(c));
  EXPECT_TRUE(q->Push(c));
}

// Either outcome is accepted, so only what holds for both is checked: a positive rate and the
// source's own state. Nothing is rendered by hand, as a real device would pull its own audio.
TEST(AudioSystemFallback, SdlDummyDriverOpensOrFallsBack) {
  World world;
  AudioSystemDef def;  // SDL, with SDL_AUDIODRIVER=dummy in tests
  AudioSystem sys(world, def);
  EXPECT_GT(sys.sampleRate(), 0);
  GameObject* obj = world.CreateObject("x");
  auto* s = obj->AddComponent<AudioSource>();
  s->clip = CreateClip("test_sdl_tone", kRate, 1, Sine(kRate, 440.0f, 0.2f, 48000));
  s->Play();
  EXPECT_TRUE(s->isPlaying());
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  // `sys` is destroyed before `world` at the end of the scope, so the sources are removed while it
  // still exists.
  world.DestroyAll();
}

}  // namespace
}  // namespace engine
