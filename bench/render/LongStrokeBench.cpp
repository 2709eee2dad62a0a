// A frame of a long held stroke drawn in 18 rotated copies (the mandala's case): 18 line
// renderers that already hold `seconds` x 60 points each gain one point apiece per frame.
// The frame's cost, the bytes sent to the GPU and the heap allocations should not grow
// with the stroke's length.
//
//   bench_long_stroke [--benchmark_filter=...]
//   BM_LongStrokeFrame/<seconds>/<gpu>: gpu 0 = null devices (the CPU side alone),
//   1 = the offscreen GL backend (Mesa: times only indicative).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/common/AllocCounter.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderers.h"

using namespace engine;

namespace {

constexpr int kCopies = 18;

Vec3 StrokePoint(int i, int copy) {
  // A breathing circle, a lap every 4 s, turned by the copy's section.
  const float a = float(i) * (2.0f * kPi / 240.0f) + float(copy) * (2.0f * kPi / float(kCopies));
  const float r = 2.0f + 0.8f * std::sin(float(i) * 0.013f);
  return Vec3(r * std::cos(a), r * std::sin(a), 0.0f);
}

void BM_LongStrokeFrame(benchmark::State& state) {
  const int seconds = int(state.range(0));
  const bool gpu = state.range(1) != 0;
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  auto world = std::make_unique<World>();
  AppConfig cfg;
  cfg.headless = gpu;
  cfg.nullDevices = !gpu;
  cfg.screenWidth = 540;
  cfg.screenHeight = 960;
  std::unique_ptr<RenderSystem> render = RenderSystem::Create(*world, cfg);
  if (!render) {
    state.SkipWithError("no renderer");
    return;
  }
  world->AddSystem(render.get());
  GameObject* camObj = world->CreateObject("Main Camera");
  camObj->SetTag("MainCamera");
  camObj->transform().SetPosition(Vec3(0, 0, -10));
  auto* cam = camObj->AddComponent<Camera>();
  cam->orthographic = true;
  cam->orthographicSize = 5.0f;
  MaterialPtr mat = Material::Create(ShaderKind::Line);
  mat->blend = BlendMode::Alpha;
  mat->renderQueue = 3000;
  std::vector<LineRenderer*> lines;
  for (int c = 0; c < kCopies; ++c) {
    auto* lr = world->CreateObject("Line")->AddComponent<LineRenderer>();
    lr->startWidth = lr->endWidth = 0.05f;
    lr->SetSharedMaterial(mat);
    lines.push_back(lr);
  }
  int point = 0;
  // The stroke so far, drawn once, then a few frames to settle.
  const int already = seconds * 60;
  const int room = already + 600 + int(state.max_iterations);
  for (LineRenderer* lr : lines) lr->ReservePositions(room);
  for (; point < already; ++point)
    for (int c = 0; c < kCopies; ++c) lines[size_t(c)]->AddPosition(StrokePoint(point, c));
  auto frame = [&] {
    for (int c = 0; c < kCopies; ++c) lines[size_t(c)]->AddPosition(StrokePoint(point, c));
    ++point;
    world->Frame(1.0f / 60.0f);
  };
  for (int i = 0; i < 600; ++i) frame();  // past the slots' next doubling
  size_t bytes = 0;
  int frames = 0;
  const uint64_t allocs0 = benchutil::AllocationCount();
  for (auto _ : state) {
    frame();
    bytes += render->stats().bufferBytesUploaded;
    ++frames;
  }
  state.counters["allocs"] = double(benchutil::AllocationCount() - allocs0);
  state.counters["buffer_bytes_per_frame"] = frames ? double(bytes) / frames : 0.0;
  state.counters["draw_calls"] = render->stats().drawCalls;
  world->RemoveSystem(render.get());
  render.reset();
  world.reset();
}
BENCHMARK(BM_LongStrokeFrame)->ArgsProduct({{0, 60, 120}, {0, 1}})->Iterations(600)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
