// What the two calmest toys cost while nobody touches them, in the real app on the
// offscreen GL backend: the fish pond (its fish keep swimming) and the ambient mixer with
// all six layers up and no slider moving. One line per toy:
//
//   toy=NAME idle median_us=N frames_drawn=D/N draw_calls=N texture_bytes=N buffer_bytes=N
//
// frames_drawn counts the frames that were submitted (the rest matched the previous
// picture and were skipped); texture_bytes and buffer_bytes are uploads per measured
// frame. The mixer's line is the share of one core (its thread's CPU time) that its six
// layers take in real time:
//
//   toy=ambient_sounds mixer layers=6 core_pct=F
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/App.h"
#include "engine/assets/SceneManager.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Slider.h"
#include "shell/GameContsants.h"
#include "shell/GameManager.h"

namespace {

constexpr int kWarmupFrames = 240;
constexpr int kMeasuredFrames = 600;
constexpr const char* kSliders[] = {
    "Canvas/Mixer/Sliders/rainSlider", "Canvas/Mixer/Sliders/fireSlider",  "Canvas/Mixer/Sliders/StarsSlider",
    "Canvas/Mixer/Sliders/SeaSlider",  "Canvas/Mixer/Sliders/DropsSlider", "Canvas/Mixer/Sliders/keySlider",
};

std::vector<std::string> g_lines;

std::unique_ptr<engine::App> OpenToy(const char* scene) {
  engine::AppConfig config;
  config.dataDir = (std::filesystem::temp_directory_path() / "calmora-toy-idle").string();
  std::filesystem::remove_all(config.dataDir);
  config.headless = true;
  config.seed = 7;
  auto app = std::make_unique<engine::App>(config);
  if (!app->Init() || !app->world().scenes().LoadScene(scene)) return nullptr;
  GameContsants::SetAgreed("Agreed");
  if (engine::GameObject* popup = app->world().FindIncludingInactive("Overlay/AgreementPopUp")) popup->SetActive(false);
  app->Frames(2);
  if (GameManager* gm = GameManager::instance.get()) {
    if (engine::GameObject* music = gm->bgMusic.get()) music->SetActive(false);
    gm->startPlaying = true;
  }
  return app;
}

void MeasureIdle(benchmark::State& state, const char* toy, const char* scene, bool sixLayers) {
  std::unique_ptr<engine::App> app = OpenToy(scene);
  engine::RenderSystem* rs = app ? engine::RenderSystem::Of(app->world()) : nullptr;
  if (!rs) {
    state.SkipWithError("the scene could not be loaded");
    return;
  }
  app->Frames(kWarmupFrames / 2);
  if (sixLayers)
    for (const char* path : kSliders)
      if (engine::GameObject* o = app->world().Find(path))
        if (auto* s = o->GetComponent<engine::ui::Slider>()) s->SetValue(0.6f);
  app->Frames(kWarmupFrames / 2);

  std::vector<double> us;
  us.reserve(kMeasuredFrames);
  const uint64_t drawn0 = rs->stats().framesDrawn;
  uint64_t textureBytes = 0, bufferBytes = 0;
  int drawCalls = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    app->Frame(engine::App::kScriptFrame);
    auto t1 = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(seconds);
    us.push_back(seconds * 1e6);
    textureBytes += rs->stats().textureBytesUploaded;
    bufferBytes += rs->stats().bufferBytesUploaded;
    drawCalls = std::max(drawCalls, rs->stats().drawCalls);
  }
  std::sort(us.begin(), us.end());
  const int frames = int(us.size());
  const double n = std::max(frames, 1);
  char line[256];
  std::snprintf(line, sizeof line,
                "toy=%s idle median_us=%.0f frames_drawn=%llu/%d draw_calls=%d texture_bytes=%.0f buffer_bytes=%.0f",
                toy, us.empty() ? 0.0 : us[us.size() / 2],
                static_cast<unsigned long long>(rs->stats().framesDrawn - drawn0), frames, drawCalls,
                double(textureBytes) / n, double(bufferBytes) / n);
  g_lines.emplace_back(line);

  if (!sixLayers) return;
  // The mixer alone: ten seconds of the six layers in device-sized buffers.
  engine::AudioSystem* audio = engine::AudioSystem::Of(app->world());
  if (!audio || !audio->usingNullDevice()) return;
  const int rate = audio->sampleRate(), chunk = 512, chunks = rate * 10 / chunk;
  std::vector<float> out(size_t(chunk) * 2);
  // This thread's CPU time, not the wall clock: a busy machine does not inflate it.
  auto cpuNow = [] {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
  };
  const double t0 = cpuNow();
  for (int i = 0; i < chunks; ++i) audio->RenderNull(out.data(), chunk);
  const double seconds = cpuNow() - t0;
  const double audioSeconds = double(chunks) * chunk / rate;
  std::snprintf(line, sizeof line, "toy=%s mixer layers=%d voices=%d core_pct=%.3f", toy, int(std::size(kSliders)),
                audio->activeVoiceCount(), 100.0 * seconds / audioSeconds);
  g_lines.emplace_back(line);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  engine::LogSetMinimumLevel(engine::LogLevel::Warning);
  struct Case {
    const char* toy;
    const char* scene;
    bool sixLayers;
  };
  static const Case cases[] = {{"fish_pond", "FishPond_Scene_1", false},
                               {"ambient_sounds", "AmbientSounds_scene_1", true}};
  for (const Case& c : cases)
    benchmark::RegisterBenchmark((std::string("toy_idle/") + c.toy).c_str(), MeasureIdle, c.toy, c.scene, c.sixLayers)
        ->Iterations(kMeasuredFrames)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const std::string& l : g_lines) std::printf("%s\n", l.c_str());
  return 0;
}
