// One frame of a soft mesh per vertex count: a press, the damped spring step, and the
// commit (normals of the dented surface, bounds, the range edit of the mesh). The
// allocs_per_frame counter must stay 0.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/common/AllocCounter.h"
#include "engine/render/DeformableMesh.h"

namespace {

using engine::Vec3;

// A sphere of about `vertices` vertices ((segments + 1) × (rings + 1), segments = 1.6 × rings).
engine::MeshPtr SphereOf(int vertices) {
  const int rings = static_cast<int>(std::lround(std::sqrt(double(vertices) / 1.6))) - 1;
  const int segments = static_cast<int>(std::lround(1.6 * double(rings + 1))) - 1;
  return engine::Mesh::Sphere(5.0f, segments, rings);
}

void Run(benchmark::State& state, bool commit) {
  engine::DeformableMesh soft;
  soft.Bind(SphereOf(static_cast<int>(state.range(0))), "bench");
  constexpr float dt = 1.0f / 60.0f;
  int frame = 0;
  auto frameOnce = [&] {
    // A finger held on the top, wandering a little, so the mesh never sleeps.
    const float a = 0.05f * float(frame++);
    soft.Push(Vec3(std::cos(a), 5.05f, std::sin(a)), 350.0f, dt, engine::InverseSquareFalloff);
    soft.Step(2.5f, 0.95f, dt);
    if (commit) soft.Commit();
  };
  for (int i = 0; i < 30; ++i) frameOnce();
  const uint64_t allocs0 = benchutil::AllocationCount();
  for (auto _ : state) {
    frameOnce();
    benchmark::DoNotOptimize(soft.displaced().data());
  }
  state.counters["vertices"] = double(soft.vertexCount());
  state.counters["allocs_per_frame"] =
      double(benchutil::AllocationCount() - allocs0) / double(std::max<int64_t>(state.iterations(), 1));
}

void BM_SoftPushAndStep(benchmark::State& state) { Run(state, false); }
void BM_SoftFrame(benchmark::State& state) { Run(state, true); }

// 13041: the slime's blob (80 rings, 160 segments).
BENCHMARK(BM_SoftPushAndStep)->Arg(1000)->Arg(10000)->Arg(13041)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoftFrame)->Arg(1000)->Arg(10000)->Arg(13041)->Arg(50000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
