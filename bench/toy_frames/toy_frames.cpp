// Per-toy frame cost: each toy's scene is loaded in the real app (null devices, then the
// offscreen GL backend), played by a scripted finger for a fixed number of frames, and
// summed up as one line per toy and mode:
//
//   toy=NAME mode=null|offscreen median_us=N p99_us=N draw_calls=N allocs=N frames=N
//       tex_bytes=N tex_bytes_max=N buf_bytes=N drawn=N cpu_us_per_drawn=N
//
// draw_calls is the most any measured frame needed; allocs counts every heap
// allocation over the measured frames (the target is 0); tex_bytes and buf_bytes are the
// texture and vertex / index / instance bytes sent to the GPU per measured frame on
// average (0 on null devices), tex_bytes_max the most in one frame; drawn is how many of
// the measured frames were drawn (the others were unchanged), cpu_us_per_drawn the
// process's cpu time over the measured frames (every thread: the rasteriser's too) per
// drawn frame. A toy joins with CALMORA_TOY_FRAMES in its toys/<toy>/bench.cpp
// (ToyFrames.h). `--shots DIR` also saves each toy's last offscreen frame; `--warmup N`
// plays N frames before measuring in every toy (3600: after a minute of play) instead of
// each toy's own warm-up; `--whole` draws every frame whole (no idle skip, no damaged
// regions: what a frame of the whole picture costs). With CALMORA_ALLOC_TRACE=1 in the environment each allocation
// in a measured frame prints its call stack to stderr (AllocCounter.h).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/AllocCounter.h"
#include "bench/toy_frames/ToyFrames.h"
#include "engine/app/App.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "shell/GameContsants.h"
#include "shell/GameManager.h"

namespace toyframes {

std::vector<ToyCase>& Cases() {
  static std::vector<ToyCase> cases;
  return cases;
}

Registration::Registration(ToyCase toyCase) { Cases().push_back(toyCase); }

engine::Vec2 ScreenPointOf(engine::App& app, const char* path) {
  engine::World& w = app.world();
  engine::GameObject* obj = w.Find(path);
  engine::Camera* cam = engine::Camera::main(w);
  if (!obj || !cam) return engine::Vec2(w.screen().width * 0.5f, w.screen().height * 0.5f);
  engine::Vec3 p = cam->WorldToScreenPoint(obj->transform().position());
  return engine::Vec2(p.x, p.y);
}

void CircleAround(engine::App& app, int frame, const char* path, float base, float swing) {
  static engine::Vec2 c;
  if (frame == 0) c = ScreenPointOf(app, path);
  const float r = float(app.world().screen().width) * (base + swing * std::sin(float(frame) * 0.02f));
  const float a = float(frame) * (2.0f * engine::kPi / 180.0f);
  const engine::Vec2 p(c.x + r * std::cos(a), c.y + r * std::sin(a));
  if (frame == 0)
    app.scripted().Press(p);
  else
    app.scripted().Move(p);
}

}  // namespace toyframes

namespace {

using toyframes::ToyCase;

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

constexpr int kWarmupFrames = 240;  // loads, first draws, caches and pools settle
int g_warmupFrames = -1;            // --warmup N for every toy; -1: each toy's own
constexpr int kMeasuredFrames = 1200;

std::string g_shotsDir;
bool g_whole = false;

struct Result {
  std::string toy, mode;
  double medianUs = 0, p99Us = 0;
  uint64_t allocs = 0;  // heap allocations over all measured frames
  int frames = 0, drawCalls = 0;
  uint64_t drawn = 0;
  double cpuUsPerDrawn = 0;
  double texBytes = 0, bufBytes = 0;  // per measured frame
  size_t texBytesMax = 0;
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
  if (engine::RenderSystem* render = engine::RenderSystem::Of(app.world()); render && g_whole)
    render->SetIdleSkip(false);
  int frame = 0;
  const int warmup = g_warmupFrames >= 0 ? g_warmupFrames : toy->warmupFrames > 0 ? toy->warmupFrames : kWarmupFrames;
  for (; frame < warmup; ++frame) {
    toy->finger(app, frame);
    app.Frame(engine::App::kScriptFrame);
  }

  std::vector<double> us;
  us.reserve(kMeasuredFrames);
  int drawCalls = 0;
  size_t texBytes = 0, bufBytes = 0, texBytesMax = 0;
  const uint64_t allocs0 = benchutil::AllocationCount();
  uint64_t statsAllocs = 0;
  engine::RenderSystem* rs = engine::RenderSystem::Of(app.world());
  const uint64_t drawn0 = rs ? rs->stats().framesDrawn : 0;
  const double cpu0 = ProcessCpuSeconds();
  for (auto _ : state) {
    benchutil::TraceAllocations(true);
    toy->finger(app, frame++);
    auto t0 = std::chrono::steady_clock::now();
    app.Frame(engine::App::kScriptFrame);
    auto t1 = std::chrono::steady_clock::now();
    benchutil::TraceAllocations(false);
    double seconds = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(seconds);
    const uint64_t before = benchutil::AllocationCount();
    us.push_back(seconds * 1e6);  // reserved: no allocation
    if (rs) {
      drawCalls = std::max(drawCalls, rs->stats().drawCalls);
      texBytes += rs->stats().textureBytesUploaded;
      texBytesMax = std::max(texBytesMax, rs->stats().textureBytesUploaded);
      bufBytes += rs->stats().bufferBytesUploaded;
    }
    statsAllocs += benchutil::AllocationCount() - before;
  }
  const uint64_t allocs = benchutil::AllocationCount() - allocs0 - statsAllocs;
  const double cpu = ProcessCpuSeconds() - cpu0;
  const uint64_t drawn = rs ? rs->stats().framesDrawn - drawn0 : 0;

  if (offscreen && !g_shotsDir.empty()) {
    std::filesystem::create_directories(g_shotsDir);
    for (engine::EngineSystem* s : app.world().systems())
      if (s->CaptureScreenshot(g_shotsDir + "/" + toy->name + ".png")) break;
  }

  std::sort(us.begin(), us.end());
  Result r{toy->name, offscreen ? (g_whole ? "offscreen_whole" : "offscreen") : "null"};
  if (!us.empty()) {
    r.medianUs = us[us.size() / 2];
    r.p99Us = us[std::min(us.size() - 1, size_t(std::ceil(0.99 * double(us.size()))) - 1)];
  }
  r.allocs = allocs;
  r.frames = int(us.size());
  r.drawCalls = drawCalls;
  r.drawn = drawn;
  r.cpuUsPerDrawn = drawn ? cpu * 1e6 / double(drawn) : 0.0;
  if (r.frames > 0) {
    r.texBytes = double(texBytes) / r.frames;
    r.bufBytes = double(bufBytes) / r.frames;
  }
  r.texBytesMax = texBytesMax;
  state.counters["draw_calls"] = drawCalls;
  state.counters["allocs"] = double(allocs);
  g_results.push_back(r);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--shots") == 0 && i + 1 < argc)
      g_shotsDir = argv[++i];
    else if (std::strcmp(argv[i], "--whole") == 0)
      g_whole = true;
    else if (std::strcmp(argv[i], "--warmup") == 0 && i + 1 < argc)
      g_warmupFrames = std::max(0, std::atoi(argv[++i]));
    else
      args.push_back(argv[i]);
  }
  int n = int(args.size());
  benchmark::Initialize(&n, args.data());
  engine::LogSetMinimumLevel(engine::LogLevel::Warning);
  std::vector<ToyCase>& cases = toyframes::Cases();
  std::sort(cases.begin(), cases.end(),
            [](const ToyCase& a, const ToyCase& b) { return std::strcmp(a.name, b.name) < 0; });
  for (const ToyCase& toy : cases)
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
    std::printf(
        "toy=%s mode=%s median_us=%.0f p99_us=%.0f draw_calls=%d allocs=%llu frames=%d tex_bytes=%.0f "
        "tex_bytes_max=%zu buf_bytes=%.0f drawn=%llu cpu_us_per_drawn=%.0f\n",
        r.toy.c_str(), r.mode.c_str(), r.medianUs, r.p99Us, r.drawCalls, static_cast<unsigned long long>(r.allocs),
        r.frames, r.texBytes, r.texBytesMax, r.bufBytes, static_cast<unsigned long long>(r.drawn), r.cpuUsPerDrawn);
  return 0;
}
