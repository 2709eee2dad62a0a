// Mixer cost: 64 voices with pitch, 48 kHz stereo, rendered in 512-frame device buffers.
// The figure that matters is CPU time per second of audio (items are output frames).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "engine/audio/Audio.h"

namespace {

using namespace engine;

void MixVoices(benchmark::State& state, bool stereoClips) {
  const int voices = static_cast<int>(state.range(0));
  World world;
  AudioSystemDef def;
  def.nullDevice = true;
  def.sampleRate = 48000;
  def.nullAutoMix = false;
  AudioSystem sys(world, def);
  const int channels = stereoClips ? 2 : 1;
  std::vector<float> samples(44100 * 2 * static_cast<size_t>(channels));
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.01f * std::sin(static_cast<float>(i) * 0.031f);
  ClipAsset clip = CreateClip(stereoClips ? "bench_stereo" : "bench_mono", 44100, channels, samples);
  std::vector<AudioSource*> sources;
  for (int v = 0; v < voices; ++v) {
    auto* s = world.CreateObject("v")->AddComponent<AudioSource>();
    s->clip = clip;
    s->loop = true;
    s->pitch = 0.8f + 0.4f * static_cast<float>(v) / static_cast<float>(voices);  // every voice resamples
    s->Play();
    sources.push_back(s);
  }
  std::vector<float> out(512 * 2);
  for (auto _ : state) {
    sys.RenderNull(out.data(), 512);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 512);
  // Share of one core used while playing in real time.
  state.counters["core_pct"] = benchmark::Counter(static_cast<double>(state.iterations()) * 512.0 / 48000.0 / 100.0,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  world.DestroyAll();
}

void BM_MixMono(benchmark::State& state) { MixVoices(state, false); }
void BM_MixStereo(benchmark::State& state) { MixVoices(state, true); }

}  // namespace

BENCHMARK(BM_MixMono)->Arg(1)->Arg(6)->Arg(16)->Arg(64)->Arg(128);  // 6: the ambient mixer
BENCHMARK(BM_MixStereo)->Arg(64);
BENCHMARK_MAIN();
