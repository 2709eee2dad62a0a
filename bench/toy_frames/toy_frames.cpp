// Per-toy frame cost: each toy's scene is loaded in the real app (null devices, then the
// offscreen GL backend), played by a scripted finger for a fixed number of frames, and
// summed up as one line per toy and mode:
//
//   toy=NAME mode=null|offscreen median_us=N p99_us=N draw_calls=N allocs_per_frame=N
//
// draw_calls is the most any measured frame needed; allocs_per_frame counts heap
// allocations over the measured frames. A toy joins by adding one row to kToys with the
// finger that plays it. `--shots DIR` also saves each toy's last offscreen frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/AllocCounter.h"
#include "engine/app/App.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "shell/GameContsants.h"
#include "shell/GameManager.h"

namespace {

using engine::Vec2;

// A scripted finger: called before every frame with the frame's number (0 = the first
// played frame); it feeds the app's scripted input.
using Finger = void (*)(engine::App& app, int frame);

Vec2 ScreenPointOf(engine::App& app, const char* path) {
  engine::World& w = app.world();
  engine::GameObject* obj = w.Find(path);
  engine::Camera* cam = engine::Camera::main(w);
  if (!obj || !cam) return Vec2(w.screen().width * 0.5f, w.screen().height * 0.5f);
  engine::Vec3 p = cam->WorldToScreenPoint(obj->transform().position());
  return Vec2(p.x, p.y);
}

// Bubble wrap: one long held stroke zig-zagging over the sheet, a row every half second.
void SweepSheet(engine::App& app, int frame) {
  const float w = float(app.world().screen().width), h = float(app.world().screen().height);
  const float t = float(frame % 30) / 30.0f;
  const int row = (frame / 30) % 12;
  const float x = (row & 1) ? w * (0.95f - 0.9f * t) : w * (0.05f + 0.9f * t);
  const Vec2 p(x, h * (0.08f + 0.07f * float(row)));
  if (frame == 0)
    app.scripted().Press(p);
  else
    app.scripted().Move(p);
}

// Pen clicker: a tap on the push button every 12 frames (down, up three frames later).
void TapButton(engine::App& app, int frame) {
  const Vec2 p = ScreenPointOf(app, "Pens/Pen_0/Button");
  if (frame % 12 == 0)
    app.scripted().Press(p);
  else if (frame % 12 == 3)
    app.scripted().Release(p);
}

// Neon maze: the phone tilted round in a slow circle (a turn every 3 s), so the ball keeps
// rolling, knocking on walls and looping its rolling sound.
void CircleTilt(engine::App& app, int frame) {
  const float a = float(frame) * (2.0f * engine::kPi / 180.0f);
  app.scripted().Tilt(engine::Vec3(0.3f * std::cos(a), 0.3f * std::sin(a), -0.95f));
}

// Mandala: one long held stroke circling the centre on a slowly breathing radius, a
// lap every 4 s, so every frame adds a point to each of the 18 copies.
void CircleStroke(engine::App& app, int frame) {
  const float w = float(app.world().screen().width), h = float(app.world().screen().height);
  const float a = float(frame) * (2.0f * engine::kPi / 240.0f);
  const float r = w * (0.22f + 0.08f * std::sin(float(frame) * 0.013f));
  const Vec2 p(w * 0.5f + r * std::cos(a), h * 0.5f + r * std::sin(a));
  if (frame == 0)
    app.scripted().Press(p);
  else
    app.scripted().Move(p);
}

struct ToyCase {
  const char* name;
  const char* scene;
  Finger finger;
};

const ToyCase kToys[] = {
    {"bubble_wrap", "BubbleWrap_Scene_1", SweepSheet},
    {"pen_clicker", "PenClicker_Scene_1", TapButton},
    {"neon_maze", "NeonMaze_Scene_2", CircleTilt},
    {"mandala", "Mandala_Scene_1", CircleStroke},
};

constexpr int kWarmupFrames = 240;  // loads, first draws, caches and pools settle
constexpr int kMeasuredFrames = 1200;

std::string g_shotsDir;

struct Result {
  std::string toy, mode;
  double medianUs = 0, p99Us = 0, allocsPerFrame = 0;
  int drawCalls = 0;
};
std::vector<Result> g_results;

void BM_ToyFrames(benchmark::State& state, const ToyCase* toy, bool offscreen) {
  engine::AppConfig config;
  config.dataDir = (std::filesystem::temp_directory_path() / "calmora-toy-frames").string();
  std::filesystem::remove_all(config.dataDir);
  config.headless = offscreen;
  config.nullDevices = !offscreen;
  config.seed = 7;
  engine::App app(config);
  if (!app.Init() || !app.world().scenes().LoadScene(toy->scene)) {
    state.SkipWithError("the scene could not be loaded");
    return;
  }
  // The terms are accepted (no toy opens before that), and the loading screen's
  // hand-over: music off, play on.
  GameContsants::SetAgreed("Agreed");
  if (engine::GameObject* popup = app.world().FindIncludingInactive("Overlay/AgreementPopUp")) popup->SetActive(false);
  app.Frames(2);
  if (GameManager* gm = GameManager::instance.get()) {
    if (engine::GameObject* music = gm->bgMusic.get()) music->SetActive(false);
    gm->startPlaying = true;
  }
  int frame = 0;
  for (; frame < kWarmupFrames; ++frame) {
    toy->finger(app, frame);
    app.Frame(engine::App::kScriptFrame);
  }

  std::vector<double> us;
  us.reserve(kMeasuredFrames);
  int drawCalls = 0;
  const uint64_t allocs0 = benchutil::AllocationCount();
  uint64_t statsAllocs = 0;
  engine::RenderSystem* rs = engine::RenderSystem::Of(app.world());
  for (auto _ : state) {
    toy->finger(app, frame++);
    auto t0 = std::chrono::steady_clock::now();
    app.Frame(engine::App::kScriptFrame);
    auto t1 = std::chrono::steady_clock::now();
    double seconds = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(seconds);
    const uint64_t before = benchutil::AllocationCount();
    us.push_back(seconds * 1e6);  // reserved: no allocation
    if (rs) drawCalls = std::max(drawCalls, rs->stats().drawCalls);
    statsAllocs += benchutil::AllocationCount() - before;
  }
  const uint64_t allocs = benchutil::AllocationCount() - allocs0 - statsAllocs;

  if (offscreen && !g_shotsDir.empty()) {
    std::filesystem::create_directories(g_shotsDir);
    for (engine::EngineSystem* s : app.world().systems())
      if (s->CaptureScreenshot(g_shotsDir + "/" + toy->name + ".png")) break;
  }

  std::sort(us.begin(), us.end());
  Result r{toy->name, offscreen ? "offscreen" : "null"};
  if (!us.empty()) {
    r.medianUs = us[us.size() / 2];
    r.p99Us = us[std::min(us.size() - 1, size_t(std::ceil(0.99 * double(us.size()))) - 1)];
    r.allocsPerFrame = double(allocs) / double(us.size());
  }
  r.drawCalls = drawCalls;
  state.counters["draw_calls"] = drawCalls;
  state.counters["allocs_per_frame"] = r.allocsPerFrame;
  g_results.push_back(r);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--shots") == 0 && i + 1 < argc)
      g_shotsDir = argv[++i];
    else
      args.push_back(argv[i]);
  }
  int n = int(args.size());
  benchmark::Initialize(&n, args.data());
  engine::LogSetMinimumLevel(engine::LogLevel::Warning);
  for (const ToyCase& toy : kToys)
    for (bool offscreen : {false, true})
      benchmark::RegisterBenchmark(
          (std::string("toy_frames/") + toy.name + (offscreen ? "/offscreen" : "/null")).c_str(), BM_ToyFrames, &toy,
          offscreen)
          ->Iterations(kMeasuredFrames)
          ->UseManualTime()
          ->Unit(benchmark::kMicrosecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const Result& r : g_results)
    std::printf("toy=%s mode=%s median_us=%.0f p99_us=%.0f draw_calls=%d allocs_per_frame=%.2f\n", r.toy.c_str(),
                r.mode.c_str(), r.medianUs, r.p99Us, r.drawCalls, r.allocsPerFrame);
  return 0;
}
