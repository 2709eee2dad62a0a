// Cold start: process start to the first drawn frame of the selection screen (offscreen,
// catalogue read, settings store opened, terms already accepted so the list builds), in
// the same run as the bare SDL2 + GLES 3 program that only clears once. Both are whole
// processes, exit included. The in-process parts show where the app's extra time goes.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/App.h"
#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/storage/SettingsStore.h"
#include "selection/ReadXml.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path WorkDir() {
  static fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("calmora-bench-startup-" + std::to_string(getpid()));
    fs::create_directories(d / "data");
    std::ofstream(d / "first_frame.script") << "frames 1\n";
    return d;
  }();
  return dir;
}

// Runs a program to its end; false when it could not start or failed.
bool RunProcess(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::string> AppArgs() {
  return {CALMORA_APP_BINARY, "--headless",
          "--seed",           "1",
          "--data-dir",       (WorkDir() / "data").string(),
          "--script",         (WorkDir() / "first_frame.script").string()};
}

// The data folder of a user who accepted the terms in an earlier run.
void PrepareAgreedStore() {
  static bool done = [] {
    engine::SettingsStore store;
    store.Open((WorkDir() / "data").string());
    store.SetString("Agreed", "Agreed");
    store.Close();
    RunProcess(AppArgs());  // the defaults get written once, as on any later start
    return true;
  }();
  (void)done;
}

void BM_BareSdlGlesClear(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  for (auto _ : state)
    if (!RunProcess({BARE_GL_BINARY})) state.SkipWithError("the bare GLES program failed");
}
BENCHMARK(BM_BareSdlGlesClear)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_AppFirstSelectionFrame(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  PrepareAgreedStore();
  for (auto _ : state)
    if (!RunProcess(AppArgs())) state.SkipWithError("calmora failed");
}
BENCHMARK(BM_AppFirstSelectionFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// --- where the app's time goes, in process ---

void BM_Part_OpenSettingsStore(benchmark::State& state) {
  PrepareAgreedStore();
  for (auto _ : state) {
    engine::SettingsStore store;
    store.Open((WorkDir() / "data").string());
    benchmark::DoNotOptimize(store.GetString("Agreed"));
    store.Close();
  }
}
BENCHMARK(BM_Part_OpenSettingsStore)->Unit(benchmark::kMicrosecond);

void BM_Part_ReadCatalogue(benchmark::State& state) {
  std::ifstream in(engine::AssetsDir() + "/catalogue.xml");
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  CatalogueLists lists;
  for (auto _ : state) {
    ParseCatalogue(text, "catalogue.xml", lists);
    benchmark::DoNotOptimize(lists.size());
  }
}
BENCHMARK(BM_Part_ReadCatalogue)->Unit(benchmark::kMicrosecond);

// The app without a window or GL: systems, build list, the first scene's load and its
// first frame (selection list built) with null devices.
void BM_Part_AppInitWithoutGl(benchmark::State& state) {
  PrepareAgreedStore();
  engine::LogSetMinimumLevel(engine::LogLevel::Warning);
  for (auto _ : state) {
    ReadXml::lists().Clear();
    engine::AppConfig c;
    c.nullDevices = true;
    c.dataDir = (WorkDir() / "data").string();
    c.seed = 1;
    engine::App app(c);
    if (!app.Init()) state.SkipWithError("init failed");
    app.Frame(engine::App::kScriptFrame);
  }
}
BENCHMARK(BM_Part_AppInitWithoutGl)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
