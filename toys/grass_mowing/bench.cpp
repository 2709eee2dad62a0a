// Grass mowing in bench_toy_frames: its row (a finger held on the field, circling the
// screen's centre once every 4 s, so the mower keeps driving round and cutting), and
// BM_GrassRegrowth: the real scene's field grown back by harvest::Reset after every blade
// was cut, timed alone (what a player waits for between two frames).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

#include "bench/toy_frames/ToyFrames.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/World.h"
#include "toys/grass_mowing/GrassChildHandler.h"
#include "toys/grass_mowing/harvest.h"

namespace {

void CircleField(engine::App& app, int frame) {
  const float w = float(app.world().screen().width), h = float(app.world().screen().height);
  const float a = float(frame) * (2.0f * engine::kPi / 240.0f);
  const engine::Vec2 p(w * (0.5f + 0.3f * std::cos(a)), h * (0.45f + 0.15f * std::sin(a)));
  if (frame == 0)
    app.scripted().Press(p);
  else
    app.scripted().Move(p);
}

void BM_GrassRegrowth(benchmark::State& state) {
  engine::AppConfig config;
  config.dataDir = (std::filesystem::temp_directory_path() / "calmora-grass-regrowth").string();
  config.nullDevices = true;
  config.headless = true;
  config.seed = 3;
  engine::App app(config);
  if (!app.Init() || !app.world().scenes().LoadScene("GrassMowing_scene_1")) {
    state.SkipWithError("the scene could not be loaded");
    return;
  }
  app.Frames(2);
  harvest* mower = app.world().FindObjectOfType<harvest>();
  if (!mower || mower->grasses.empty()) {
    state.SkipWithError("no mower or no field");
    return;
  }
  int blades = 0;
  for (auto _ : state) {
    state.PauseTiming();
    blades = 0;
    for (auto& patch : mower->grasses)
      for (auto& blade : patch->GetComponent<GrassChildHandler>()->grassChildren) {
        blade->SetActive(false);
        ++blades;
      }
    app.Frame(engine::App::kScriptFrame);
    state.ResumeTiming();
    mower->Reset();
  }
  state.counters["blades"] = blades;
}
BENCHMARK(BM_GrassRegrowth)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

CALMORA_TOY_FRAMES(grass_mowing, "GrassMowing_scene_1", CircleField);
