// Engine core costs: the frame loop over many objects, template copies, settings writes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "bench/common/AllocCounter.h"
#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/storage/SettingsStore.h"

using namespace engine;

namespace {

// Each benchmark builds its own World or SettingsStore and repeats one operation on it, with the
// setup done before the loop or, for destruction, while the timer is paused. Spinner is the load
// of the frame loop: every Update advances an angle and writes it to the transform. The template
// benchmark uses the same component as something to copy. The settings benchmarks open a store in
// a temporary directory and delete it afterwards, so one run leaves no values for the next.
struct Spinner : Component {
  ENGINE_COMPONENT(Spinner)
 public:
  float angle = 0.0f;
  void Update() override {
    angle += 90.0f * world().time().deltaTime;
    transform().SetLocalEulerAngles(Vec3(0.0f, angle, 0.0f));
  }
};

ENGINE_REGISTER_COMPONENT(Spinner);

void BM_FrameLoop(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  World world;
  for (int i = 0; i < n; ++i) world.CreateObject("obj")->AddComponent<Spinner>();
  for (int i = 0; i < 10; ++i) world.Frame(1.0f / 60.0f);  // starts, warm-up
  // The snapshot follows the ten warm-up frames, so what they allocate on first use stays out of
  // allocs_per_frame.
  uint64_t allocs0 = benchutil::AllocationCount();
  int64_t frames = 0;
  for (auto _ : state) {
    world.Frame(1.0f / 60.0f);
    ++frames;
  }
  uint64_t allocs = benchutil::AllocationCount() - allocs0;
  // Seconds per object per frame (shown with an SI prefix, e.g. 50n).
  state.counters["s_per_object"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
  state.SetItemsProcessed(frames * n);
}
BENCHMARK(BM_FrameLoop)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Destroying a parent of n children, and a world of n roots: both linear in n (the time
// per object stays flat from 1k to 100k).
void BM_DestroyObjects(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool siblings = state.range(1) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto world = std::make_unique<engine::World>();
    // With siblings = 1 the n objects hang under one parent and go with it in a single call; with
    // 0 the parent is null and they are n roots.
    engine::GameObject* parent = siblings ? world->CreateObject("Parent") : nullptr;
    for (int i = 0; i < n; ++i) world->CreateObject("O", parent);
    state.ResumeTiming();
    if (parent)
      world->DestroyImmediate(parent);
    else
      world->DestroyAll();
  }
  state.counters["s_per_object"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DestroyObjects)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->ArgNames({"n", "siblings"})
    ->Unit(benchmark::kMillisecond);

void BM_TemplateCopy(benchmark::State& state) {
  World world;
  GameObject* proto = world.CreateObject("Proto");
  // 499 children plus the prototype itself make the 500 objects named in the label.
  for (int i = 0; i < 499; ++i) {
    GameObject* child = world.CreateObject("child" + std::to_string(i), proto);
    child->AddComponent<Spinner>();
  }
  proto->SetActive(false);
  for (auto _ : state) {
    GameObject* copy = world.Instantiate(proto);
    benchmark::DoNotOptimize(copy);
    // The copy goes in the same iteration, so the world stays the same size however many
    // iterations run; the time reported covers both halves.
    world.DestroyImmediate(copy);
  }
  state.SetLabel("500-object template: instantiate + destroy");
}
BENCHMARK(BM_TemplateCopy)->Unit(benchmark::kMicrosecond);

// The process id in the name keeps two benchmark processes running at once from sharing a store.
std::string StoreDir() {
  return (std::filesystem::temp_directory_path() / ("calmora-bench-store-" + std::to_string(getpid()))).string();
}

void BM_SettingsWrite(benchmark::State& state) {
  LogSetMinimumLevel(LogLevel::Warning);
  std::string dir = StoreDir();
  SettingsStore store;
  store.Open(dir);
  int i = 0;
  // Incrementing i makes every write carry a value different from the last, so none of them
  // repeats what is already stored.
  for (auto _ : state) benchmark::DoNotOptimize(store.SetInt("counter", ++i));
  store.Close();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SettingsWrite)->Unit(benchmark::kMicrosecond);

void BM_SettingsRead(benchmark::State& state) {
  std::string dir = StoreDir();
  SettingsStore store;
  store.Open(dir);
  // The key is written first, so the loop times a lookup that finds its entry rather than a miss.
  store.SetInt("counter", 5);
  for (auto _ : state) benchmark::DoNotOptimize(store.GetInt("counter"));
  store.Close();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SettingsRead)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
