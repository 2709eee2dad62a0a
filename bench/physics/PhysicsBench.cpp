// Physics benchmarks at 1x, 2x and 4x the toys' worst counts:
//  - popcorn: 2,000 dynamic spheres falling into a box pan, ms per fixed step;
//  - grass field: 4,860 static trigger blades and one kinematic cutting volume sweeping
//    through them, ms per fixed step and trigger notifications per step;
//  - ray casts: 1,000 rays into 5,000 colliders, time per ray.
// Steps run through World::Frame, so transform sync, write-back and notification
// delivery are all counted. "allocs/step" counts heap allocations in the timed steps.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "bench/common/AllocCounter.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"

using namespace engine;

namespace {

constexpr float kStep = 0.02f;

// Kernels listen for the pan the way the popcorn toy does.
struct PanListener final : Component {
  ENGINE_COMPONENT(PanListener)
 public:
  int hits = 0;
  void OnCollisionEnter(const Collision& c) override { hits += c.gameObject->CompareTag("Player") ? 1 : 0; }
};

struct BladeCounter final : Component {
  ENGINE_COMPONENT(BladeCounter)
 public:
  int entered = 0, stayed = 0;
  void OnTriggerEnter(Collider&) override { ++entered; }
  void OnTriggerStay(Collider&) override { ++stayed; }
};

struct Scene {
  std::unique_ptr<World> world = std::make_unique<World>();
  std::unique_ptr<PhysicsWorld> physics = std::make_unique<PhysicsWorld>(*world);
  ~Scene() {
    physics.reset();
    world.reset();
  }
  GameObject* StaticBox(Vec3 pos, Vec3 size, bool trigger = false) {
    GameObject* g = world->CreateObject("Box");
    g->transform().SetPosition(pos);
    auto* c = g->AddComponent<BoxCollider>();
    c->SetSize(size);
    c->SetIsTrigger(trigger);
    return g;
  }
  void Step() {
    world->input().BeginFrame();
    world->Frame(kStep);
  }
};

void BM_PopcornPan(benchmark::State& state) {
  const int count = 2000 * static_cast<int>(state.range(0));
  Scene s;
  // A pan 4 x 4 with walls 3 high; kernels of radius 0.06 dropped from a loose grid.
  const float half = 2.0f;
  s.StaticBox(Vec3(0, -0.25f, 0), Vec3(2 * half + 1, 0.5f, 2 * half + 1))->SetTag("Player");
  for (int side = 0; side < 4; ++side) {
    const float sx = side < 2 ? (side == 0 ? -1.0f : 1.0f) : 0.0f;
    const float sz = side >= 2 ? (side == 2 ? -1.0f : 1.0f) : 0.0f;
    s.StaticBox(Vec3(sx * (half + 0.25f), 1.5f, sz * (half + 0.25f)),
                Vec3(sx != 0 ? 0.5f : 2 * half + 1, 3, sz != 0 ? 0.5f : 2 * half + 1));
  }
  const int perLayer = 400;  // 20 x 20
  for (int i = 0; i < count; ++i) {
    const int layer = i / perLayer, cell = i % perLayer;
    GameObject* k = s.world->CreateObject("Kernel");
    k->SetTag("Finish");
    const float jitter = 0.01f * static_cast<float>((i * 7919) % 13);
    k->transform().SetPosition(Vec3(-1.9f + 0.19f * static_cast<float>(cell % 20) + jitter,
                                    0.5f + 0.2f * static_cast<float>(layer),
                                    -1.9f + 0.19f * static_cast<float>(cell / 20) - jitter));
    k->AddComponent<SphereCollider>()->SetRadius(0.06f);
    k->AddComponent<Rigidbody>()->SetMass(0.01f);
    k->AddComponent<PanListener>();
  }
  // Let them reach the pan: the pile-up is the expensive part.
  for (int i = 0; i < 25; ++i) s.Step();
  uint64_t allocs = 0, steps = 0, pairs = 0;
  for (auto _ : state) {
    const uint64_t a0 = benchutil::AllocationCount();
    s.Step();
    allocs += benchutil::AllocationCount() - a0;
    pairs += static_cast<uint64_t>(s.physics->stats().contactPairs);
    ++steps;
  }
  state.counters["bodies"] = count;
  state.counters["contactPairs"] = static_cast<double>(pairs) / static_cast<double>(steps);
  state.counters["allocs/step"] = static_cast<double>(allocs) / static_cast<double>(steps);
}
BENCHMARK(BM_PopcornPan)->Arg(1)->Arg(2)->Arg(4)->Iterations(150)->Unit(benchmark::kMillisecond);

void BM_GrassField(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  const int columns = 90, rows = 54 * scale;  // 4,860 blades at 1x
  Scene s;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      s.StaticBox(Vec3(0.1f * static_cast<float>(c), 0.15f, 0.1f * static_cast<float>(r)), Vec3(0.03f, 0.3f, 0.03f),
                  true)
          ->SetTag("Finish");
  GameObject* mower = s.StaticBox(Vec3(0, 0.2f, 0), Vec3(0.8f, 0.3f, 0.6f));
  mower->AddComponent<Rigidbody>()->SetIsKinematic(true);
  auto* counter = mower->AddComponent<BladeCounter>();
  // The mower drives a zig-zag over the field at 3 units per second.
  const float width = 0.1f * static_cast<float>(columns), depth = 0.1f * static_cast<float>(rows);
  float x = 0.0f, z = 0.0f, dir = 1.0f;
  auto advance = [&] {
    x += dir * 3.0f * kStep;
    if (x > width || x < 0.0f) {
      dir = -dir;
      z += 0.5f;
      if (z > depth) z = 0.0f;
    }
    mower->transform().SetPosition(Vec3(x, 0.2f, z));
  };
  for (int i = 0; i < 10; ++i) advance(), s.Step();
  uint64_t allocs = 0, steps = 0;
  const int entered0 = counter->entered, stayed0 = counter->stayed;
  for (auto _ : state) {
    advance();
    const uint64_t a0 = benchutil::AllocationCount();
    s.Step();
    allocs += benchutil::AllocationCount() - a0;
    ++steps;
  }
  state.counters["blades"] = rows * columns;
  state.counters["enters/step"] = static_cast<double>(counter->entered - entered0) / static_cast<double>(steps);
  state.counters["triggerEvents/step"] =
      static_cast<double>(counter->entered - entered0 + counter->stayed - stayed0) / static_cast<double>(steps);
  state.counters["allocs/step"] = static_cast<double>(allocs) / static_cast<double>(steps);
}
BENCHMARK(BM_GrassField)->Arg(1)->Arg(2)->Arg(4)->Iterations(500)->Unit(benchmark::kMillisecond);

// Building and clearing the field: what a scene load and unload pay for physics.
void BM_GrassFieldBuildAndClear(benchmark::State& state) {
  const int blades = 4860 * static_cast<int>(state.range(0));
  Scene s;
  for (auto _ : state) {
    GameObject* root = s.world->CreateObject("Field");
    for (int i = 0; i < blades; ++i) {
      GameObject* g = s.world->CreateObject("Blade", root);
      g->transform().SetPosition(Vec3(0.1f * static_cast<float>(i % 90), 0.15f, 0.1f * static_cast<float>(i / 90)));
      auto* c = g->AddComponent<BoxCollider>();
      c->SetSize(Vec3(0.03f, 0.3f, 0.03f));
      c->SetIsTrigger(true);
    }
    s.world->DestroyImmediate(root);
  }
  state.counters["blades"] = blades;
}
BENCHMARK(BM_GrassFieldBuildAndClear)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// Regrowing a cut field: every blade switched off (cut), then the field's parent switched
// off, every blade on again and the parent on again, as the grass toy's reset does. Only
// the regrowth is timed.
void BM_GrassFieldRegrowth(benchmark::State& state) {
  const int blades = 4860 * static_cast<int>(state.range(0));
  Scene s;
  GameObject* root = s.world->CreateObject("Field");
  std::vector<GameObject*> field;
  for (int i = 0; i < blades; ++i) {
    GameObject* g = s.world->CreateObject("Blade", root);
    g->transform().SetPosition(Vec3(0.1f * static_cast<float>(i % 90), 0.15f, 0.1f * static_cast<float>(i / 90)));
    auto* c = g->AddComponent<BoxCollider>();
    c->SetSize(Vec3(0.03f, 0.3f, 0.03f));
    c->SetIsTrigger(true);
    field.push_back(g);
  }
  GameObject* mower = s.StaticBox(Vec3(0, 0.2f, 0), Vec3(0.8f, 0.3f, 0.6f));
  mower->AddComponent<Rigidbody>()->SetIsKinematic(true);
  s.Step();
  for (auto _ : state) {
    state.PauseTiming();
    for (GameObject* g : field) g->SetActive(false);
    s.Step();
    state.ResumeTiming();
    root->SetActive(false);
    for (GameObject* g : field) g->SetActive(true);
    root->SetActive(true);
    s.Step();
  }
  state.counters["blades"] = blades;
}
BENCHMARK(BM_GrassFieldRegrowth)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_Raycast(benchmark::State& state) {
  const int count = 5000 * static_cast<int>(state.range(0));
  Scene s;
  // Colliders scattered through a 40 x 40 x 40 volume: boxes, spheres and bodies.
  uint32_t seed = 12345;
  auto rnd = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < count; ++i) {
    GameObject* g = s.world->CreateObject("C");
    g->transform().SetPosition(Vec3(rnd() * 40 - 20, rnd() * 40 - 20, rnd() * 40 - 20));
    if (i % 2 == 0)
      g->AddComponent<BoxCollider>()->SetSize(Vec3(0.5f + rnd()));
    else
      g->AddComponent<SphereCollider>()->SetRadius(0.25f + 0.5f * rnd());
    if (i % 10 == 0) g->AddComponent<Rigidbody>()->SetIsKinematic(true);
  }
  s.Step();
  Ray rays[1000];
  for (Ray& r : rays) {
    r.origin = Vec3(rnd() * 40 - 20, rnd() * 40 - 20, -30);
    r.direction = glm::normalize(Vec3(rnd() - 0.5f, rnd() - 0.5f, 1.0f));
  }
  int hits = 0;
  uint64_t allocs = 0;
  for (auto _ : state) {
    const uint64_t a0 = benchutil::AllocationCount();
    for (const Ray& r : rays) {
      RaycastHit hit;
      hits += physics::Raycast(*s.world, r, INFINITY, hit) ? 1 : 0;
    }
    allocs += benchutil::AllocationCount() - a0;
  }
  state.counters["colliders"] = count;
  state.counters["hitRate"] = static_cast<double>(hits) / (1000.0 * static_cast<double>(state.iterations()));
  // Seconds per ray (printed with an SI prefix, "8u" = 8 microseconds).
  state.counters["time/ray"] = benchmark::Counter(1000.0 * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs/ray"] = static_cast<double>(allocs) / (1000.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_Raycast)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
