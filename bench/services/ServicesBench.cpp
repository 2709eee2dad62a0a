// The services' share of a frame (the ad client's pump with a banner up and an
// interstitial loaded: every frame of the app) and the cost of one analytics event
// written to the local log (per user action, not per frame).
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/common/AllocCounter.h"
#include "engine/services/DesktopAdClient.h"
#include "engine/services/JsonLinesAnalyticsClient.h"
#include "services/InitFlurry.h"

using namespace engine::services;

static void BM_AdPumpSteadyFrame(benchmark::State& state) {
  DesktopAdClient client({.mode = SimulatedAds::Ok, .loadDelay = 0.5}, nullptr);
  auto banner = client.CreateBanner("ca-app-pub-1/2", {1080, 163}, AdPosition::Bottom);
  auto inter = client.CreateInterstitial("ca-app-pub-1/3");
  banner->LoadAd({});
  banner->Show();
  inter->LoadAd({});
  double now = 0.0;
  for (int i = 0; i < 120; ++i) client.Pump(now += 1.0 / 60);  // loaded, events delivered
  const uint64_t before = benchutil::AllocationCount();
  for (auto _ : state) client.Pump(now += 1.0 / 60);
  state.counters["allocs/frame"] =
      static_cast<double>(benchutil::AllocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AdPumpSteadyFrame);

static void BM_AnalyticsEventToLocalLog(benchmark::State& state) {
  const auto file = std::filesystem::temp_directory_path() / "calmora-bench-analytics.jsonl";
  std::filesystem::remove(file);
  JsonLinesAnalyticsClient client(file.string());
  client.Start("BENCHKEY000000000000");
  AnalyticsClient::SetCurrent(&client);
  for (auto _ : state) InitFlurry::LogFlurry("Game selection", "Game Opened", "PaperShredder", true);
  AnalyticsClient::SetCurrent(nullptr);
  std::filesystem::remove(file);
}
BENCHMARK(BM_AnalyticsEventToLocalLog);

BENCHMARK_MAIN();
